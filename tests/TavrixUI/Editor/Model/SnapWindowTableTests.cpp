/*
 * Tables of scrolls and steps for the balance, preamp and bass cutoff controls, together with the
 * readouts of the first two. A balance or preamp row builds a store at a starting value, applies
 * one scroll and compares the stored value and the number of haptic ticks. The cutoff rows hand
 * their values to the control directly and check the command that is sent. Ending on zero and
 * ticking are separate results: a row can expect zero without a tick.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Editor/Model/BalanceControl.hpp"
#include "TavrixUI/Editor/Model/BassMagicControl.hpp"
#include "TavrixUI/Editor/Model/PreampControl.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"

#include "ScrollCase.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// A store whose preset has the given preamp and balance and is otherwise the default. The tests
// build one per row, so no scroll starts from the result of another.
struct CardStore {
    CardStore(double preamp, double balance) {
        EQPreset p = store.preset();
        p.preamp = preamp;
        p.balance = balance;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    }
    EQStore store;
};

} // namespace

// Each side's window and each side's "coming from" threshold, and the precise and fine factors.
TEST(SnapWindows, TheBalanceSnapsOntoTheCentreOnlyFromBeyondEitherSidesThreshold) {
    // A coarse notch moves 0.05. From -0.05 one notch lands on 0 and ticks, while two notches
    // reach 0.05, which is past the 0.04 window on the far side, and stay there. The limit for
    // coming from outside is strict: a precise scroll from 0.021 ticks, one from 0.02 ends on 0 in
    // silence.
    const test::ScrollCase cases[] = {
        {-0.05, 1, false, false, 0, true},    {-0.05, 2, false, false, 0.05, false}, {0.05, -2, false, false, -0.05, false},
        {-0.025, 1, true, false, 0, true},    {-0.015, 1, true, false, 0, false},    {0.025, -1, true, false, 0, true},
        {0.015, -1, true, false, 0, false},   {0.5, 4, true, false, 0.55, false},     {0.5, 4, true, true, 0.5, false},
        {0.5, 4, false, true, 0.55, false},
        // Landing on the centre from either side: the 0.02 a value must lie off it, and a fine
        // scroll that passes the centre without the detent.
        {-0.1, 2, false, false, 0, true},     {0.1, -2, false, false, 0, true},     {-0.1, 3, false, false, 0.05, false},
        {0.1, -3, false, false, -0.05, false}, {-0.021, 1, true, false, 0, true},   {0.021, -1, true, false, 0, true},
        {-0.02, 1, true, false, 0, false},     {0.02, -1, true, false, 0, false},   {-0.05, 4, false, true, 0, false},
        {0.05, -4, false, true, 0, false},     {-0.1, 8, false, true, 0, false},    {0.1, -8, false, true, 0, false},
    };
    for (const auto& c : cases) {
        CardStore f(0, c.from);
        // A new player per row starts its count at zero, so the count below belongs to this one
        // scroll.
        HapticPlayer haptics;
        BalanceControl::scroll(f.store, c.delta, c.precise, c.fine, haptics, 1);
        // The tolerance absorbs the rounding of sums of 0.05 and is far smaller than any step in
        // the table.
        EXPECT_NEAR(f.store.preset().effectiveBalance(), c.expected, 1e-12) << c.from << " by " << c.delta;
        EXPECT_EQ(haptics.alignmentCount(), c.haptic ? 1u : 0u) << c.from << " by " << c.delta;
    }
}

// A scroll towards the centre that stops five points short of it (R10 down a notch) stays there
// on the side it came from: the centre's window reaches only 0.03 towards that side (0.04 past
// the centre), so R5 and L5 lie outside it, and the readout names them.
TEST(SnapWindows, ABalanceScrollThatStopsFivePointsShortOfTheCentreStaysThere) {
    struct Case {
        double from, delta;
        bool precise;
        double expected;
        const char* readout;
    };
    // From 0.1 one coarse notch down gives 0.05, and from 0.15 two notches give the same; the rows
    // at 0.07 reach it with a precise scroll. Each case has its mirror image, so a window that is
    // wrong on one side alone is caught.
    const Case cases[] = {
        {0.1, -1, false, 0.05, "R5"},  {-0.1, 1, false, -0.05, "L5"}, {0.07, -3, true, 0.05, "R5"},
        {-0.07, 3, true, -0.05, "L5"}, {0.15, -2, false, 0.05, "R5"}, {-0.15, 2, false, -0.05, "L5"},
    };
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    L10n::clearBundleCache();
    for (const Case& c : cases) {
        CardStore f(0, c.from);
        HapticPlayer haptics;
        BalanceControl::scroll(f.store, c.delta, c.precise, false, haptics, 1);
        EXPECT_NEAR(f.store.preset().effectiveBalance(), c.expected, 1e-12) << c.from << " by " << c.delta;
        EXPECT_EQ(haptics.alignmentCount(), 0u) << c.from << " by " << c.delta;
        // The readout is taken from the stored value rather than the expected one, so it covers
        // what the scroll really left in the preset.
        EXPECT_EQ(BalanceControl::readoutText(f.store.preset().effectiveBalance(), AppLanguage::en),
                  c.readout)
            << c.from << " by " << c.delta;
    }
}

TEST(SnapWindows, ThePreampSnapsOntoZeroWithinEitherSidesWindowAndFromBeyondATwentiethOfADecibel) {
    // A coarse notch is 0.5 dB and the window reaches 0.2 dB to either side. From -0.7 the notch
    // ends at -0.2 and snaps to 0; from -0.8 it ends at -0.3 and stays. Crossing works alike: 0.3
    // goes to -0.2 and snaps, 0.2 goes to -0.3 and does not. The precise rows show the tick limit
    // of 0.05 dB: starting at 0.06 ticks, starting at 0.04 reaches 0 without one.
    const test::ScrollCase cases[] = {
        {-0.7, 1, false, false, 0, true},      {-0.8, 1, false, false, -0.3, false}, {-0.2, 1, false, false, 0.3, false},   {0.7, -1, false, false, 0, true},     {0.8, -1, false, false, 0.3, false},
        {0.3, -1, false, false, 0, true},      {0.2, -1, false, false, -0.3, false}, {-0.06, 1, true, false, 0, true},
        {-0.04, 1, true, false, 0, false},     {0.06, -1, true, false, 0, true},     {0.04, -1, true, false, 0, false},
        {-6, 1, true, true, -6, false},        {-6, 4, false, true, -5.5, false},
    };
    for (const auto& c : cases) {
        CardStore f(c.from, 0);
        HapticPlayer haptics;
        PreampControl::scroll(f.store, c.delta, c.precise, c.fine, haptics, 1);
        EXPECT_NEAR(f.store.preset().preamp, c.expected, 1e-12) << c.from << " by " << c.delta;
        EXPECT_EQ(haptics.alignmentCount(), c.haptic ? 1u : 0u) << c.from << " by " << c.delta;
    }
}

TEST(SnapWindows, TheReadoutsShowTheCentreOnlyInsideTheirSnap) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    L10n::clearBundleCache();
    // Values within 0.05 dB of zero read "+0.0 dB" from both sides, so a minus sign never stands
    // before a zero here. From 0.06 on the tenth is rounded up and the sign is real.
    const std::pair<double, const char*> preamp[] = {
        {0.049, "+0.0 dB"}, {-0.049, "+0.0 dB"}, {0.06, "+0.1 dB"}, {-0.06, "-0.1 dB"}, {0.3, "+0.3 dB"}, {12, "+12.0 dB"},
    };
    for (auto [db, text] : preamp) EXPECT_EQ(PreampControl::readoutText(db), text) << db;
    // The switch from "C" to a side lies between 0.029 and 0.031. The number is the balance in
    // whole percent: 0.031 is 3.1 and reads R3.
    const std::pair<double, const char*> balance[] = {
        {0.029, "C"}, {-0.029, "C"}, {0.031, "R3"}, {-0.031, "L3"}, {0.5, "R50"}, {-0.05, "L5"},
    };
    for (auto [b, text] : balance) EXPECT_EQ(BalanceControl::readoutText(b, AppLanguage::en), text) << b;
}

TEST(SnapWindows, TheBassCutoffScrollsAndStepsInWholeHertzWithinItsRange) {
    struct Case {
        double from;
        bool arrow;
        int delta;
        bool precise, fine;
        long expected;
    };
    // A coarse notch and a plain arrow press both move 5 Hz, so 96 becomes 101 or 91. Results are
    // held within 55 to 130: 128 + 5 = 133 gives 130, and 57 - 5 = 52 gives 55. A fine arrow press
    // moves 1 Hz. Precise and fine scrolls move less per unit but still end on whole hertz.
    const Case cases[] = {
        {96, false, 1, false, false, 101}, {96, false, 1, true, false, 97},  {96, false, 4, true, false, 98},
        {96, false, 4, true, true, 97},    {96, false, 2, false, true, 99},  {96, false, -1, false, false, 91},
        {128, false, 1, false, false, 130}, {57, false, -1, false, false, 55},
        {96, true, 1, false, false, 101},  {96, true, -1, false, false, 91}, {96, true, 1, false, true, 97},
        {96, true, -1, false, true, 95},   {128, true, 1, false, false, 130}, {57, true, -1, false, false, 55},
        {130, true, 1, false, true, 130},  {55, true, -1, false, true, 55},
    };
    for (const auto& c : cases) {
        EQStore store;
        std::vector<UICommand::SetBassMagic> sent;
        // Inside the sender the name c is the command and hides the table row of the same name.
        store.setMessageSender([&](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value))
                if (const auto* b = std::get_if<UICommand::SetBassMagic>(&c->command.value)) sent.push_back(*b);
        });
        // The control starts from these values, not from the store, which is left at its defaults.
        // The expected cutoffs therefore follow from the row's starting value alone.
        BassMagicValues v;
        v.amount = 0.45;
        v.active = true;
        v.cutoffHz = c.from;
        if (c.arrow)
            BassMagicControl::cutoffStepped(store, v, c.delta, c.fine);
        else
            BassMagicControl::cutoffScrolled(store, v, c.delta, c.precise, c.fine);
        // Exactly one command is expected even at the ends of the range, where 130 stays 130 and
        // 55 stays 55.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].cutoffHz, double(c.expected)) << c.from << (c.arrow ? " arrow " : " scroll ") << c.delta;
        EXPECT_DOUBLE_EQ(sent[0].amount, 0.45) << "the captured amount goes along";
        // Scrolls and arrow presses use the same coalescing key, whatever the direction or step
        // size.
        EXPECT_EQ(sent[0].undo, UndoCommitMode(UndoCommitMode::Coalesced{"bass_magic_cutoff"}));
    }
}
