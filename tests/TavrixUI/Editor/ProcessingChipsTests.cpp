/*
 * Checks the chips as laid out and drawn in the editor view: their order, widths, spacing, colours
 * and reaction to presses. The tests change the store through givenCoreChange, a setter or a
 * click, then read the widgets inside the processing card. Some run the event loop before
 * measuring and others leave it out on purpose, to prove that the card or chip updates at once.
 * Steps within a table build on each other, since one fixture serves the whole test.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Editor/BassMagicChip.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "TavrixUI/Editor/ProcessingChips.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QFontMetricsF>

#include <functional>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Source of the expected colours. The tests that compare with it create the fixture without
// arguments, so they rely on graphite being its default theme.
ThemePalette graphite() { return {ColorScheme::dark, AppThemeMode::graphite, false}; }

} // namespace

TEST(ProcessingChips, TheRowRunsVuraVarizCrossfeedLoudnessAndLimiterInOrderInBothLayouts) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    QApplication::processEvents();
    ProcessingCard* card = f.view->processingCard();
    // The same view is resized, so the second pass also covers the change from the wide to the
    // narrow layout.
    for (int width : {1200, 880}) {
        f.view->resize(width, 660);
        QApplication::processEvents();
        const QRect bass = card->bassMagicChip()->geometry(), cross = card->crossfeedPill()->geometry(),
                    loud = card->loudnessControl()->geometry(), limit = card->limiterChip()->geometry();
        // QRect::right() is the last column inside the rectangle, so a greater left edge means
        // that the chips do not overlap.
        EXPECT_GT(cross.left(), bass.right()) << width;
        EXPECT_GT(loud.left(), cross.right()) << width;
        EXPECT_GT(limit.left(), loud.right()) << width;
        EXPECT_EQ(cross.center().y(), limit.center().y()) << width;
        EXPECT_FALSE(cross.isEmpty());
    }
    // Crossfeed paused on speakers, loudness boosting, the limiter on.
    EQPreset p = f.store.preset();
    p.crossfeed = CrossfeedMode::gentle;
    // From here on the test only prepares a picture; nothing after this is asserted.
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        s.preset = p;
        s.loudnessEnabled = true;
        s.masterVolume = 0.2f;
    });
    f.view->resize(1200, 660);
    QApplication::processEvents();
    writeScreenshot("processing-chips", f.view->grab(card->geometry().adjusted(-6, -6, 6, 6)).toImage());
}

// Vura Variz refreshes itself, apart from the card: its new text must still get its width.
TEST(ProcessingChips, EveryChipKeepsTheWidthOfItsTextWhenTheTextChanges) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    QApplication::processEvents();
    ProcessingCard* card = f.view->processingCard();
    BassMagicChip* bass = card->bassMagicChip();
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    // An empty amount is how the steps turn the bass off again. The preset is read from the store
    // each time, so changes from earlier steps are kept.
    auto bassAmount = [&](std::optional<double> amount) {
        EQPreset p = f.store.preset();
        p.bassMagicAmount = amount;
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    };
    // The bass text goes from a short percentage to a longer one and then to the off text, so the
    // chip has to both grow and shrink.
    const Step steps[] = {
        {"bass on at 4 %", [&] { bassAmount(0.04); }},
        {"bass at 100 %", [&] { bassAmount(1.0); }},
        {"bass off", [&] { bassAmount(std::nullopt); }},
        {"crossfeed studio",
         [&] {
             EQPreset p = f.store.preset();
             p.crossfeed = CrossfeedMode::studio;
             givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
         }},
        {"limiter off", [&] { f.store.setLimiterEnabled(false); }},
        {"loudness on",
         [&] { givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.loudnessEnabled = true; }); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        // The layout is allowed to run here; the next test covers placement without it.
        QApplication::processEvents();
        const QWidget* chips[] = {bass, card->crossfeedPill(), card->loudnessControl(), card->limiterChip()};
        for (const QWidget* chip : chips) EXPECT_EQ(chip->width(), chip->sizeHint().width()) << chip->metaObject()->className();
        // Padding 7.5, the symbol 9.5 and a spacing of 4 before the text, padding 7.5 after it.
        const double textWidth = QFontMetricsF(uiFont(10, QFont::DemiBold)).horizontalAdvance(bass->chipText());
        // Computed from the text itself, because an outdated size hint would still equal the width
        // and pass the check above. The fixed parts add up to 28.5, so a text 40 wide needs at
        // least 68.5.
        EXPECT_GE(bass->width(), 7.5 + 9.5 + 4 + textWidth + 7.5) << bass->chipText().toStdString();
        for (size_t i = 1; i < std::size(chips); ++i) EXPECT_GT(chips[i]->x(), chips[i - 1]->geometry().right());
    }
}

// The card places its chips again at once whenever a text or the loudness dot changes, before
// any layout pass the event loop would run.
TEST(ProcessingChips, TheCardPlacesTheChipsAtOnceWhenATextOrTheDotChanges) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    QApplication::processEvents();
    ProcessingCard* card = f.view->processingCard();
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    // Each step keeps the state of those before it: the texts stay French after the second, and
    // the last one removes the loudness dot by raising the volume while loudness remains enabled.
    const Step steps[] = {
        {"loudness boosting",
         [&] {
             givenCoreChange(f.store, [](CoreStateSnapshot& s) {
                 s.loudnessEnabled = true;
                 s.masterVolume = 0.2f;
             });
         }},
        {"French", [&] { givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.language = AppLanguage::fr; }); }},
        {"crossfeed studio",
         [&] {
             EQPreset p = f.store.preset();
             p.crossfeed = CrossfeedMode::studio;
             givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
         }},
        {"loudness quiet", [&] { givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.masterVolume = 1.0f; }); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QSize before[] = {card->crossfeedPill()->size(), card->loudnessControl()->size(), card->limiterChip()->size()};
        // No processEvents follows. Adding it would let a pending layout pass fix the positions
        // and hide a card that fails to place its chips itself.
        step.apply();
        const QWidget* chips[] = {card->crossfeedPill(), card->loudnessControl(), card->limiterChip()};
        bool resized = false;
        for (size_t i = 0; i < std::size(chips); ++i) {
            EXPECT_EQ(chips[i]->width(), chips[i]->sizeHint().width()) << chips[i]->metaObject()->className();
            resized = resized || chips[i]->size() != before[i];
            if (i > 0) {
                // The gap is 8, and the extra 1 is there because right() is the last column
                // inside: a chip at 100 with width 60 has right() 159, so the next one starts at
                // 168.
                EXPECT_EQ(chips[i]->x(), chips[i - 1]->geometry().right() + 1 + 8);
            }
        }
        // Without a size change the placement checks would hold even if the card did nothing.
        EXPECT_TRUE(resized) << "the step changes a chip's width";
    }
}

TEST(ProcessingChips, ThePausedCrossfeedPillShowsTheWarningLookAndFollowsTheOutput) {
    EditorFixture f;
    EQPreset p = f.store.preset();
    p.crossfeed = CrossfeedMode::gentle;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        s.preset = p;
        s.autoHeadphoneCrossfeed = true;
    });
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    CrossfeedPill* pill = f.view->processingCard()->crossfeedPill();
    EXPECT_EQ(pill->text(), "Paused");
    EXPECT_EQ(pill->pill()->toolTip().toStdString(), L10n::tr(L10nKey::crossfeedAutoPausedTooltip, AppLanguage::en));
    // Only the output changes here, so the new text and look prove that the pill follows the
    // device without a preset change.
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = true; });
    EXPECT_EQ(pill->text(), "Gentle");
    EXPECT_EQ(pill->state().look, CrossfeedPillState::Look::active);
    // The width for "Gentle", compared below with the width for "Crossfeed".
    const int before = pill->sizeHint().width();
    // Back on speakers with the automatic switch still on, the mode is set to off: the pill must
    // show its plain name, not "Paused".
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    p.crossfeed = CrossfeedMode::off;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_EQ(pill->text(), "Crossfeed");
    EXPECT_NE(pill->sizeHint().width(), before) << "the pill takes the width of its text";
    // The inner pill must be resized along with its wrapper, otherwise the new text would sit in
    // the old width.
    EXPECT_EQ(pill->pill()->size(), pill->sizeHint());
}

TEST(ProcessingChips, PressingLoudnessShowsTheEnabledLookBeforeTheCoreAnswers) {
    EditorFixture f;
    // The volume is low before the press, so enabling loudness must show the dot together with the
    // new ink.
    givenCoreChange(f.store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.1f; });
    DrawnButton* chip = f.view->processingCard()->loudnessControl()->chip();
    EXPECT_EQ(chip->look().ink, graphite().mutedInk());
    chip->click();
    // The command is only counted, no core reply is simulated, so the colours below come from the
    // store's immediate change.
    EXPECT_EQ(f.count<UICommand::ToggleLoudness>(), 1u);
    EXPECT_EQ(chip->look().ink, graphite().accentViolet());
    EXPECT_EQ(chip->look().trailingDot, graphite().accentViolet()) << "the EQ is on and the volume low: boosting";
    // Turning the EQ off removes the dot but not the enabled colour: the dot means boosting now,
    // the ink means switched on.
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isOn = false; });
    EXPECT_EQ(chip->look().trailingDot, std::nullopt);
    EXPECT_EQ(chip->look().ink, graphite().accentViolet()) << "standby keeps the enabled look";
    EXPECT_EQ(chip->toolTip().toStdString(), L10n::tr(L10nKey::loudnessTooltipStandby, AppLanguage::en));
}

TEST(ProcessingChips, TheLimiterChipStoresAndSendsEachPress) {
    EditorFixture f;
    EQPreset p = f.store.preset();
    // With no stored value the chip must look switched on, in green with the filled shield.
    p.limiterEnabled.reset();
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    DrawnButton* chip = f.view->processingCard()->limiterChip()->chip();
    EXPECT_EQ(chip->look().symbol, "shield.lefthalf.filled");
    EXPECT_EQ(chip->look().ink, graphite().accentGreen());
    chip->click();
    EXPECT_EQ(f.store.preset().limiterEnabled, false);
    EXPECT_EQ(chip->look().symbol, "shield");
    EXPECT_EQ(chip->look().fill, graphite().controlFill());
    chip->click();
    // The second press stores an explicit true and does not go back to the empty value, although
    // both would look the same on the chip.
    EXPECT_EQ(f.store.preset().limiterEnabled, std::optional<bool>(true));
    EXPECT_EQ(f.count<UICommand::SetLimiterEnabled>(), 2u);
}
