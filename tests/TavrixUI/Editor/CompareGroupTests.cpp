/*
 * Tests the header's compare controls: the button that bypasses the EQ while held, undo, the two
 * slots and the copy button. Mouse events go directly to the hold button and the other buttons are
 * clicked; the outcome is read from the store's bypass flag and from the number of commands sent.
 * Each way of ending a hold needs a fresh press first, since the one before has already released
 * it.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Editor/CompareGroup.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

void mouse(QWidget* w, QEvent::Type type, QPointF at) {
    // A release reports no button as still held, as Qt does. The event skips hit testing, so a
    // move to x = 500 reaches the button although it lies outside, like a drag that began on it.
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(CompareGroup, HoldingBypassesMomentarilyAndEveryEndReleases) {
    EditorFixture f;
    HoldToCompareButton* hold = f.view->compareGroup()->holdButton();
    mouse(hold, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(f.store.isMomentaryBypassed());
    EXPECT_TRUE(hold->showingActive());
    mouse(hold, QEvent::MouseMove, {500, 5});
    EXPECT_TRUE(f.store.isMomentaryBypassed()) << "leaving the button keeps the bypass";
    mouse(hold, QEvent::MouseButtonRelease, {500, 5});
    EXPECT_FALSE(f.store.isMomentaryBypassed());
    // One command for the press and one for the release; the move in between sends none.
    EXPECT_EQ(f.count<UICommand::SetMomentaryBypass>(), 2u);
    EXPECT_EQ(f.view->haptics().alignmentCount(), 1u);

    mouse(hold, QEvent::MouseButtonPress, {5, 5});
    hold->applicationDeactivated();
    EXPECT_FALSE(f.store.isMomentaryBypassed()) << "another application took the focus";
    mouse(hold, QEvent::MouseButtonPress, {5, 5});
    f.store.setEnabled(false);
    EXPECT_FALSE(f.store.isMomentaryBypassed()) << "switching the EQ off releases at once";
    // The attribute is checked rather than a press, because an event sent directly would reach the
    // button anyway.
    EXPECT_TRUE(hold->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a disabled button takes no input";
    // The EQ has to be on again before the next press can start a hold.
    f.store.setEnabled(true);
    mouse(hold, QEvent::MouseButtonPress, {5, 5});
    hold->hide();
    EXPECT_FALSE(f.store.isMomentaryBypassed()) << "hidden while held";
}

TEST(CompareGroup, UndoFollowsTheCoreAndTheSlotsSwitchThroughTheStore) {
    EditorFixture f;
    CompareGroup* group = f.view->compareGroup();
    EXPECT_FALSE(group->undoButton()->isEnabled());
    // click() on a disabled button does nothing in Qt, so no command may be counted yet.
    group->undoButton()->click();
    EXPECT_EQ(f.count<UICommand::Undo>(), 0u);
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.canUndo = true; });
    group->undoButton()->click();
    EXPECT_EQ(f.count<UICommand::Undo>(), 1u);
    // Slot a sends no switch, while slot b sends one: pressing the slot already in use must not
    // reach the core.
    group->slotButton(ABSlot::a)->click();
    EXPECT_EQ(f.count<UICommand::SwitchABSlot>(), 0u);
    group->slotButton(ABSlot::b)->click();
    EXPECT_EQ(f.count<UICommand::SwitchABSlot>(), 1u);
    group->copyButton()->click();
    EXPECT_EQ(f.count<UICommand::CopySlotAToBOrBack>(), 1u);
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
    // A lasting bypass is not a hold, so the button must not look pressed.
    EXPECT_FALSE(group->holdButton()->showingActive());
    EXPECT_TRUE(group->slotButton(ABSlot::b)->isEnabled()) << "the rest stays enabled";
    EXPECT_LE(group->geometry().right(), f.view->header()->powerButton()->geometry().left());
    writeScreenshot("editor-header-compare", f.view->grab(f.view->header()->geometry().adjusted(-6, -6, 6, 6)).toImage());
}
