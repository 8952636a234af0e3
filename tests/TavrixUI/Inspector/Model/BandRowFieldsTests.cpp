/*
 * Compares the texts, colours and badges that BandRowFields derives from single bands, then checks
 * what row edits send. Bands built with peak go straight into the formatting functions. The last
 * test loads a preset into an EQStore, records the commands that DockBandActions makes it send,
 * and reads the undo key out of each one.
 */
#include "../../Graph/Model/GraphBands.hpp"

#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Inspector/Model/BandRowFields.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::test;
namespace F = BandRowFields;

TEST(BandRowFields, TheDynamicBadgeShowsTheClampedRangeOfAnActiveBand) {
    struct Case {
        std::optional<double> range;
        bool enabled;
        std::optional<F::DynamicBadge> badge;
    };
    // The range is clamped before it is formatted, so -30 shows as D-24.0. A range of 0.04 would
    // round to 0.0 and gives no badge, just as a disabled band or an absent range does. The flag
    // is true for the negative ranges and false for the positive one.
    const Case cases[] = {
        {-6, true, F::DynamicBadge{"D-6.0", true}},   {3.5, true, F::DynamicBadge{"D+3.5", false}},
        {0.04, true, std::nullopt},                    {-30, true, F::DynamicBadge{"D-24.0", true}},
        {-6, false, std::nullopt},                     {std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EQBand b = peak(1000, 2);
        b.dynamicRangeDB = c.range;
        b.enabled = c.enabled;
        EXPECT_EQ(F::dynamicBadge(b), c.badge);
    }
}

TEST(BandRowFields, ValueTextsAndTheGainColourFollowTheBand) {
    EXPECT_EQ(F::valueText(peak(1000, 0), DockQuantity::frequency), "1 kHz (B5)");
    EXPECT_EQ(F::valueText(peak(2500, 0), DockQuantity::frequency), "2.5 kHz (D#7)");
    EXPECT_EQ(F::valueText(peak(60, 0), DockQuantity::frequency), "60 Hz (B1)");
    EXPECT_EQ(F::valueText(peak(60, -0.04), DockQuantity::gain), "+0.0 dB") << "never a minus zero";
    EXPECT_EQ(F::valueText(peak(60, 3), DockQuantity::gain), "+3.0 dB");
    EXPECT_EQ(F::valueText(peak(60, 0, 0.707), DockQuantity::q), "0.71");
    const ThemePalette pal{ColorScheme::dark, AppThemeMode::graphite, false};
    // Gains of 0.1 dB either way keep the neutral label ink. From 0.2 dB a boost takes the colour
    // of its band index, here 2, while a cut takes the accent blue whatever the index.
    EXPECT_EQ(F::gainColor(peak(60, 0.1), 2, pal), pal.labelInk());
    EXPECT_EQ(F::gainColor(peak(60, -0.1), 2, pal), pal.labelInk());
    EXPECT_EQ(F::gainColor(peak(60, 0.2), 2, pal), bandColor(2));
    EXPECT_EQ(F::gainColor(peak(60, -0.2), 2, pal), pal.accentBlue());
}

TEST(BandRowFields, TheRowsStepsUseTheirOwnKeysAndNeverSendAMinusZero) {
    EQStore store;
    EQPreset p = EQPreset::flat();
    p.bands = {peak(200, -0.3), peak(1000, 0)};
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    std::vector<UICommand> sent;
    // std::get throws if the message is not a Command, so a message of another kind would fail the
    // test. The sender is set after the preset is loaded, which leaves only the edits below in
    // sent.
    store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(std::get<UIToCoreMessage::Command>(m.value).command); });
    const UUID id = p.bands[0].id;
    HapticPlayer haptics;
    // Every scroll sends its own command, so ten scrolls and one step make eleven. Folding them is
    // left to the shared undo key.
    for (int i = 0; i < 10; ++i) DockBandActions::scroll(store, id, DockQuantity::gain, 0.1, false, true, haptics, i, BandEditSource::row);
    DockBandActions::step(store, id, DockQuantity::frequency, +1, true, BandEditSource::row);
    ASSERT_EQ(sent.size(), 11u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(std::get<UICommand::ApplyPreset>(sent[i].value).undo, UndoCommitMode(UndoCommitMode::Coalesced{"row_gain_" + id.string()}));
    EXPECT_EQ(std::get<UICommand::ApplyPreset>(sent[10].value).undo, UndoCommitMode(UndoCommitMode::Coalesced{"row_freq_" + id.string()}));
    EXPECT_DOUBLE_EQ(store.preset().bands[0].freq, 205) << "fine Up at 200 Hz leaves the 5 Hz grid's rounding";
    // A floating-point comparison treats -0.0 and 0.0 as equal, so the sign bit has to be tested
    // itself.
    EXPECT_FALSE(std::signbit(DockBandActions::round1(-0.04)));
    EXPECT_FALSE(std::signbit(DockBandActions::scrolledGain(-0.02, 0.1, false, true).gain));
    EXPECT_EQ(F::rowIndex(store, p.bands[1].id), 1u);
    // An unknown id yields 0, the same answer as for the first band.
    EXPECT_EQ(F::rowIndex(store, UUID::random()), 0u);
}
