/*
 * Exercises the processing card and its parts: the preamp row, the Bass Magic chip with its
 * popover, the Quick EQ chip, partial repaints and the change between one row and two. State is
 * pushed in with givenCoreChange, input goes in as clicks or hand-made events, and the results are
 * read from the store, from the commands sent and from grabbed pixels. Layout is settled with
 * processEvents before geometry or pixels are read after a resize.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/BassMagicChip.hpp"
#include "TavrixUI/Editor/CardValueRow.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/ScreenPixels.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

TEST(CardValueRow, AtPlus12TheTrackIsOrangeFromTheMarkToTheThumb) {
    EditorFixture f;
    EQPreset p = f.store.preset();
    p.preamp = 12;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    QApplication::processEvents();
    CardValueRow* row = f.view->processingCard()->preampRow();
    StudioPrecisionTrack* track = row->track();
    GrabProbe probe(*f.view);
    // A point at 82 % of the track's width lies between the mark and the thumb at +12 dB, clear of
    // both. It is mapped into the view because the probe holds the view's pixels.
    const QPoint between = track->mapTo(f.view.get(), QPoint(int(track->width() * 0.82), track->height() / 2));
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(between.x(), between.y()), QColor(255, 166, 51), 2))
        << probe.pixel(between.x(), between.y()).name().toStdString();
    EXPECT_EQ(row->readoutText(), "+12.0 dB");
    writeScreenshot("card-preamp", f.view->grab(f.view->processingCard()->geometry().adjusted(-6, -6, 6, 6)).toImage());
}

TEST(CardValueRow, TheReadoutResetsWithTheHapticAndTheAutoButtonAsksTheCore) {
    EditorFixture f;
    CardValueRow* row = f.view->processingCard()->preampRow();
    QWidget* readout = row->readout();
    // The event is built by hand and sent straight to the readout; sendEvent returns only when it
    // has been handled, so the checks can follow directly.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), readout->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(readout, &dbl);
    EXPECT_EQ(f.view->haptics().alignmentCount(), 1u) << "at 0 dB too";
    ASSERT_EQ(f.count<UICommand::ApplyPreset>(), 1u);
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.commands().back().value).undo.is<UndoCommitMode::Discrete>());
    row->autoButton()->click();
    EXPECT_EQ(f.count<UICommand::ApplyAutoPreamp>(), 1u);

    row->track()->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(row->track(), &right);
    // The step of 0.035 × 36 = 1.26 dB starts from 0 dB and lands on 1.3, so the value is rounded
    // to one decimal. Auto only sent its command and left the preamp at 0 for this step.
    EXPECT_DOUBLE_EQ(f.store.preset().preamp, 1.3) << "the track's own step, 0.035 of 36 dB";
    // A key step is sent without an undo commit, whereas the reset above commits a discrete one.
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.commands().back().value).undo.is<UndoCommitMode::None>());
}

TEST(BassMagicChip, TheChipOpensThePopoverWhoseCutoffIsDisabledWhileOff) {
    EditorFixture f;
    EQPreset p = f.store.preset();
    // Above zero but small enough to count as off, so the chip must not compare with exactly zero.
    p.bassMagicAmount = 0.004;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    BassMagicChip* chip = f.view->processingCard()->bassMagicChip();
    EXPECT_FALSE(chip->isActive());
    chip->click();
    EXPECT_TRUE(f.view->localState().showBassMagicPopover());
    BassMagicPopover* popover = chip->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->cutoffTrack()->state().isDisabled);
    EXPECT_EQ(popover->powerButton()->text(), "EQ Off");
    popover->powerButton()->click();
    EXPECT_TRUE(chip->isActive());
    EXPECT_EQ(popover->amountText(), "45%");
    EXPECT_FALSE(popover->cutoffTrack()->state().isDisabled);
    QApplication::processEvents();
    // The header starts with the violet sparkles, then the title.
    QWidget* symbol = popover->headerSymbol();
    EXPECT_LT(symbol->geometry().right(), popover->title()->geometry().left());
    EXPECT_EQ(symbol->size(), QSize(12, 12));
    const QImage header = popover->grab(symbol->geometry()).toImage();
    const QColor violet = toQColor(ThemePalette{ColorScheme::dark, AppThemeMode::graphite, false}.accentViolet());
    int violetPixels = 0;
    for (int y = 0; y < header.height(); ++y)
        for (int x = 0; x < header.width(); ++x) violetPixels += GrabProbe::isNear(header.pixelColor(x, y), violet, 40);
    EXPECT_GT(violetPixels, 6) << "the symbol is drawn in violet";
    // The popover's position is in screen coordinates and a grab of the view does not contain it,
    // so the picture is put together from two grabs placed by one common origin.
    const QRect pop(f.view->mapFromGlobal(popover->pos()), popover->size());
    QImage image(pop.united(f.view->processingCard()->geometry()).size() + QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 11, 14));
    QPainter painter(&image);
    // The image is 16 larger than the joined rectangle and the origin lies 8 up and left of it,
    // which leaves a margin of 8 on every side.
    const QPoint origin = pop.united(f.view->processingCard()->geometry()).topLeft() - QPoint(8, 8);
    painter.drawImage(f.view->processingCard()->geometry().topLeft() - origin, f.view->grab(f.view->processingCard()->geometry()).toImage());
    painter.drawImage(pop.topLeft() - origin, popover->grab().toImage());
    // Painting has to end before the image is handed on, as the painter is still active on it
    // until then.
    painter.end();
    writeScreenshot("bass-popover", image);
    popover->hide();
    EXPECT_FALSE(f.view->localState().showBassMagicPopover()) << "closing writes the flag back";
}

TEST(ProcessingCard, TheQuickEQChipListsTheOffsetsAndResetsThemOnce) {
    EditorFixture f;
    ProcessingCard* card = f.view->processingCard();
    // 0.04 and -0.05 count as zero while 0.06 below does not, so the limit lies between 0.05 and
    // 0.06 in size. The text rounds to whole numbers, which is why a visible chip can read
    // +0/+0/+0.
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{0.04, -0.05, 0}; });
    EXPECT_TRUE(card->quickEQChip()->isHidden());
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{0.06, 0, 0}; });
    EXPECT_FALSE(card->quickEQChip()->isHidden());
    EXPECT_EQ(static_cast<QAbstractButton*>(card->quickEQChip())->text(), "Quick EQ +0/+0/+0");
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{3, 0, -2.4}; });
    EXPECT_EQ(static_cast<QAbstractButton*>(card->quickEQChip())->text(), "Quick EQ +3/+0/-2");
    // The first click zeroes the offsets in the store at once, without waiting for the core, so
    // the second has nothing left to reset.
    static_cast<QAbstractButton*>(card->quickEQChip())->click();
    static_cast<QAbstractButton*>(card->quickEQChip())->click();
    EXPECT_EQ(f.count<UICommand::ResetAllQuickEQ>(), 1u) << "the second press finds the offsets at zero";
    EXPECT_EQ(f.store.quickEQOffset(), QuickEQOffset::zero());
}

TEST(ProcessingCard, ARepaintOfAnyPartLeavesThePixelsOfAWholeRepaint) {
    for (const AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        EditorFixture f(mode);
        ProcessingCard* card = f.view->processingCard();
        const QRect meter = card->meter()->geometry();
        const QRect all = card->rect();
        struct Case {
            const char* name;
            QRegion region;
        };
        // The regions cover the meter, two separate spans in one update, a corner and two borders.
        // Most are small fixed areas; those at the right and bottom are measured from the card's
        // own size.
        const std::vector<Case> cases = {
            {"the meter's bars", QRegion(meter.adjusted(0, 2, -meter.width() / 2, -2))},
            {"two spans inside", QRegion(20, 6, 30, 8) | QRect(all.width() - 60, all.height() - 14, 30, 8)},
            {"across a round corner", QRegion(4, 4, 30, 30)},
            {"over the left border", QRegion(0, 20, 8, 10)},
            {"along the bottom border", QRegion(40, all.height() - 3, 60, 3)},
        };
        card->update();
        const QImage whole = screenPixels(*card);
        // Guards the corner case: if the corner looked like the top edge, a partial repaint that
        // forgot the rounding would go unnoticed.
        EXPECT_NE(whole.pixelColor(0, 0), whole.pixelColor(all.width() / 2, 3)) << "a whole repaint rounds the corners";
        for (const Case& c : cases) {
            card->update(c.region);
            // Nothing on the card changed between the updates, so any difference from the whole
            // picture comes from the partial repaint alone.
            EXPECT_EQ(screenPixels(*card), whole) << c.name << (mode == AppThemeMode::dark ? ", dark" : ", light");
        }
    }
}

TEST(ProcessingCard, TheControlsTakeOneRowWhenTheWideRowFitsAndTwoOtherwise) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    // Offsets away from zero make the Quick EQ chip visible, so the wide row is measured with it
    // in place.
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{3, 0, -2}; });
    QApplication::processEvents();
    ProcessingCard* card = f.view->processingCard();
    EXPECT_TRUE(card->isWideLayout());
    writeScreenshot("card-wide", f.view->grab(card->geometry().adjusted(-6, -6, 6, 6)).toImage());
    const int wide = card->wideLayoutWidth();
    // The view's width around the card's controls.
    const int chrome = f.view->width() - card->bassMagicChip()->parentWidget()->width();
    f.view->resize(wide + chrome, 660);
    QApplication::processEvents();
    EXPECT_TRUE(card->isWideLayout()) << "exactly the wide row's width";
    const int rowTop = card->preampRow()->geometry().top();
    f.view->resize(wide + chrome - 1, 660);
    QApplication::processEvents();
    EXPECT_FALSE(card->isWideLayout()) << "one point short";
    // The margin of 10 tells a real second row from a small vertical offset within the first.
    EXPECT_GT(card->bassMagicChip()->geometry().top(), rowTop + 10) << "the processing controls move to the second row";
    writeScreenshot("card-compact", *card);
}
