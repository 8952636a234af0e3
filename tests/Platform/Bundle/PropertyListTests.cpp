/*
 * Tests the property list reader on documents built in memory, plus one missing file. The first
 * test covers which entries of the top dictionary are kept and how typed getters answer; the
 * second pairs each kind of bad document with its exact error. The plist helper supplies the XML
 * declaration and root element, so most cases only spell out the body.
 */
#include "Platform/Bundle/PropertyList.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tavrix;

namespace {
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}
} // namespace

TEST(PropertyList, ReadsTheTopDictionarysTextTruthAndNumberEntries) {
    auto list = parsePropertyList(plist(R"(<dict>
        <key>CFBundleIdentifier</key><string>com.tavrix.app</string>
        <key>Blank</key><string>  1.2.3 </string>
        <key>Empty</key><string/>
        <key>Escaped</key><string>a &amp; b &lt;c&gt; &#x263A;</string>
        <key>SUEnableAutomaticChecks</key><true/>
        <key>Off</key><false/>
        <key>Count</key><integer>-42</integer>
        <key>Gain</key><real>2.5</real>
        <key>Nested</key><dict><key>CFBundleIdentifier</key><string>inner</string></dict>
        <key>List</key><array><string>x</string></array>
        <key>After</key><string>kept</string>
    </dict>)"));
    ASSERT_TRUE(list.ok());
    // The nested dictionary repeats this key with "inner", so the check also shows that nested
    // entries do not replace those of the top level.
    EXPECT_EQ(*list->string("CFBundleIdentifier"), "com.tavrix.app");
    // White space around a string is part of its value and must not be trimmed.
    EXPECT_EQ(*list->string("Blank"), "  1.2.3 ");
    EXPECT_EQ(*list->string("Empty"), "");
    EXPECT_EQ(*list->string("Escaped"), "a & b <c> \u263A");
    EXPECT_EQ(list->boolean("SUEnableAutomaticChecks"), true);
    EXPECT_EQ(list->boolean("Off"), false);
    EXPECT_EQ(list->integer("Count"), -42);
    EXPECT_EQ(std::get<double>(list->entries.at("Gain")), 2.5);
    // This key follows the skipped dictionary and array, which shows that reading resumes
    // correctly after them.
    EXPECT_EQ(*list->string("After"), "kept");
    // Entries of other types read as absent, and a typed getter never converts.
    EXPECT_EQ(list->entries.count("Nested"), 0u);
    EXPECT_EQ(list->entries.count("List"), 0u);
    EXPECT_EQ(list->string("Count"), nullptr);
    EXPECT_EQ(list->boolean("CFBundleIdentifier"), std::nullopt);
    // The value 2.5 was stored as a double, so asking for an integer gives none instead of 2.
    EXPECT_EQ(list->integer("Gain"), std::nullopt);
}

TEST(PropertyList, RefusesMalformedDocumentsAndEntities) {
    struct Row {
        std::string xml;
        PropertyListError error;
    };
    // An integer must be whole, present and in range: 1.5, an empty element and a twenty-digit
    // number are all malformed. Documents that declare entities get their own error, whether the
    // entity is internal or names an external file. In the last row the text alone fills the size
    // limit, so the surrounding tags push the document over it.
    const Row rows[] = {
        {"", PropertyListError::malformed},
        {"<dict><key>a</key><string>b</string></dict>", PropertyListError::malformed},
        {plist("<array/>"), PropertyListError::malformed},
        {plist("<dict/><dict/>"), PropertyListError::malformed},
        {plist("<dict><key>a</key></dict>"), PropertyListError::malformed},
        {plist("<dict><key>a</key><key>b</key><string>c</string></dict>"), PropertyListError::malformed},
        {plist("<dict><string>c</string></dict>"), PropertyListError::malformed},
        {plist("<dict><key>n</key><integer>1.5</integer></dict>"), PropertyListError::malformed},
        {plist("<dict><key>n</key><integer>99999999999999999999</integer></dict>"),
         PropertyListError::malformed},
        {plist("<dict><key>n</key><integer></integer></dict>"), PropertyListError::malformed},
        {plist("<dict><key>a</key><string>&undefined;</string></dict>"), PropertyListError::malformed},
        {plist("<dict><key>a</key><string>unclosed</dict>"), PropertyListError::malformed},
        {"<!DOCTYPE plist [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>" +
             plist("<dict><key>a</key><string>&lol2;</string></dict>"),
         PropertyListError::entityDeclared},
        {"<!DOCTYPE plist [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>" +
             plist("<dict><key>a</key><string>&secret;</string></dict>"),
         PropertyListError::entityDeclared},
        {plist("<dict><key>a</key><string>" + std::string(kMaxPropertyListBytes, 'x') + "</string></dict>"),
         PropertyListError::tooLarge},
    };
    for (const auto& row : rows) {
        auto list = parsePropertyList(row.xml);
        // Only the first 120 characters are printed, which keeps the oversized row from flooding
        // the log.
        ASSERT_FALSE(list.ok()) << row.xml.substr(0, 120);
        EXPECT_EQ(list.error(), row.error) << row.xml.substr(0, 120);
    }
    // A file that cannot be read has its own error, distinct from one that was read and refused.
    EXPECT_EQ(readPropertyList("/nonexistent/Info.plist").error(), PropertyListError::unreadable);
}
