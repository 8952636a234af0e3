/*
 * Pins how an update feed is turned into AppcastItem values and how two versions are ranked. The
 * comparator is tested alone with a table of pairs, while the parser tests mostly wrap item
 * fragments with feed() and compare the resulting list or the error reason. Together they separate
 * three outcomes: a list of releases, an empty list for a readable feed without releases, and an
 * error for data that is empty, malformed or over the size cap.
 */
#include "TavrixShared/Services/SparkleAppcastParser.hpp"

#include <gtest/gtest.h>

namespace tavrix {

// Lets googletest print items readably when a comparison fails. It is found by argument-dependent
// lookup, so it belongs in the namespace tavrix and not in the anonymous one below. Absent
// optionals print as "-".
void PrintTo(const AppcastItem& i, std::ostream* os) {
    *os << "{" << i.shortVersion << ", " << i.buildVersion << ", " << i.downloadURL.value_or("-") << ", "
        << i.releaseNotesURL.value_or("-") << ", " << i.edSignature.value_or("-") << "}";
}

namespace {

using Reason = AppcastParseError::Reason;

// Puts the items into a complete document, with the XML declaration at the very first byte, where
// XML requires it. Only the sparkle prefix is declared.
std::string feed(std::string_view items) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Tavrix</title>
)") + std::string(items) +
           "</channel></rss>\n";
}

TEST(AppcastVersionComparator, ComparesNumericComponentsThenBuilds) {
    // The field newer speaks for the candidate, and a full tie counts as not newer.
    struct Case {
        const char* candidate;
        const char* candidateBuild;
        const char* current;
        const char* currentBuild;
        bool newer;
    };
    // Missing components count as zero, so 1.2 ties with 1.2.0 and build 101 beats 100; 1.2.1
    // beats 1.2 whatever the builds are. Components compare as numbers, so 1.10 is above 1.9, and
    // "1..3" ranks like 1.3. A suffix such as "-beta" does not lower a version: 2.0-beta with
    // build 5 beats 2.0 with build 4. On a tie, a build that is empty, not a number or too large
    // for 64 bits on either side gives false, while blanks and a plus sign are accepted.
    const Case cases[] = {
        {"1.2", "100", "1.2.0", "100", false},
        {"1.2", "101", "1.2.0", "100", true},
        {"1.2.1", "1", "1.2", "9", true},
        {"v1.10", "1", "1.9", "1", true},
        {"1.9", "1", "V1.10", "1", false},
        {"2.1v", "1", "2.0", "1", true},
        {"2.0-beta", "5", "2.0", "4", true},
        {"2.1-beta-3", "1", "2.1", "1", false},
        {"1.2b", "1", "1.2", "1", false},
        {"1..3", "1", "1.2", "1", true},
        {"", "2", "", "1", true},
        {"1.0", "", "1.0", "1", false},
        {"1.0", "abc", "1.0", "1", false},
        {"1.0", "2", "1.0", "", false},
        {"1.0", " 12\n", "1.0", "+11", true},
        {"1.0", "99999999999999999999", "1.0", "1", false},
        {"-1.0", "1", "0.9", "1", true},
        {" 3.0 ", "1", "2.99.99", "1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppcastVersionComparator::isNewer(c.candidate, c.candidateBuild, c.current, c.currentBuild),
                  c.newer)
            << c.candidate << " (" << c.candidateBuild << ") vs " << c.current << " (" << c.currentBuild << ")";
    }
}

