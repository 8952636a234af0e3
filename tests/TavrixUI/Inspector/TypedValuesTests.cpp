/*
 * Tests typing a value over a readout in the dock's band card, and the block with the band's
 * dynamics beside it. A double click makes the store name an active numeric edit and a popover
 * opens for it; Return or OK writes the preset, Escape or another readout drops the entry. The
 * checks read the popover, the store and the commands sent, which have to agree. The pixel and
 * screenshot tests at the end cover theme colours and the live gain pill.
 */
#include "../Editor/EditorTestFixture.hpp"
#include "../Graph/Model/GraphBands.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Inspector/BandValueBlock.hpp"
#include "TavrixUI/Inspector/DynamicEQBlock.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};

// Asks the view for card and popover on each call rather than keeping pointers, because the
// popover comes and goes during a test; popover() is null while nothing is being typed.
struct TypedFixture : BandsEditorFixture {
    using BandsEditorFixture::BandsEditorFixture;
    SelectedBandCard* card() const { return view->dock()->card(); }
    void doubleClick(QWidget* w, QPointF at) {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    // Aims at the middle of the drawn value, since the header is wider than its text.
    void doubleClickReadout(BandValueHeader* header) { doubleClick(header, header->valueRect().center()); }
    NumericEditPopover* popover() const { return view->numericEntry().popover(); }
};

} // namespace

TEST(TypedValues, ADoubleClickOnAReadoutOpensTheEntryAndReturnCommitsOneDiscreteStep) {
    // The field opens with the rounded text a person sees: 0.707 becomes "0.71".
    TypedFixture f({peak(1000, 3, 0.707), peak(4000, -2)});
    f.doubleClickReadout(f.card()->qBlock()->header());
    ASSERT_NE(f.popover(), nullptr);
    EXPECT_EQ(f.popover()->field()->text(), "0.71");
    EXPECT_EQ(f.popover()->titleLabel()->text(), "Q Factor");
    f.popover()->field()->setText("1,5");
    // QLineEdit's setText() does not emit textEdited, so the signal a keystroke would cause is
    // sent by hand. The comma has to be read as a decimal point, giving 1.5.
    emit f.popover()->field()->textEdited("1,5");
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(f.popover()->field(), &ret);
    EXPECT_DOUBLE_EQ(f.store.preset().bands[0].q, 1.5);
    EXPECT_EQ(f.popover(), nullptr);
    EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt);
    // One preset command marked Discrete makes the entry a single undo step.
    ASSERT_EQ(f.count<UICommand::ApplyPreset>(), 1u);
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.commands()[0].value).undo.is<UndoCommitMode::Discrete>());
}

TEST(TypedValues, OpeningAnotherValueClosesTheFirstUncommittedAndEscapeWritesNothing) {
    TypedFixture f({peak(1234, 3, 2.5), peak(4000, -2)});
    f.doubleClickReadout(f.card()->frequencyBlock()->header());
    ASSERT_NE(f.popover(), nullptr);
    EXPECT_EQ(f.popover()->field()->text(), "1234");
    // One entry is open at a time. The frequency's goes away as if cancelled, and the store's
    // active edit now names Q.
    f.doubleClickReadout(f.card()->qBlock()->header());
    ASSERT_NE(f.popover(), nullptr);
    EXPECT_EQ(f.popover()->field()->text(), "2.50");
    EXPECT_EQ(f.store.activeNumericEdit()->field, NumericFieldKind::q);
    EXPECT_TRUE(f.commands().empty()) << "the replaced entry commits nothing";

    // Escape is sent to the popover itself, so closing does not depend on the text field having
    // the key first.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(f.popover(), &escape);
    EXPECT_EQ(f.popover(), nullptr);
    EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt);
    EXPECT_TRUE(f.commands().empty());

    f.doubleClickReadout(f.card()->gainBlock()->header());
    ASSERT_NE(f.popover(), nullptr);
    // Confirming without an edit still sends a preset command, with the gain unchanged at 3.
    f.popover()->okButton()->click();
    EXPECT_DOUBLE_EQ(f.store.preset().bands[0].gain, 3) << "OK on the unchanged text writes the shown value";
    EXPECT_EQ(f.count<UICommand::ApplyPreset>(), 1u);
}

