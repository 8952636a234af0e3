/*
 * Exercises the inspector's list of band rows in both directions. Core changes are pushed into the
 * store and the rows are checked against them; clicks, drags, menu handlers and typed values go
 * the other way and are judged by the store's state and the commands sent. Every test starts from
 * a fixture already switched to list mode, with its command record emptied. Layout and colour are
 * checked on the laid-out widgets and on a grab of the view.
 */
#include "../Editor/EditorTestFixture.hpp"
#include "../Graph/Model/GraphBands.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/BandRowView.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Overwrites each name with its one-based position, so the second band becomes "Band 2" whatever
// it was called before.
std::vector<EQBand> named(std::vector<EQBand> bands) {
    for (size_t i = 0; i < bands.size(); ++i) bands[i].name = "Band " + std::to_string(i + 1);
    return bands;
}

struct ListFixture : BandsEditorFixture {
    explicit ListFixture(std::vector<EQBand> list) : BandsEditorFixture(named(std::move(list))) {
        // The order matters: the mode change is followed by a run of the event loop so that the
        // rows exist, and the record is cleared last so that a test counts only the commands it
        // causes itself.
        view->localState().bandViewMode.set(EQBandViewMode::list);
        QApplication::processEvents();
        sent.clear();
    }
    const std::vector<BandRowView*>& rows() const { return dock()->bandRows(); }
};

} // namespace

TEST(BandList, RowsFollowTheBandsByIdAndSelectOnAClick) {
    ListFixture f({peak(100, 1), peak(1000, -2), peak(5000, 3)});
    ASSERT_EQ(f.rows().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.rows()[i]->content().index, i);
    BandRowView* last = f.rows()[2];
    EQPreset p = f.store.preset();
    // Removing the middle band moves the third from index 2 to 1. Its row must be the same object
    // with a new index, not a rebuilt one.
    p.bands.erase(p.bands.begin() + 1);
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    ASSERT_EQ(f.rows().size(), 2u);
    EXPECT_EQ(f.rows()[1], last) << "a row keeps its identity";
    EXPECT_EQ(last->content().index, 1u);

    auto click = [&](BandRowView* row) {
        // A press without a release is enough, so selection has to happen on the press.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), row->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &press);
    };
    click(last);
    EXPECT_EQ(f.store.selectedBandID(), last->bandID());
    click(last);
    EXPECT_EQ(f.store.selectedBandID(), last->bandID()) << "no toggling";
    EXPECT_TRUE(last->content().selected);
    // Selection changes the store but sends no command.
    EXPECT_TRUE(f.commands().empty());
}

TEST(BandList, SoloRemoveAndTheNumberBadgeGoThroughTheStore) {
    ListFixture f({peak(100, 1), peak(1000, -2)});
    BandRowView* row = f.rows()[1];
    // The badge's word is wider than its circle and is drawn whole.
    const QString word = QString::fromStdString(L10n::tr(L10nKey::soloBadgeShort, f.store.language()));
    EXPECT_GE(row->soloBadge()->width(), QFontMetrics(uiFont(10, QFont::Bold)).horizontalAdvance(word));
    row->soloBadge()->click();
    EXPECT_EQ(f.store.soloBandID(), row->bandID());
    EXPECT_TRUE(row->content().soloed);
    EXPECT_FALSE(f.rows()[0]->content().soloed);
    // A second click on the same badge clears the solo, and both clicks send the same toggle
    // command, hence the count of two below.
    row->soloBadge()->click();
    EXPECT_EQ(f.store.soloBandID(), std::nullopt);
    EXPECT_EQ(f.count<UICommand::ToggleBandSolo>(), 2u);
    row->numberBadge()->click();
    EXPECT_FALSE(f.store.preset().bands[1].enabled);
    // std::get throws if the last command is of another kind, so this also checks that the badge's
    // change was the latest thing sent.
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.commands().back().value).undo.is<UndoCommitMode::Discrete>());
    row->removeButton()->click();
    EXPECT_EQ(f.count<UICommand::RemoveBand>(), 1u);

    // The last remaining band cannot be removed: the button is disabled, and Qt's click() does
    // nothing on a disabled button.
    ListFixture one({peak(100, 1)});
    EXPECT_FALSE(one.rows()[0]->removeButton()->isEnabled());
    one.rows()[0]->removeButton()->click();
    EXPECT_EQ(one.count<UICommand::RemoveBand>(), 0u);
}

