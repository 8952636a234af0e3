/*
 * Tests how bundle folders are read and how a language is picked for them. Languages come from
 * environment variables, are matched against the available localizations, and then decide which
 * localized texts a bundle returns. Some tests inspect the built bundles, while others write small
 * ones into a temporary folder. The main bundle path and the locale variables belong to the whole
 * process, so tests that change them can affect later ones.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Bundle/LanguageBundle.hpp"
#include "Platform/Bundle/LocalizationMatcher.hpp"
#include "Platform/Bundle/PreferredLanguages.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps parallel test processes apart. Within one process every
// instance shares the same path, and the destructor deletes the tree, so only one may be alive at
// a time.
struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("tavrix-bundle-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((path / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next read. Writing the same path again replaces the old contents.
        std::ofstream(path / relative) << text;
    }
};

} // namespace

TEST(Bundle, TheBuiltBundlesAreLaidOutAsShipped) {
    const Bundle core(testpaths::bundleDir);
    const Bundle ui(testpaths::uiBundleDir);
    EXPECT_EQ(core.bundleIdentifier(), "com.tavrix.app");
    EXPECT_EQ(ui.bundleIdentifier(), "com.tavrix.app.ui");
    // The UI bundle is nested inside the core bundle, so moving either one in the build breaks
    // this.
    EXPECT_EQ(fs::path(testpaths::uiBundleDir), core.bundlePath() / "Contents" / "Helpers" / "TavrixUI.app");
    for (const Bundle& b : {core, ui}) {
        EXPECT_EQ(b.resourcePath(), b.bundlePath() / "Contents" / "Resources");
        EXPECT_NE(b.infoDictionary().string("CFBundleShortVersionString"), nullptr);
        auto english = b.urlForResource("en", "lproj");
        ASSERT_TRUE(english.has_value());
        EXPECT_TRUE(fs::exists(*english / "Localizable.strings"));
        EXPECT_TRUE(fs::exists(*english / "InfoPlist.strings"));
        EXPECT_EQ(b.urlForResource("xx", "lproj"), std::nullopt);
        EXPECT_NE(std::find(b.localizations().begin(), b.localizations().end(), "en"),
                  b.localizations().end());
    }
}

TEST(Bundle, TheMainBundleIsSettableAndOtherwiseTheExecutablesFolder) {
    // On Linux this link names the running binary, whose folder stands in for the main bundle
    // while no path is set.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(Bundle::main().bundlePath(), exe.parent_path());
    Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.tavrix.app.ui");
    // Clearing the path brings back the default, so later tests do not see the UI bundle as the
    // main one.
    Bundle::setMainBundlePath(std::nullopt);
    EXPECT_EQ(Bundle::main().bundlePath(), exe.parent_path());
}

TEST(Bundle, InformationIsReadAnewAndLocalizedByPreference) {
    TempFolder dir;
    dir.write("X.app/Contents/Info.plist",
              "<plist><dict><key>CFBundleIdentifier</key><string>one</string></dict></plist>");
    dir.write("X.app/Contents/Resources/en.lproj/InfoPlist.strings",
              "\"NSHumanReadableCopyright\" = \"English\";");
    dir.write("X.app/Contents/Resources/de.lproj/InfoPlist.strings",
              "\"NSHumanReadableCopyright\" = \"Deutsch\";");
    dir.write("X.app/Contents/Resources/data", "");
    const Bundle b(dir.path / "X.app");
    // Reading once before the file is rewritten matters: a cached identifier would still say "one"
    // at the second read.
    EXPECT_EQ(b.bundleIdentifier(), "one");
    dir.write("X.app/Contents/Info.plist",
              "<plist><dict><key>CFBundleIdentifier</key><string>two</string></dict></plist>");
    EXPECT_EQ(b.bundleIdentifier(), "two");
    // The English folder was written first, yet "de" is expected first, so the list is sorted
    // rather than in creation order.
    EXPECT_EQ(b.localizations(), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(b.urlForResource("data", ""), dir.path / "X.app/Contents/Resources/data");

    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANGUAGE", "de_AT.UTF-8", 1);
    // With no de_AT folder, the region and encoding are dropped and "de" matches.
    EXPECT_EQ(b.localizedInfoDictionary().at("NSHumanReadableCopyright"), "Deutsch");
    ::setenv("LANGUAGE", "ja", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    // "ja" has no folder here and the C locale names no language, so no preference is left to
    // match.
    EXPECT_EQ(b.localizedInfoDictionary().at("NSHumanReadableCopyright"),
              "English"); // the development region
}

TEST(LanguageBundle, LoadsEveryTableOnceAndSkipsBrokenOnes) {
    TempFolder dir;
    dir.write("de.lproj/Localizable.strings", "\"a\" = \"A\";\n\"empty\" = \"\";");
    dir.write("de.lproj/InfoPlist.strings", "\"a\" = \"Info A\";");
    // The entry stops before its value, so this table cannot be parsed; the other two must still
    // load.
    dir.write("de.lproj/Broken.strings", "\"a\" = ");
    auto bundle = LanguageBundle::load(dir.path / "de.lproj");
    ASSERT_NE(bundle, nullptr);
    // Changing the file after loading shows that lookups use the texts read at load time.
    dir.write("de.lproj/Localizable.strings", "\"a\" = \"changed\";");
    EXPECT_EQ(bundle->localizedString("a", "?", "Localizable"), "A");
    // An empty text is a real entry and is returned as such; the fallback "?" is only for keys or
    // tables that are not found.
    EXPECT_EQ(bundle->localizedString("empty", "?", "Localizable"), "");
    EXPECT_EQ(bundle->localizedString("a", "?", "InfoPlist"), "Info A");
    EXPECT_EQ(bundle->localizedString("b", "?", "Localizable"), "?");
    EXPECT_EQ(bundle->localizedString("a", "?", "Broken"), "?");
    EXPECT_EQ(bundle->localizedString("a", "?", "Nope"), "?");
    EXPECT_EQ(LanguageBundle::load(dir.path / "fr.lproj"), nullptr);
    // A path to a file instead of a folder gives null, just like a missing folder.
    EXPECT_EQ(LanguageBundle::load(dir.path / "de.lproj/InfoPlist.strings"), nullptr);
}

TEST(LocalizationMatcher, OrdersAvailableCodesByPreference) {
    const std::vector<std::string> available = {"en", "uk", "de", "zh-Hans", "pt-BR"};
    struct Row {
        std::vector<std::string> preferences;
        std::vector<std::string> chosen;
    };
    // Matching ignores case, treats "_" like "-", and shortens a preference until it fits:
    // zh-Hans-HK finds zh-Hans. zh-Hant-TW finds nothing, since zh-Hans is another script. "de"
    // and "de-CH" both lead to "de", which is listed once.
    const Row rows[] = {
        {{"de-AT"}, {"de"}},
        {{"DE_at"}, {"de"}},
        {{"zh-Hans-HK", "en-GB"}, {"zh-Hans", "en"}},
        {{"zh-Hant-TW"}, {}},
        {{"fr", "pt-BR", "de", "de-CH"}, {"pt-BR", "de"}},
        {{"ja"}, {}},
        {{}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(preferredLocalizations(available, row.preferences), row.chosen);
}

TEST(PreferredLanguages, ComeFromLanguageThenTheFirstLocaleVariable) {
    struct Row {
        std::map<std::string, std::string> env;
        std::vector<std::string> languages;
    };
    // LANGUAGE is a colon-separated list whose repeats and empty parts are dropped, followed by
    // one locale variable. In the first row LC_ALL supplies fr_FR, so LANG is not reached; an
    // empty LC_ALL is passed over. Encodings and modifiers are cut off, and C and POSIX yield no
    // language.
    const Row rows[] = {
        {{{"LANGUAGE", "de_AT:uk:de_AT"}, {"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "es_ES"}},
         {"de_AT", "uk", "fr_FR"}},
        {{{"LC_MESSAGES", "ja_JP.eucJP@modifier"}, {"LANG", "es_ES"}}, {"ja_JP"}},
        {{{"LC_ALL", ""}, {"LANG", "pt_BR.UTF-8"}}, {"pt_BR"}},
        {{{"LANGUAGE", "::"}, {"LANG", "C.UTF-8"}}, {}},
        {{{"LANG", "POSIX"}}, {}},
        {{}, {}},
    };
    for (const auto& row : rows) {
        // Stands in for getenv, with null for an unset name, so the rows do not depend on the real
        // environment. The returned pointers stay valid because each row outlives the call.
        auto lookup = [&](const char* name) -> const char* {
            auto it = row.env.find(name);
            return it == row.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(preferredLanguagesFromEnvironment(lookup), row.languages);
    }
}