TEST(TypedValues, GainReadoutsRoundTheTextButNotTheColourAndANotchCannotBeTyped) {
    // -0.04 rounds to zero and must not read "-0.0"; it also stays white like a true zero. -0.05
    // rounds to -0.1 and turns blue.
    TypedFixture f({peak(1000, -0.04), peak(2000, -0.05), graphBand(FilterType::notch, 3000, 0)});
    BandValueHeader* gain = f.card()->gainBlock()->header();
    EXPECT_EQ(gain->readoutText(), "+0.0 dB");
    EXPECT_EQ(gain->readoutColor(), PaletteColor::white());
    f.store.selectBand(f.store.preset().bands[1].id);
    EXPECT_EQ(gain->readoutText(), "-0.1 dB");
    EXPECT_EQ(gain->readoutColor(), graphite.accentBlue());
    f.store.selectBand(f.store.preset().bands[2].id);
    EXPECT_EQ(gain->readoutText(), "Notch");
    // A notch shows its name where a gain would stand, so there is no number to type and no edit
    // may begin.
    f.doubleClickReadout(gain);
    EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt);
    EXPECT_EQ(f.card()->frequencyBlock()->header()->readoutText(), "3 kHz");
}

TEST(TypedValues, TheDynamicBlockShowsItsThreeStatesAndItsSwitchWritesThroughTheStore) {
    // Three cases for one block: a band whose dynamics are on, a shelf that could have them but
    // has a range of 0, and a highpass that cannot have them. Opacity falls from 1 to 0.65 to 0.35
    // in that order.
    EQBand dyn = peak(1000, 3);
    dyn.dynamicRangeDB = -6;
    EQBand shelf = graphBand(FilterType::lowshelf, 100, 2);
    EQBand highpass = graphBand(FilterType::highpass, 40, 0);
    TypedFixture f({dyn, shelf, highpass});
    DynamicEQBlock* block = f.card()->dynamicBlock();
    EXPECT_DOUBLE_EQ(block->bodyOpacity(), 1);
    EXPECT_TRUE(block->livePill()->isVisible());
    EXPECT_FALSE(block->thresholdTrack()->state().isDisabled);
    EXPECT_EQ(block->rangeCaption()->valueText(), "-6.0");

    f.store.selectBand(shelf.id);
    EXPECT_DOUBLE_EQ(block->bodyOpacity(), 0.65);
    EXPECT_EQ(block->rangeCaption()->valueText(), "0.0");
    EXPECT_EQ(block->rangeCaption()->valueColor(), graphite.faintInk());
    EXPECT_TRUE(block->thresholdTrack()->state().isDisabled);
    EXPECT_FALSE(block->livePill()->isVisible());
    // Aimed 3 pixels in from the caption's right end.
    f.doubleClick(block->thresholdCaption(), {double(block->thresholdCaption()->width() - 3), 5});
    EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt) << "the threshold of an inactive band is not typed";
    // Switching on from a range of 0 cannot leave 0 in place, as that is the off state; the range
    // becomes -4 with the threshold at -24.
    block->toggle()->click();
    EXPECT_EQ(f.store.preset().bands[1].dynamicRangeDB, -4);
    EXPECT_EQ(f.store.preset().bands[1].dynamicThresholdDB, -24);

    f.store.selectBand(highpass.id);
    EXPECT_DOUBLE_EQ(block->bodyOpacity(), 0.35);
    EXPECT_FALSE(block->toggle()->isEnabled());
    EXPECT_TRUE(block->rangeTrack()->state().isDisabled);
    // QAbstractButton ignores click() while disabled. Comparing the count of commands shows that
    // nothing was sent on another path either.
    const size_t sent = f.commands().size();
    block->toggle()->click();
    EXPECT_EQ(f.commands().size(), sent);
}

