/*
 * Looks up ten pairs of language and text key in the UI bundle and compares each result with the
 * English text for the same key.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;

// Words the editor shows that a language has its own word for, where English was left behind.
TEST(EditorTexts, TheFilterTypesQuickEQAndLoudnessAreTranslatedWhereTheLanguageHasAWord) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    // Cleared after the path is set, so that texts cached under an earlier path are not used.
    L10n::clearBundleCache();
    struct Case {
        AppLanguage lang;
        L10nKey key;
    };
    const Case cases[] = {
        {AppLanguage::de, L10nKey::filterTypeLowShelf}, {AppLanguage::de, L10nKey::filterTypeHighShelf},
        {AppLanguage::de, L10nKey::quickEQTitle},       {AppLanguage::es, L10nKey::quickEQTitle},
        {AppLanguage::fr, L10nKey::quickEQTitle},       {AppLanguage::de, L10nKey::loudnessLabel},
        {AppLanguage::es, L10nKey::loudnessLabel},      {AppLanguage::fr, L10nKey::loudnessLabel},
        {AppLanguage::ptBR, L10nKey::loudnessLabel},    {AppLanguage::de, L10nKey::hudLoudnessOn},
    };
    for (const Case& c : cases) {
        const std::string text = L10n::tr(c.key, c.lang), english = L10n::tr(c.key, AppLanguage::en);
        EXPECT_NE(text, english) << lprojCode(c.lang) << " " << english;
        // Inequality alone would pass a text that keeps the English words inside a longer one, so
        // they must not occur as a substring either. An empty English text would fail here too, as
        // find returns 0 for it.
        EXPECT_EQ(text.find(english), std::string::npos) << lprojCode(c.lang) << " " << text;
    }
}