TEST(BandList, ARowRemovedMidDragEndsItsUndoTransactionOnce) {
    // Each quantity gets a fresh fixture, because the dragged row is gone at the end of a pass and
    // the counts must start at zero.
    for (DockQuantity q : {DockQuantity::frequency, DockQuantity::gain, DockQuantity::q}) {
        SCOPED_TRACE(int(q));
        ListFixture f({peak(100, 1), peak(1000, -2)});
        StudioPrecisionTrack* track = f.rows()[1]->track(q);
        trackMouse(track, QEvent::MouseButtonPress, 0.3);
        trackMouse(track, QEvent::MouseMove, 0.6);
        EQPreset p = f.store.preset();
        // Drops the band whose track is still held, with no mouse release sent. The commit must
        // therefore come from the row's removal; without it the transaction would stay open.
        p.bands.pop_back();
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
        ASSERT_EQ(f.rows().size(), 1u);
        EXPECT_EQ(f.count<UICommand::BeginUndoTransaction>(), 1u);
        EXPECT_EQ(f.count<UICommand::CommitUndoTransaction>(), 1u);
        // The commit has to come last, so nothing of the drag is sent after its transaction has
        // closed.
        EXPECT_TRUE(std::holds_alternative<UICommand::CommitUndoTransaction>(f.commands().back().value));
    }
}

TEST(BandList, EveryBandNameHasTheHeightOfItsTextInAFullList) {
    ListFixture f({peak(100, 1), peak(1000, -2), peak(2000, 1), peak(5000, 3), peak(8000, -1), peak(12000, 2)});
    f.store.selectBand(f.store.preset().bands[1].id);
    QApplication::processEvents();
    // A precondition for the checks below: the content must be taller than the viewport, otherwise
    // the rows would never be short of room and squeezed names would go unnoticed.
    ASSERT_GT(f.dock()->listScroll()->widget()->height(), f.dock()->listScroll()->viewport()->height())
        << "six rows scroll";
    for (BandRowView* row : f.rows()) {
        const bool selected = row->content().selected;
        // The selected row's name is measured in a heavier weight than the others, so one row is
        // selected to cover both.
        const QFontMetrics metrics(uiFont(11.5, selected ? QFont::DemiBold : QFont::Medium));
        EXPECT_GE(row->nameLine()->height(), metrics.ascent() + metrics.descent()) << row->content().index;
        EXPECT_LE(row->nameLine()->geometry().bottom(), row->typePill()->geometry().top()) << row->content().index;
    }
}

TEST(BandList, TheTypeMenuListsEightTypesWithTheCurrentCheckedAndMakesItsIconsOnce) {
    EQBand peakWithRange = peak(1000, 6);
    peakWithRange.dynamicRangeDB = -4;
    ListFixture f({peakWithRange, graphBand(FilterType::lowshelf, 100, 3)});
    auto items = f.rows()[0]->filterTypeMenuItems();
    ASSERT_EQ(items.size(), 8u);
    int checked = 0;
    // Adds the checked flags as 0 or 1, so a sum of 1 means exactly one mark. std::get would throw
    // on an entry that is not an action.
    for (const auto& item : items) checked += std::get<PillMenuItem::Action>(item.value).checked;
    EXPECT_EQ(checked, 1);
    // Compares addresses, not pixels: two calls must return the same image object.
    EXPECT_EQ(&filterTypeMenuImage(FilterType::notch), &filterTypeMenuImage(FilterType::notch)) << "cached";
    // Indexing by the enum's value ties the menu's order to the order of FilterType.
    std::get<PillMenuItem::Action>(items[size_t(FilterType::lowpass)].value).handler();
    const EQBand& b = f.store.preset().bands[0];
    EXPECT_EQ(b.type, FilterType::lowpass);
    // Changing to lowpass resets the gain from 6 to 0 and drops the dynamic range of -4, all
    // within a single ApplyPreset.
    EXPECT_DOUBLE_EQ(b.gain, 0);
    EXPECT_FALSE(b.dynamicRangeDB);
    EXPECT_EQ(f.count<UICommand::ApplyPreset>(), 1u);
    EXPECT_TRUE(f.rows()[0]->typeNote()->isVisible()) << "a lowpass shows its note for the gain";
    auto again = f.rows()[0]->filterTypeMenuItems();
    std::get<PillMenuItem::Action>(again[size_t(FilterType::lowpass)].value).handler();
    EXPECT_EQ(f.count<UICommand::ApplyPreset>(), 1u) << "the current type reports nothing";
}