TEST(TypedValues, TheActiveDynamicCardIsCyanAndABoostPillSitsOnTheWarningFill) {
    EQBand dyn = peak(1000, 3);
    dyn.dynamicRangeDB = 6;
    TypedFixture f({dyn});
    // Starts from the latest frame, so that the fields not set here keep their values. The index
    // is the band's place in the preset.
    LiveTelemetryFrame frame = f.store.telemetry().latestFrame();
    frame.dynamicBandDeltasDB[0] = 2.4f;
    f.store.telemetry().commit(frame, true);
    DynamicEQBlock* block = f.card()->dynamicBlock();
    EXPECT_EQ(block->livePill()->pill().text, "+2.4 dB");
    EXPECT_EQ(block->livePill()->pill().state, LiveGainPill::State::boost);
    // Lets pending layout and paint events run before pixels are read.
    QApplication::processEvents();
    GrabProbe probe(*f.view);
    EXPECT_EQ(block->livePill()->width(), 44);
    // A spot 4 pixels from the block's lower left corner, meant to show the card's fill and none
    // of its contents.
    const QPoint inCard = block->mapTo(f.view.get(), QPoint(4, block->height() - 4));
    const QColor card = probe.pixel(inCard.x(), inCard.y());
    EXPECT_GT(card.blue(), card.red() + 2) << "cyan-tinted: " << card.name().toStdString();
    const QPoint inPill = block->livePill()->mapTo(f.view.get(), QPoint(3, block->livePill()->height() / 2));
    // The tolerance of 14 leaves room for what shines through the pill, as the colour is compared
    // at full opacity.
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(inPill.x(), inPill.y()), toQColor(graphite.warningFill().withAlpha(1)), 14))
        << probe.pixel(inPill.x(), inPill.y()).name().toStdString();
}

TEST(TypedValues, ScreenshotOfTheDynamicBlockWithTheEntryOpen) {
    EQBand dyn = peak(2500, 4, 1.4);
    dyn.dynamicRangeDB = -6;
    dyn.dynamicThresholdDB = -30;
    TypedFixture f({graphBand(FilterType::lowshelf, 90, 3), dyn, graphBand(FilterType::highshelf, 9000, -2)});
    f.store.selectBand(dyn.id);
    LiveTelemetryFrame frame = f.store.telemetry().latestFrame();
    // Index 1 because the peaking band stands second in the list above.
    frame.dynamicBandDeltasDB[1] = -3.2f;
    f.store.telemetry().commit(frame, true);
    QApplication::processEvents();
    f.doubleClickReadout(f.card()->gainBlock()->header());
    ASSERT_NE(f.popover(), nullptr);
    QApplication::processEvents();
    const QRect dock = f.view->dock()->geometry().adjusted(-8, -8, 8, 8);
    // The popover is a window of its own, so a grab of the view leaves it out. Its position is
    // global and is mapped into the view, so both can share one picture.
    const QRect pop(f.view->mapFromGlobal(f.popover()->pos()), f.popover()->size());
    const QRect shown = dock.united(pop);
    QImage image(shown.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(toQColor(graphite.windowFill()));
    QPainter p(&image);
    // Subtracting the corner of the united rectangle keeps both parts in place even if the popover
    // reaches left of or above the dock.
    p.drawImage(dock.topLeft() - shown.topLeft(), f.view->grab(dock).toImage());
    p.drawImage(pop.topLeft() - shown.topLeft(), f.popover()->grab().toImage());
    // Ends painting before the image is written.
    p.end();
    writeScreenshot("dock-dynamic", image);
}

TEST(TypedValues, TheEntrysFieldAndButtonWearTheThemeInDarkGraphiteAndLight) {
    ScopedApplicationStyle style;
    for (const AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::graphite, AppThemeMode::light}) {
        style.setTheme(theme);
        // Built after the theme is set, so the popover is created under the style being checked.
        TypedFixture f({peak(1000, 3, 0.707)}, theme);
        f.doubleClickReadout(f.card()->qBlock()->header());
        ASSERT_NE(f.popover(), nullptr);
        QApplication::processEvents();
        writeScreenshot("numeric-entry-" + themeName(theme), *f.popover());
        QPushButton* ok = f.popover()->okButton();
        // Near the left edge, clear of the button's label.
        const QColor face = GrabProbe(*ok).pixel(4, ok->height() / 2);
        QLineEdit* entry = f.popover()->field();
        // Right of the text, inside the focus ring.
        const QColor field = GrabProbe(*entry).pixel(entry->width() - 8, entry->height() / 2);
        // Lightness is checked against wide bounds, so small shifts in the palette pass while a
        // light button left on a dark theme fails.
        if (theme == AppThemeMode::light) {
            EXPECT_GT(face.lightnessF(), 0.7) << themeName(theme);
        } else {
            EXPECT_LT(face.lightnessF(), 0.5)
                << themeName(theme) << ": a button on the dark surfaces is dark";
            EXPECT_LT(field.lightnessF(), 0.5) << themeName(theme);
        }
    }
}
