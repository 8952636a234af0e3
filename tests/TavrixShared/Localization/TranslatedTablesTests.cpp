/*
 * Guards the translated string tables of both bundles, first as files and then as texts shown at
 * run time. The file tests list the .lproj folders and compare each translation with English for
 * keys, plural variants and format specifiers, using the helpers that split variant keys and parse
 * printf texts. The last test points the process-wide main bundle at the UI bundle, works out the
 * text each count should give, and compares it with what the localization code returns. It resets
 * the bundle path and the cache when it ends.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Bundle/StringTable.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/PrintfFormat.hpp"
#include "TavrixShared/Support/Unicode.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// The plural categories of each language's count texts, as CLDR defines them; "other" is the
// plain key.
const std::map<std::string, std::set<std::string>>& pluralCategories() {
    // The keys double as the list of accepted folder codes, so a new language needs a row here,
    // and one in the rules table of the last test, where a missing code makes at() throw.
    static const std::map<std::string, std::set<std::string>> categories = {
        {"en", {"one", "other"}},
        {"uk", {"one", "few", "many", "other"}},
        {"ru", {"one", "few", "many", "other"}},
        {"de", {"one", "other"}},
        {"fr", {"one", "many", "other"}},
        {"es", {"one", "many", "other"}},
        {"ja", {"other"}},
        {"zh-Hans", {"other"}},
        {"ko", {"other"}},
        {"pt-BR", {"one", "many", "other"}},
    };
    return categories;
}

// Both bundles ship their own tables, so the file checks run once for each.
std::vector<fs::path> bundleResourceFolders() {
    return {Bundle(testpaths::bundleDir).resourcePath(), Bundle(testpaths::uiBundleDir).resourcePath()};
}

// The language codes of the folders a bundle ships, English included.
std::vector<std::string> shippedLanguages(const fs::path& resources) {
    std::vector<std::string> codes;
    for (const auto& entry : fs::directory_iterator(resources))
        if (entry.is_directory() && entry.path().extension() == ".lproj")
            codes.push_back(entry.path().stem().string());
    // A directory iterator gives no fixed order; sorting lets the result be compared directly with
    // an ordered list.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// English is the reference the others are compared with, so it is taken out here.
std::vector<std::string> translatedLanguages(const fs::path& resources) {
    auto codes = shippedLanguages(resources);
    std::erase(codes, "en");
    return codes;
}

StringTable loadTable(const fs::path& file) {
    auto table = StringTable::load(file);
    // The streamed message is evaluated only when the check fails, so error() is read only for a
    // failed load, and front() below only when there is a conflicting key.
    EXPECT_TRUE(table.ok()) << file << " line " << table.error().line << ": " << table.error().message;
    if (!table.ok()) return StringTable();
    EXPECT_TRUE(table->conflictingKeys().empty()) << file << ": a key with two texts: "
                                                  << table->conflictingKeys().front();
    return std::move(table).value();
}

// A plural key split at its last dot: "bandCount.few" becomes base "bandCount" and category "few".
struct VariantName {
    std::string base;
    std::string category;
};

// "bandCount.few" names the few-variant of a count key; anything else is a key of its own.
std::optional<VariantName> variantOf(const std::string& key) {
    static const std::set<std::string> all = {"zero", "one", "two", "few", "many", "other"};
    // Only the last dot counts, because keys may hold dots themselves: "profile.x.name" ends in
    // "name", which is no category, so it stays a whole key.
    const size_t dot = key.rfind('.');
    if (dot == std::string::npos || !all.count(key.substr(dot + 1))) return std::nullopt;
    // The base must be a known key that is marked as pluralized. Without this, an ordinary key
    // that happens to end in ".other" would be taken for a variant and drop out of the key
    // comparison.
    auto base = l10nKeyFromRaw(key.substr(0, dot));
    if (!base || !isPluralized(*base)) return std::nullopt;
    return VariantName{key.substr(0, dot), key.substr(dot + 1)};
}

// One conversion in a format text. The defaulted comparison goes by argument first and body
// second, so the member order decides how specifiers sort.
struct Specifier {
    size_t argument; ///< 0-based
    std::string body; ///< flags, width, precision, length and conversion, without the position
    auto operator<=>(const Specifier&) const = default;
};

// The specifiers of a format text, sorted by the argument each one takes.
std::vector<Specifier> specifiersOf(const std::string& text) {
    // Group 1 is the optional position and group 2 the rest: "%2$.1f" gives "2" and ".1f". A "%%"
    // matches as a whole with body "%", so its second sign cannot start a false specifier.
    static const std::regex pattern(R"re(%(?:(\d+)\$)?([-+ 0#]*\d*(?:\.\d*)?(?:hh|ll|[hlqztjL])?[diuxXofFeEgGs@%]))re");
    std::vector<Specifier> out;
    size_t sequential = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        const std::string body = (*it)[2];
        if (body == "%") continue;
        // Explicit positions count from 1 and are shifted to 0. Specifiers without one take the
        // next argument in turn, so "%@ %d" and "%2$d %1$@" both give "@" for argument 0 and "d"
        // for argument 1, and a translation may reorder its words.
        const size_t argument = (*it)[1].matched ? std::stoul((*it)[1]) - 1 : sequential++;
        out.push_back({argument, body});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Writes every specifier with its position, even where the text left it out, so the two sides of a
// failure message can be compared directly.
std::string describe(const std::vector<Specifier>& specifiers) {
    std::string out;
    for (const auto& s : specifiers) out += " %" + std::to_string(s.argument + 1) + "$" + s.body;
    return out.empty() ? " (none)" : out;
}

// Arguments of the types a text's specifiers ask for, so a translation can be tried with them.
std::vector<FormatArg> argumentsFor(const std::vector<Specifier>& specifiers) {
    std::vector<FormatArg> args;
    for (const auto& s : specifiers) {
        // Slots start as the string "x", which also fills positions the text skips: "%2$d" alone
        // gives "x" and 3. Specifiers that are neither integer nor floating point, such as "%@",
        // keep the string.
        if (args.size() <= s.argument) args.resize(s.argument + 1, std::string("x"));
        const char conversion = s.body.back();
        if (std::string_view("diuxXo").find(conversion) != std::string_view::npos)
            args[s.argument] = int64_t(3);
        else if (std::string_view("fFeEgG").find(conversion) != std::string_view::npos)
            args[s.argument] = 2.5;
    }
    return args;
}

} // namespace

// A folder that is not one of the ten codes is never loaded: its texts would not show.
TEST(TranslatedTables, EveryLanguageFolderIsASupportedLanguage) {
    for (const fs::path& resources : bundleResourceFolders()) {
        const auto codes = shippedLanguages(resources);
        // A bundle without English has nothing to compare with, so the test stops here.
        ASSERT_NE(std::find(codes.begin(), codes.end(), "en"), codes.end()) << resources;
        for (const auto& code : codes)
            EXPECT_TRUE(pluralCategories().count(code)) << resources << ": " << code << ".lproj";
    }
}

TEST(TranslatedTables, TheTenLanguagesAllHaveTables) {
    // Kept in the byte order that shippedLanguages sorts by, since the vectors are compared
    // element by element; a missing folder and an extra one both fail.
    const std::vector<std::string> expected = {"de", "en", "es", "fr", "ja", "ko", "pt-BR", "ru", "uk", "zh-Hans"};
    for (const fs::path& resources : bundleResourceFolders())
        EXPECT_EQ(shippedLanguages(resources), expected) << resources;
}

// Each translation has exactly the English keys, the plural variants of its own categories,
// no empty text, and the specifiers of the English text, so every caller's arguments fit.
TEST(TranslatedTables, EachTableHasTheEnglishKeysTextsAndSpecifiers) {
    for (const fs::path& resources : bundleResourceFolders()) {
        const StringTable english = loadTable(resources / "en.lproj" / "Localizable.strings");
        const StringTable englishInfo = loadTable(resources / "en.lproj" / "InfoPlist.strings");
        std::set<std::string> englishKeys;
        // Variants are left out because languages differ in them: Ukrainian needs "few" and
        // "many", which English lacks. They are checked by category further down.
        for (const auto& [key, text] : english.entries())
            if (!variantOf(key)) englishKeys.insert(key);
        // Guards against a nearly empty English table, with which the comparisons below would
        // prove little.
        ASSERT_GT(englishKeys.size(), 600u);

        for (const std::string& code : translatedLanguages(resources)) {
            SCOPED_TRACE(code);
            const fs::path folder = resources / (code + ".lproj");
            std::set<std::string> files;
            // The exact set of names is compared, so a stray file in a language folder fails as
            // well as a missing table.
            for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path().filename().string());
            EXPECT_EQ(files, (std::set<std::string>{"InfoPlist.strings", "Localizable.strings"}));

            const StringTable table = loadTable(folder / "Localizable.strings");
            const auto& categories = pluralCategories().at(code);
            std::set<std::string> keys;
            size_t sameAsEnglish = 0;
            for (const auto& [key, text] : table.entries()) {
                std::string englishKey = key;
                // A variant is compared with the English plain text of its base, so
                // "bandCount.few" is held to the specifiers of English "bandCount". It stays out
                // of the key set, which holds plain keys only.
                if (auto variant = variantOf(key)) {
                    EXPECT_TRUE(categories.count(variant->category)) << key << ": not a plural category of " << code;
                    englishKey = variant->base;
                } else {
                    keys.insert(key);
                }
                const std::string* source = english.find(englishKey);
                // There is no text to compare with here; a plain key that English lacks is
                // reported by the key comparison after the loop.
                if (!source) continue;
                EXPECT_FALSE(trimmingWhitespaceAndNewlines(text).empty()) << key << " is empty";
                if (text == *source) ++sameAsEnglish;

                const auto expected = specifiersOf(*source);
                EXPECT_EQ(specifiersOf(text), expected)
                    << key << " = \"" << text << "\" has" << describe(specifiersOf(text)) << ", English has"
                    << describe(expected);
                const auto args = argumentsFor(expected);
                // The made-up arguments may not suit every English text, so a translation has to
                // format only where its source does.
                if (formatPrintf(*source, args)) {
                    EXPECT_TRUE(formatPrintf(text, args)) << key << " = \"" << text << "\" does not format";
                }
            }
            for (const auto& key : englishKeys)
                EXPECT_TRUE(keys.count(key)) << key << " is missing";
            for (const auto& key : keys)
                EXPECT_TRUE(englishKeys.count(key)) << key << " is not an English key";
            // A count text whose wording follows the count, in English or here, needs each of
            // this language's categories; "other" is the plain key.
            auto hasVariants = [](const StringTable& t, std::string_view key) {
                for (const char* c : {"zero", "one", "two", "few", "many", "other"})
                    if (t.find(std::string(key) + "." + c)) return true;
                return false;
            };
            for (L10nKey key : pluralKeys()) {
                // If neither language varies the wording, the plain text serves for all counts and
                // no variants are asked for.
                if (!hasVariants(english, toRaw(key)) && !hasVariants(table, toRaw(key))) continue;
                for (const auto& category : categories) {
                    if (category == "other") continue;
                    EXPECT_TRUE(table.find(std::string(toRaw(key)) + "." + category))
                        << toRaw(key) << "." << category << " is missing";
                }
            }
            // A copied English table passes every check above and is still untranslated.
            EXPECT_LT(sameAsEnglish * 4, table.entries().size()) << sameAsEnglish << " texts are the English ones";

            const StringTable info = loadTable(folder / "InfoPlist.strings");
            std::set<std::string> infoKeys, englishInfoKeys;
            for (const auto& [key, text] : info.entries()) infoKeys.insert(key);
            for (const auto& [key, text] : englishInfo.entries()) englishInfoKeys.insert(key);
            EXPECT_EQ(infoKeys, englishInfoKeys);
            const std::string* notice = info.find("NSHumanReadableCopyright");
            // Stops before the pointer is dereferenced; the English notice exists too if the key
            // sets above matched.
            ASSERT_NE(notice, nullptr);
            EXPECT_NE(*notice, *englishInfo.find("NSHumanReadableCopyright")) << "the notice is the English one";
            EXPECT_NE(notice->find("Tavrix"), std::string::npos) << *notice;
        }
    }
}

// Every count text, in every language, for counts that reach each plural category: the text
// of the category the count falls in is used, it takes the arguments, and it shows the count.
TEST(TranslatedTables, EveryCountTextFormatsInEveryLanguage) {
    // The localization code reads the main bundle, so its path is set first and the cache is then
    // emptied, lest tables loaded by an earlier test be used.
    Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
    L10n::clearBundleCache();
    const std::string name = "Studio";
    const int64_t limit = 32;
    const double preamp = -6.5;
    // The arguments each count key's callers pass; the count is the first integer.
    const std::map<L10nKey, std::vector<FormatArg>> callerArgs = {
        {L10nKey::bandCount, {int64_t(0)}},
        {L10nKey::filterCount, {int64_t(0)}},
        {L10nKey::truncatedFilterCount, {int64_t(0)}},
        {L10nKey::presetCount, {int64_t(0)}},
        {L10nKey::appRuleCount, {int64_t(0)}},
        {L10nKey::diagFramesCount, {int64_t(0)}},
        {L10nKey::diagTapsCount, {int64_t(0)}},
        {L10nKey::importSheetSummary, {name, int64_t(0), preamp}},
        {L10nKey::importTruncatedWarning, {int64_t(0)}},
        {L10nKey::importSuccessBanner, {name, int64_t(0)}},
        {L10nKey::autoEQBandsSummary, {int64_t(0), preamp}},
        {L10nKey::settingsBackupImportSuccess, {int64_t(0), limit}},
        {L10nKey::validationLineLimitExceeded, {int64_t(0)}},
        {L10nKey::validationLineTooLong, {int64_t(0)}},
        {L10nKey::validationTooManyBands, {int64_t(0), limit}},
    };
    // Ties the table above to pluralKeys(), so a newly pluralized key fails until its arguments
    // are listed.
    for (L10nKey key : pluralKeys()) EXPECT_TRUE(callerArgs.count(key)) << toRaw(key) << " has no arguments here";

    // The values are picked for their edges: 0 is "one" in French and Brazilian Portuguese, 21 is
    // "one" in Ukrainian and Russian, and 1000000 is "many" in French and Spanish.
    const std::vector<int64_t> counts = {0, 1, 2, 5, 21, 1000000};
    // The category of each count above, and the decimal separator, per language.
    struct Rules {
        // Runs parallel to counts, so a count added there needs a category at the same index in
        // every row.
        std::vector<std::string> categories;
        std::string separator;
    };
    const std::map<std::string, Rules> rules = {
        {"en", {{"other", "one", "other", "other", "other", "other"}, "."}},
        {"uk", {{"many", "one", "few", "many", "one", "many"}, ","}},
        {"ru", {{"many", "one", "few", "many", "one", "many"}, ","}},
        {"de", {{"other", "one", "other", "other", "other", "other"}, ","}},
        {"fr", {{"one", "one", "other", "other", "other", "many"}, ","}},
        {"es", {{"other", "one", "other", "other", "other", "many"}, ","}},
        {"ja", {{"other", "other", "other", "other", "other", "other"}, "."}},
        {"zh-Hans", {{"other", "other", "other", "other", "other", "other"}, "."}},
        {"ko", {{"other", "other", "other", "other", "other", "other"}, "."}},
        {"pt-BR", {{"one", "one", "other", "other", "other", "many"}, ","}},
    };

    const fs::path resources = Bundle(testpaths::uiBundleDir).resourcePath();
    for (const std::string& code : shippedLanguages(resources)) {
        SCOPED_TRACE(code);
        const AppLanguage lang = *json::fromRaw<AppLanguage>(code);
        const StringTable table = loadTable(resources / (code + ".lproj") / "Localizable.strings");
        const Rules& rule = rules.at(code);
        for (const auto& [key, templateArgs] : callerArgs) {
            const std::string plain(toRaw(key));
            if (!table.find(plain)) continue; // no English text either: the key name shows
            for (size_t i = 0; i < counts.size(); ++i) {
                // Works on a fresh copy and replaces only the first integer. For
                // importSheetSummary that skips the name; for settingsBackupImportSuccess it
                // changes the count and leaves the limit of 32.
                auto args = templateArgs;
                *std::find_if(args.begin(), args.end(),
                              [](const FormatArg& a) { return std::holds_alternative<int64_t>(a); }) = counts[i];
                // A language without a variant for this category falls back to the plain text,
                // which also serves as "other".
                const std::string* variant = table.find(plain + "." + rule.categories[i]);
                const std::string& text = variant ? *variant : *table.find(plain);
                // The expected text is built straight from the table with this test's own category
                // and separator, so a wrong plural choice in the code under test shows up as a
                // difference. In German a preamp of -6.5 is formatted with a comma.
                const auto expected = formatPrintf(text, args, rule.separator);
                ASSERT_TRUE(expected) << plain << " (" << counts[i] << "): \"" << text << "\" does not format";
                const std::string shown = detail::formatLocalizedArgs(key, lang, args);
                EXPECT_EQ(shown, *expected) << plain << " for " << counts[i];
                // The count must appear as bare digits, so 1000000 may not be shown with group
                // separators, and a variant may not spell the number out.
                EXPECT_NE(shown.find(std::to_string(counts[i])), std::string::npos) << shown;
            }
        }
    }
    // The path and the cache are shared by the whole process, so both are reset for the tests that
    // follow.
    Bundle::setMainBundlePath(std::nullopt);
    L10n::clearBundleCache();
}