TEST(SparkleAppcastParser, ReadsItemsByTheirWrittenNames) {
    // Six items go in and four come out. The first takes its values from its second enclosure,
    // trimmed. The item without a version is dropped, and so is the one whose version is only
    // CDATA, because CDATA text is not counted; that is also why "5", CDATA, "01" reads as 501.
    // Names match in any letter case and with or without the sparkle prefix, but the x prefix is
    // ignored, so build 300 wins over 999.
    const std::string xml = feed(R"(
<item><title>Both versions</title>
  <sparkle:releaseNotesLink> https://tavrix.example/notes/2.1.html </sparkle:releaseNotesLink>
  <enclosure url="https://dl.tavrix.example/old.zip" sparkle:version="200"/>
  <enclosure url=" https://dl.tavrix.example/Tavrix-2.1.zip " sparkle:shortVersionString=" 2.1 "
             sparkle:version="210" sparkle:edSignature=" c2lnbmF0dXJl== " length="1"/>
</item>
<item><sparkle:version>
    305
  </sparkle:version><enclosure url="http://dl.tavrix.example/plain.zip"/></item>
<item><title>No version</title><enclosure url="https://dl.tavrix.example/none.zip"/></item>
<item><x:version>9</x:version><shortVersionString>3.0</shortVersionString>
  <enclosure x:version="999" version="300" url="https://bad host/x.zip"/>
  <releaseNotesLink>ftp://tavrix.example/notes</releaseNotesLink></item>
<item><sparkle:version><![CDATA[400]]></sparkle:version></item>
<item><SPARKLE:VERSION>5<![CDATA[ ignored ]]>01</SPARKLE:VERSION></item>
)");
    auto parsed = SparkleAppcastParser::parse(xml);
    ASSERT_TRUE(parsed) << parsed.error().description();
    // The items keep the order of the feed. A build number without a short version fills both
    // fields, as with 305. The http, ftp and malformed addresses become nullopt without costing
    // the item itself.
    const std::vector<AppcastItem> expected = {
        {"2.1", "210", "https://dl.tavrix.example/Tavrix-2.1.zip", "https://tavrix.example/notes/2.1.html",
         "c2lnbmF0dXJl=="},
        {"305", "305", std::nullopt, std::nullopt, std::nullopt},
        {"3.0", "300", std::nullopt, std::nullopt, std::nullopt},
        {"501", "501", std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(parsed.value(), expected);
}

TEST(SparkleAppcastParser, AFeedThatCannotBeReadIsAFailureNotAnEmptyList) {
    const std::string twoItems =
        R"(<item><sparkle:version>1</sparkle:version></item><item><sparkle:version>2</sparkle:version></item>)";
    const std::string valid = feed(twoItems);
    struct Case {
        const char* what;
        std::string data;
        Reason reason;
    };
    // Complete items ahead of an error do not rescue a feed: cutting 12 of the 17 closing
    // characters leaves "</cha" after two whole items, and the result is still malformed. The
    // oversized case pads with trailing blanks, which XML allows, so size alone decides it. The
    // entity cases are refused even though &b; would expand to just 80 characters. Zero bytes give
    // emptyFeed, whereas blanks alone give malformedFeed.
    const Case cases[] = {
        {"empty", "", Reason::emptyFeed},
        {"error after two items", feed(twoItems + "<item></wrong>"), Reason::malformedFeed},
        {"cut off", valid.substr(0, valid.size() - 12), Reason::malformedFeed},
        {"one byte over the cap", valid + std::string(SparkleAppcastParser::maxFeedBytes + 1 - valid.size(), ' '),
         Reason::feedTooLarge},
        {"entity expansion bomb",
         R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>
<rss><channel><item><sparkle:version>&b;</sparkle:version></item></channel></rss>)",
         Reason::malformedFeed},
        {"external entity",
         R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY x SYSTEM "file:///etc/hostname">]>
<rss><channel><item><sparkle:version>&x;</sparkle:version></item></channel></rss>)",
         Reason::malformedFeed},
        {"parameter entity",
         R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY % p SYSTEM "file:///etc/hostname"> %p;]>
<rss><channel><item><sparkle:version>1</sparkle:version></item></channel></rss>)",
         Reason::malformedFeed},
        {"white space only", "  \n", Reason::malformedFeed},
    };
    for (const Case& c : cases) {
        auto parsed = SparkleAppcastParser::parse(c.data);
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_EQ(parsed.error().reason, c.reason) << c.what << ": " << parsed.error().description();
    }
    // The unaltered feed parses, so the cases derived from it fail because of what was done to
    // them.
    ASSERT_TRUE(SparkleAppcastParser::parse(valid));
    EXPECT_EQ(SparkleAppcastParser::parse(valid)->size(), 2u);
}

TEST(SparkleAppcastParser, DataOfExactlyTheCapIsParsed) {
    std::string xml = feed(R"(<item><sparkle:version>7</sparkle:version></item>)");
    // Fills up with newlines after the closing tag, so the document stays well formed at exactly
    // the cap.
    xml += std::string(SparkleAppcastParser::maxFeedBytes - xml.size(), '\n');
    // Pins the cap as a number; the error text checked below repeats it, so a new cap means
    // changing both.
    ASSERT_EQ(xml.size(), 131072u);
    auto parsed = SparkleAppcastParser::parse(xml);
    ASSERT_TRUE(parsed) << parsed.error().description();
    EXPECT_EQ(parsed->size(), 1u);

    // One more newline makes 131073 bytes, and the limit is thus inclusive.
    auto over = SparkleAppcastParser::parse(xml + "\n");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().description(), "The update feed is larger than 131072 bytes.");
}

TEST(SparkleAppcastParser, AFeedWithoutReleasesIsAnEmptyList) {
    auto parsed = SparkleAppcastParser::parse(feed(""));
    // Success has to be asserted first: an empty list means no releases, which a caller must be
    // able to tell from a failed read.
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->empty());
}

} // namespace
} // namespace tavrix