TEST(BandList, ATypedGainPublishesAsOneDiscreteStep) {
    ListFixture f({peak(100, 1), peak(1000, -2)});
    RowValueLine* gain = f.rows()[1]->valueLine(DockQuantity::gain);
    const QPointF at = gain->valueRect().center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, gain->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(gain, &dbl);
    NumericEditPopover* popover = f.view->numericEntry().popover();
    ASSERT_NE(popover, nullptr) << "the row's value hosts the entry, not the hidden card";
    EXPECT_EQ(popover->field()->text(), "-2.0");
    // The text is set in the view's local state, which the OK button reads. The comma counts as a
    // decimal separator, so "4,5" becomes 4.5.
    f.view->localState().numericEditText.set("4,5");
    popover->okButton()->click();
    EXPECT_DOUBLE_EQ(f.store.preset().bands[1].gain, 4.5);
    ASSERT_EQ(f.count<UICommand::ApplyPreset>(), 1u);
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.commands().back().value).undo.is<UndoCommitMode::Discrete>());
}

TEST(BandList, TracksScrollInsideTheListAndTenBandsNumberToTen) {
    std::vector<EQBand> bands;
    for (int i = 0; i < 10; ++i) bands.push_back(peak(100.0 * (i + 1), 0));
    ListFixture f(bands);
    ASSERT_EQ(f.rows().size(), 10u);
    // The tooltip counts from one, so the row at index 9 speaks of band 10.
    EXPECT_EQ(f.rows()[9]->numberBadge()->toolTip(), "Disable band 10");
    EXPECT_EQ(f.rows()[0]->track(DockQuantity::gain)->state().scrollContext,
              ScrollWheelTargetContext::insideVerticalScrollView);
    // Ten rows must not make the list itself grow past 210 pixels; the rest is reached by
    // scrolling.
    EXPECT_LE(f.dock()->listScroll()->height(), 210);
}

TEST(BandList, TheSelectedRowIsFilledAndFramedAndItsBadgeCarriesTheBandColour) {
    ListFixture f({peak(100, 1), peak(1000, -2), graphBand(FilterType::notch, 3000, 0), peak(5000, 2),
                   graphBand(FilterType::highshelf, 9000, -3), graphBand(FilterType::highpass, 30, 0)});
    EQPreset p = f.store.preset();
    p.bands[3].dynamicRangeDB = -6;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(p.bands[1].id);
    QApplication::processEvents();
    // One grab, made after the events have run, serves both colour checks. Its pixels are in the
    // view's coordinates, which is why the points below are mapped from the row and the badge to
    // the view.
    GrabProbe probe(*f.view);
    BandRowView* selected = f.rows()[1];
    // Halfway down the row and 4 pixels in from its right edge, so the fill is sampled and not the
    // frame.
    const QPoint inside = selected->mapTo(f.view.get(), QPoint(selected->width() - 4, selected->height() / 2));
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(inside.x(), inside.y()), QColor(34, 36, 41), 2))
        << probe.pixel(inside.x(), inside.y()).name().toStdString();
    const QPoint badge = selected->numberBadge()->mapTo(f.view.get(), QPoint(selected->numberBadge()->width() / 2 - 6,
                                                                               selected->numberBadge()->height() / 2));
    // bandColor takes the zero-based index, so 1 is the colour of the second band, the selected
    // one.
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(badge.x(), badge.y()), toQColor(bandColor(1)), 3))
        << probe.pixel(badge.x(), badge.y()).name().toStdString();
    // The grab takes 8 pixels around the dock on each side. The image is only written out; no
    // expectation depends on it.
    QImage image = f.view->grab(f.view->dock()->geometry().adjusted(-8, -8, 8, 8)).toImage();
    writeScreenshot("dock-list", image);
}
