/*
 * Builds the test signal menu as plain items, without a widget, and checks their order, flags,
 * icons and titles. The handlers are then called directly, and the recorder shows which callback
 * each one reached.
 */
#include "TavrixUI/Editor/Model/AcousticTestBenchMenu.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
namespace M = AcousticTestBenchMenu;

namespace {

// Records what the menu's handlers report. They capture this object's address, so it must outlive
// the items and stay where it is.
struct Chosen {
    std::vector<AcousticTestSignal> toggled;
    int stops = 0;
    std::vector<PillMenuItem> items(std::optional<AcousticTestSignal> playing) {
        return M::items(playing, AppLanguage::en, [this](AcousticTestSignal s) { toggled.push_back(s); },
                        [this] { ++stops; });
    }
};

// Throws if the item is a header or separator, which fails the test. The reference points into the
// item and is valid only while that item lives.
const PillMenuItem::Action& action(const PillMenuItem& item) { return std::get<PillMenuItem::Action>(item.value); }

} // namespace

TEST(AcousticTestBenchMenu, IdleListsTheHeaderAndTheFourSignalsUnchecked) {
    Chosen c;
    const std::vector<PillMenuItem> items = c.items(std::nullopt);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(std::get<PillMenuItem::Header>(items[0].value).title, L10n::tr(L10nKey::testBenchMenuHeader, AppLanguage::en));
    const char* symbols[] = {"l.circle.fill", "r.circle.fill", "waveform.path", "waveform.path.ecg"};
    for (size_t i = 0; i < 4; ++i) {
        // Item 0 is the header, so signal i sits at i + 1.
        const PillMenuItem::Action& a = action(items[i + 1]);
        EXPECT_FALSE(a.checked);
        EXPECT_TRUE(a.enabled);
        EXPECT_FALSE(a.destructive);
        EXPECT_EQ(a.icon, symbols[i]);
        EXPECT_EQ(a.title, L10n::tr(M::menuTitleKey(allAcousticTestSignals[i]), AppLanguage::en));
        a.handler();
    }
    // Each handler was called once in menu order, so equality shows that each passes its own
    // signal.
    EXPECT_EQ(c.toggled, std::vector<AcousticTestSignal>(allAcousticTestSignals.begin(), allAcousticTestSignals.end()));
    EXPECT_EQ(M::symbol(std::nullopt), "tuningfork");
}

TEST(AcousticTestBenchMenu, WhilePlayingThePlayingSignalIsCheckedAndAStopItemFollows) {
    Chosen c;
    const std::vector<PillMenuItem> items = c.items(AcousticTestSignal::pinkNoise);
    ASSERT_EQ(items.size(), 7u);
    // Pink noise is the third signal, so with the header at 0 its item is number 3, and the other
    // three must be unchecked.
    for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(action(items[i]).checked, i == 3) << i;
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[5].value));
    const PillMenuItem::Action& stop = action(items[6]);
    EXPECT_TRUE(stop.destructive);
    EXPECT_FALSE(stop.checked);
    EXPECT_EQ(stop.icon, "stop.circle.fill");
    // Stopping has a callback of its own and must not go through the toggle of the playing signal.
    stop.handler();
    EXPECT_EQ(c.stops, 1);
    EXPECT_TRUE(c.toggled.empty());
}
