/*
 * Checks how language preferences, from a list or from the environment, become one supported
 * language, and which codes and names belong to it. The system choice is looked up in the
 * environment variables at the time of the call, so the tests set these first.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavrix;

TEST(AppLanguage, PreferencesResolveToASupportedLanguage) {
    struct Row {
        std::vector<std::string> preferences;
        AppLanguage language;
    };
    // The first preference that maps to a supported language wins: "nl" and "sv" are passed over
    // for "ja-JP". Case, surrounding whitespace and the choice of "_" or "-" do not matter, and
    // English is the answer when nothing fits.
    const Row rows[] = {
        {{" de_AT "}, AppLanguage::de},
        {{"zh_CN"}, AppLanguage::zhHans},
        {{"ZH-SG"}, AppLanguage::zhHans},
        {{"zh"}, AppLanguage::zhHans},
        {{"zh-Hans-HK"}, AppLanguage::zhHans},
        {{"zh-Hant-TW", "ko"}, AppLanguage::ko}, // traditional Chinese is not simplified Chinese
        {{"pt"}, AppLanguage::ptBR},
        {{"pt_PT"}, AppLanguage::ptBR},
        {{"en_GB"}, AppLanguage::en},
        {{"uk-UA", "ru"}, AppLanguage::uk},
        {{"nl", "sv", "ja-JP"}, AppLanguage::ja},
        {{"nl"}, AppLanguage::en},
        {{"system"}, AppLanguage::en},
        {{"", " \n "}, AppLanguage::en},
        {{}, AppLanguage::en},
        {{"\tfr-CA\n"}, AppLanguage::fr},
        {{"es_419"}, AppLanguage::es},
    };
    for (const auto& row : rows) {
        // The brackets make empty and blank preferences visible in a failure message.
        std::string shown;
        for (const auto& p : row.preferences)
            shown += "[" + p + "]";
        EXPECT_EQ(resolveLanguage(row.preferences), row.language) << shown;
    }
}

TEST(AppLanguage, SystemIsAlwaysResolvedBeforeUse) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "pt_PT.UTF-8:de", 1);
    // LANGUAGE is a list split at colons; its first entry, without the encoding, is "pt_PT", which
    // maps to Brazilian Portuguese before "de" is considered.
    EXPECT_EQ(resolved(AppLanguage::system), AppLanguage::ptBR);
    EXPECT_EQ(lprojCode(AppLanguage::system), "pt-BR");
    EXPECT_EQ(localeIdentifier(AppLanguage::system), "pt-BR");
    EXPECT_EQ(nativeName(AppLanguage::system), "Português (Brasil)");
    EXPECT_EQ(shortBadge(AppLanguage::system), "PT");
    // Read anew on every call.
    ::setenv("LANGUAGE", "ko", 1);
    EXPECT_EQ(resolved(AppLanguage::system), AppLanguage::ko);
    ::unsetenv("LANGUAGE");
    // What remains is LANG with "C.UTF-8", which names no supported language.
    EXPECT_EQ(resolved(AppLanguage::system), AppLanguage::en);
    for (auto lang : concreteLanguages())
        EXPECT_EQ(resolved(lang), lang);
}

TEST(AppLanguage, CasesCodesAndNames) {
    EXPECT_EQ(allAppLanguages().front(), AppLanguage::system);
    EXPECT_EQ(concreteLanguages().front(), AppLanguage::en);
    EXPECT_EQ(supportedLanguageCodes(),
              (std::vector<std::string>{"en", "uk", "ru", "de", "fr", "es", "ja", "zh-Hans", "ko", "pt-BR"}));
    EXPECT_EQ(json::fromRaw<AppLanguage>("zh-Hans"), AppLanguage::zhHans);
    // Stored codes must match exactly, unlike the lenient preferences above.
    EXPECT_EQ(json::fromRaw<AppLanguage>("zh-hans"), std::nullopt);
    EXPECT_EQ(json::fromRaw<AppLanguage>("pt_BR"), std::nullopt);
    EXPECT_EQ(nativeName(AppLanguage::ja), "日本語");
    EXPECT_EQ(shortBadge(AppLanguage::zhHans), "ZH");
    EXPECT_EQ(shortBadge(AppLanguage::uk), "UK");
}

TEST(AppLanguage, MenuTitles) {
    // The word "System" comes from the string tables, so a bundle must be set first.
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::bundleDir));
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    ::setenv("LANGUAGE", "de_CH", 1);
    // A concrete language is titled by its own name, whatever the menu's language is.
    EXPECT_EQ(menuTitle(AppLanguage::fr, AppLanguage::ja), "Français");
    // The frame is in the menu's language, English, while the name in brackets comes from "de_CH".
    EXPECT_EQ(menuTitle(AppLanguage::system, AppLanguage::en), "System (Deutsch)");
    // The bundle path is shared by the process, so it is reset for later tests.
    Bundle::setMainBundlePath(std::nullopt);
}
