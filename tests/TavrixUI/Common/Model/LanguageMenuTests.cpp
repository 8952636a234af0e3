/*
 * Checks the language menu's rows, the handlers behind them, the pill text and the title against
 * an EQStore whose outgoing messages are collected in a vector. The fixture pins the two outside
 * inputs: LANGUAGE makes the system entry resolve to German, and a string table on disk supplies
 * the format around that name. Tests that need another current language first push a core snapshot
 * into the store and build the items afterwards.
 */
#include "TavrixUI/Common/Model/LanguageMenu.hpp"

#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

class LanguageMenuTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's tables; tests
    // within one process reuse the same path, so each has to remove it again.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tavrix-lang-" + std::to_string(::getpid()));
    EQStore store;
    std::vector<UIToCoreMessage> sent;

    void SetUp() override {
        ::setenv("LANGUAGE", "de", 1);
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        writeTable("\"languageSystemFormat\" = \"System (%@)\";\n");
    }
    // The environment variable and the resources override belong to the process, not to the
    // fixture, and would leak into later tests if left set.
    void TearDown() override {
        ::unsetenv("LANGUAGE");
        L10n::setResourcesDirectoryOverride(std::nullopt);
        std::filesystem::remove_all(dir);
    }
    // Opening the stream truncates, so each call replaces the whole table instead of adding to it.
    // The stream is a temporary: the file is flushed and closed before the override is set.
    void writeTable(const std::string& text) {
        std::filesystem::create_directories(dir / "en.lproj");
        std::ofstream(dir / "en.lproj" / "Localizable.strings") << text;
        L10n::setResourcesDirectoryOverride(dir);
    }
    // Throws std::bad_variant_access when the item is a separator, so a row out of place fails the
    // test.
    static const PillMenuItem::Action& action(const PillMenuItem& item) {
        return std::get<PillMenuItem::Action>(item.value);
    }
};

} // namespace

TEST_F(LanguageMenuTest, TheMenuIsTheSystemEntryASeparatorAndTheTenNativeNames) {
    const auto items = LanguageMenu::items(store);
    // Stops here on a wrong count, since the indexing below relies on 1 + 1 + 10 rows.
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(action(items[0]).title, "System (Deutsch)");
    EXPECT_EQ(action(items[0]).icon, "globe");
    EXPECT_TRUE(action(items[0]).checked);
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[1].value));
    const char* names[] = {"English", "Українська", "Русский", "Deutsch", "Français",
                           "Español", "日本語",     "简体中文", "한국어",  "Português (Brasil)"};
    // The offset of 2 skips the system entry and the separator: names[3], "Deutsch", is items[5].
    for (size_t i = 0; i < 10; ++i) {
        const auto& a = action(items[i + 2]);
        EXPECT_EQ(a.title, names[i]);
        EXPECT_FALSE(a.icon);
        EXPECT_FALSE(a.checked);
        EXPECT_TRUE(a.enabled);
        EXPECT_FALSE(a.destructive);
        EXPECT_FALSE(a.subtitle);
    }
}

TEST_F(LanguageMenuTest, ChoosingTheCurrentLanguageSendsNothingAndAnotherSwitchesAtOnceAndTellsTheCore) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::fr; });
    auto items = LanguageMenu::items(store);
    EXPECT_TRUE(action(items[6]).checked);
    action(items[6]).handler();
    EXPECT_TRUE(sent.empty());

    // This handler comes from items built while French was current. The language changes with no
    // answer from the core.
    action(items[5]).handler();
    EXPECT_EQ(store.language(), AppLanguage::de);
    ASSERT_EQ(sent.size(), 1u);
    const auto& command = std::get<UIToCoreMessage::Command>(sent[0].value);
    const auto* set = std::get_if<UICommand::SetLanguage>(&command.command.value);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->value, AppLanguage::de);
    // The local edit waits under the same sequence number that the command carries.
    EXPECT_EQ(store.clientSeqState().pendingLocalEditSeq(), command.clientSeq);
}

TEST_F(LanguageMenuTest, TheCompactPillShowsTheResolvedBadgeAndTheFullOneTheMenuTitle) {
    EXPECT_EQ(LanguageMenu::pillText(AppLanguage::system, true), "DE");
    EXPECT_EQ(LanguageMenu::pillText(AppLanguage::system, false), "System (Deutsch)");
    EXPECT_EQ(LanguageMenu::pillText(AppLanguage::ja, true), "JA");
    EXPECT_EQ(LanguageMenu::pillText(AppLanguage::ja, false), "日本語");
}

TEST_F(LanguageMenuTest, TheTitleIsTheKeyWhenTheTableHasNoText) {
    // SetUp's table holds just the system format, so the lookup falls back to the key until the
    // table is rewritten.
    EXPECT_EQ(LanguageMenu::title(AppLanguage::en), "languageMenuTitle");
    writeTable("\"languageMenuTitle\" = \"Sprache\";\n");
    EXPECT_EQ(LanguageMenu::title(AppLanguage::en), "Sprache");
}
