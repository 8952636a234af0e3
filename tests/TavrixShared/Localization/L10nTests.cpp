/*
 * Checks the text lookup against small string tables written to a temporary bundle. A lookup tries
 * the override folder if it has the language, otherwise the bundle's folder, then English, and at
 * last shows the key name. Formatting, plurals and preset or profile names build on that order.
 * Loaded folders and misses are cached for the whole process, so a test that edits a table clears
 * the cache before it looks again.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <thread>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// A bundle of our own with English and Japanese tables, as the main bundle.
class L10nFixture : public ::testing::Test {
protected:
    // Named after the process id, so that parallel test processes do not write into each other's
    // bundle.
    fs::path root = fs::temp_directory_path() / ("tavrix-l10n-" + std::to_string(::getpid()));
    fs::path app = root / "Fixture.app";

    void SetUp() override {
        write("Fixture.app/Contents/Info.plist", "<plist><dict/></plist>");
        // The English table is the last one tried. It has no statusOff, presetCount or
        // presetBuiltinFlat, so those keys fall through to their names.
        write("Fixture.app/Contents/Resources/en.lproj/Localizable.strings",
              "\"statusSleep\" = \"Sleeping\";\n"
              "\"eqOn\" = \"EQ On\";\n"
              "\"languageSystemFormat\" = \"System (%@)\";\n"
              "\"channelsShortFormat\" = \"%d ch\";\n"
              "\"hiResBadgeFormat\" = \"%d kHz\";\n"
              "\"updatesErrorUnreachableHostFormat\" = \"Cannot reach %@.\";\n"
              "\"importSheetSummary\" = \"%@: %d filters, %.1f dB\";\n"
              "\"bandCount\" = \"%d bands\";\n"
              "\"bandCount.one\" = \"%d band\";\n"
              "\"presetBuiltinVoice\" = \"Vocal & Podcast\";\n"
              "\"profile.hd600.name\" = \"Reference\";\n"
              "\"profile.hd600.summary\" = \"\";\n");
        // The spaces around the notice are there to be kept by the lookup.
        write("Fixture.app/Contents/Resources/en.lproj/InfoPlist.strings",
              "\"NSHumanReadableCopyright\" = \"  English notice \";");
        // Japanese holds the awkward cases: empty texts, a placeholder of the wrong type, numbered
        // placeholders and a plural without a ".one" form.
        write("Fixture.app/Contents/Resources/ja.lproj/Localizable.strings",
              "\"eqOn\" = \"\";\n"
              "\"statusSleep\" = \"スリープ\";\n"
              "\"channelsShortFormat\" = \"%@ ch\";\n" // wrong type: English is used
              "\"bandCount\" = \"%dバンド\";\n"
              "\"importSheetSummary\" = \"%1$@ %2$d %3$.1f dB\";\n"
              "\"profile.hd600.name\" = \"\";\n");
        // German has two texts and leaves the rest to English. French has no folder at all.
        write("Fixture.app/Contents/Resources/de.lproj/Localizable.strings",
              "\"statusSleep\" = \"Ruhezustand\";\n\"importSheetSummary\" = \"%@: %d Filter, %.1f dB\";\n");
        Bundle::setMainBundlePath(app);
        L10n::setResourcesDirectoryOverride(std::nullopt);
    }
    // Both settings are static and would outlive the fixture, so they are reset before the folder
    // they point to is deleted.
    void TearDown() override {
        L10n::setResourcesDirectoryOverride(std::nullopt);
        Bundle::setMainBundlePath(std::nullopt);
        fs::remove_all(root);
    }
    // Opening the stream truncates the file, so a second write to the same path replaces the whole
    // table and the keys it leaves out are gone.
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
};

} // namespace

TEST_F(L10nFixture, LookupsFallBackToEnglishThenToTheKeyName) {
    struct Row {
        L10nKey key;
        AppLanguage lang;
        const char* text;
    };
    const Row rows[] = {
        {L10nKey::statusSleep, AppLanguage::ja, "スリープ"},
        {L10nKey::statusSleep, AppLanguage::de, "Ruhezustand"},
        {L10nKey::presetBuiltinVoice, AppLanguage::ja, "Vocal & Podcast"}, // missing in ja
        {L10nKey::presetBuiltinVoice, AppLanguage::fr, "Vocal & Podcast"}, // no fr folder
        {L10nKey::eqOn, AppLanguage::ja, ""},                              // empty stays empty
        {L10nKey::eqOn, AppLanguage::en, "EQ On"},
        {L10nKey::statusOff, AppLanguage::ja, "statusOff"}, // in no table
        {L10nKey::statusOff, AppLanguage::en, "statusOff"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(L10n::tr(row.key, row.lang), row.text) << toRaw(row.key);

    // Where tr shows the key name, trRaw reports a missing text as nullopt. A text that is present
    // but empty is still found.
    EXPECT_EQ(L10n::trRaw("statusOff", AppLanguage::ja), std::nullopt);
    EXPECT_EQ(L10n::trRaw("eqOn", AppLanguage::ja), "");
    // The last argument picks the table. The fallback to English works there too, as Japanese has
    // no InfoPlist table.
    EXPECT_EQ(L10n::trRaw("NSHumanReadableCopyright", AppLanguage::ja, "InfoPlist"), "  English notice ");
    // The key exists in Localizable, but the named table is the one searched.
    EXPECT_EQ(L10n::trRaw("statusSleep", AppLanguage::ja, "InfoPlist"), std::nullopt);
}

TEST_F(L10nFixture, TheSentinelTextCountsAsMissing) {
    write("Fixture.app/Contents/Resources/ja.lproj/Localizable.strings",
          "\"statusSleep\" = \"__TAVRIX_L10N_MISSING__\";");
    // Without this, a Japanese table loaded earlier would still answer.
    L10n::clearBundleCache();
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::ja), "Sleeping");
}

TEST_F(L10nFixture, WithoutAnyLanguageFolderKeyNamesShow) {
    // No such folder was written, so English is missing as well and the key name is all that is
    // left.
    Bundle::setMainBundlePath(root / "Nothing.app");
    L10n::clearBundleCache();
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "statusSleep");
    // The key name is returned as it is, and the 6 is dropped.
    EXPECT_EQ(formatLocalized(L10nKey::channelsShortFormat, AppLanguage::en, 6), "channelsShortFormat");
    EXPECT_EQ(L10n::bundle(AppLanguage::en), nullptr);
    // A miss is not kept past a change of the main bundle: a folder there is found.
    Bundle::setMainBundlePath(app);
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "Ruhezustand");
}

TEST_F(L10nFixture, AMissingLanguageFolderIsLookedForOnceUntilTheCacheIsCleared) {
    // This lookup finds no French folder and records the miss, which the next one runs into
    // although the folder now exists.
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::fr), "Sleeping");
    write("Fixture.app/Contents/Resources/fr.lproj/Localizable.strings", "\"statusSleep\" = \"Veille\";\n");
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::fr), "Sleeping") << "the miss is remembered";
    L10n::clearBundleCache();
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::fr), "Veille");
}

TEST_F(L10nFixture, FormattedLookupChecksTheTableAgainstTheArguments) {
    struct Row {
        std::string result;
        const char* expected;
    };
    // The placeholders must fit the arguments in type and number. If the language's text does not
    // fit, English is tried, and then the key name: "six" does not fit "%d", so
    // "channelsShortFormat" comes back. The value -6.25 is an exact tie in binary and rounds to
    // the even digit, -6.2; German writes it with a comma.
    const Row rows[] = {
        {formatLocalized(L10nKey::channelsShortFormat, AppLanguage::en, 6), "6 ch"},
        {formatLocalized(L10nKey::channelsShortFormat, AppLanguage::ja, 6), "6 ch"}, // ja text mistyped
        {formatLocalized(L10nKey::channelsShortFormat, AppLanguage::en, "six"), "channelsShortFormat"},
        {formatLocalized(L10nKey::hiResBadgeFormat, AppLanguage::en), "hiResBadgeFormat"}, // argument missing
        {formatLocalized(L10nKey::statusOff, AppLanguage::en, 1, 2.0), "statusOff"},
        {formatLocalized(L10nKey::updatesErrorUnreachableHostFormat, AppLanguage::ja, "tavrix.app"),
         "Cannot reach tavrix.app."},
        {formatLocalized(L10nKey::importSheetSummary, AppLanguage::en, "APO", 5, -6.25),
         "APO: 5 filters, -6.2 dB"},
        {formatLocalized(L10nKey::importSheetSummary, AppLanguage::de, "APO", 5, -6.25),
         "APO: 5 Filter, -6,2 dB"},
        {formatLocalized(L10nKey::importSheetSummary, AppLanguage::ja, "APO", 5, -6.25), "APO 5 -6.2 dB"},
        {formatLocalized(L10nKey::languageSystemFormat, AppLanguage::en, std::string_view("Deutsch")),
         "System (Deutsch)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.result, row.expected);
}

TEST_F(L10nFixture, PluralPicksTheTablesVariantForTheCount) {
    struct Row {
        int64_t count;
        AppLanguage lang;
        const char* text;
    };
    // A count of 1 takes the ".one" text if the table has it. Japanese has just the plain form and
    // uses that for 1 instead of borrowing the English one. German has neither, so both its rows
    // come from the English table.
    const Row rows[] = {
        {1, AppLanguage::en, "1 band"},  {0, AppLanguage::en, "0 bands"}, {21, AppLanguage::en, "21 bands"},
        {1, AppLanguage::ja, "1バンド"}, {1, AppLanguage::de, "1 band"},  {2, AppLanguage::de, "2 bands"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(L10n::plural(L10nKey::bandCount, row.count, row.lang), row.text);
    // With the key in no table, the bare key name is returned without the count.
    EXPECT_EQ(L10n::plural(L10nKey::presetCount, 3, AppLanguage::en), "presetCount");
}

TEST_F(L10nFixture, PresetAndProfileNames) {
    struct Row {
        std::string result;
        const char* expected;
    };
    // A built-in id is turned into a key, so "builtin_flat" shows its key name when no table has
    // it and never the stored name. Other presets show the stored name, or the id if that is
    // empty. Profiles use keys such as "profile.hd600.name", where both a missing and an empty
    // text give the caller's default. The empty Japanese name counts as found, so the English
    // "Reference" is not reached.
    const Row rows[] = {
        {L10n::localizedPresetName("builtin_voice", "Stored", AppLanguage::ja), "Vocal & Podcast"},
        {L10n::localizedPresetName("builtin_flat", "Stored", AppLanguage::en), "presetBuiltinFlat"},
        {L10n::localizedPresetName("mine", "My Preset", AppLanguage::en), "My Preset"},
        {L10n::localizedPresetName("mine", "", AppLanguage::en), "mine"},
        {L10n::localizedProfileName("hd600", "Catalogue", AppLanguage::en), "Reference"},
        {L10n::localizedProfileName("hd600", "Catalogue", AppLanguage::ja), "Catalogue"}, // found but empty
        {L10n::localizedProfileSummary("hd600", "Default summary", AppLanguage::en), "Default summary"},
        {L10n::localizedProfileName("other", "Catalogue", AppLanguage::en), "Catalogue"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.result, row.expected);
}

TEST_F(L10nFixture, TheOverrideFolderComesFirstAndResettingItClearsTheCache) {
    // This loads the bundle's German folder into the cache, so the override has to take effect
    // over an entry already there.
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "Ruhezustand");
    write("override/de.lproj/Localizable.strings", "\"statusSleep\" = \"Schlafen\";");
    L10n::setResourcesDirectoryOverride(root / "override");
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "Schlafen");
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::ja), "スリープ"); // no ja folder there
    // The override's folder replaces the bundle's German folder whole; its misses go to English.
    EXPECT_EQ(L10n::tr(L10nKey::importSheetSummary, AppLanguage::de), "%@: %d filters, %.1f dB");

    // A loaded folder is kept: edits on disk show only after the cache is emptied.
    write("override/de.lproj/Localizable.strings", "\"statusSleep\" = \"Bearbeitet\";");
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "Schlafen");
    L10n::clearBundleCache();
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "Bearbeitet");

    // Going back to the bundle must not leave the override's German folder in the cache.
    L10n::setResourcesDirectoryOverride(std::nullopt);
    EXPECT_EQ(L10n::tr(L10nKey::statusSleep, AppLanguage::de), "Ruhezustand");
}

TEST_F(L10nFixture, ConcurrentFirstLookupsBothGetTexts) {
    std::string a, b;
    // Either thread may be the one that loads the Japanese folder. The two write to separate
    // strings, which are read only after both joins.
    std::thread t1([&] { a = L10n::tr(L10nKey::statusSleep, AppLanguage::ja); });
    std::thread t2([&] { b = L10n::tr(L10nKey::statusSleep, AppLanguage::ja); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, "スリープ");
    EXPECT_EQ(b, "スリープ");
    EXPECT_EQ(L10n::bundle(AppLanguage::ja), L10n::bundle(AppLanguage::ja)); // one cached entry serves both
}

TEST_F(L10nFixture, TheCopyrightNoticeOfALanguage) {
    // Japanese has no notice of its own, so the English one is used with its spaces intact.
    EXPECT_EQ(AppIdentity::localizedCopyright(AppLanguage::ja), "  English notice ");
    write("Fixture.app/Contents/Resources/en.lproj/InfoPlist.strings",
          "\"NSHumanReadableCopyright\" = \" \\n\";");
    L10n::clearBundleCache();
    EXPECT_EQ(AppIdentity::localizedCopyright(AppLanguage::ja), AppIdentity::copyright);
}
