#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Inspector/DockHeaderBar.hpp"

#include <QApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
    QApplication::sendEvent(target, &event);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
    QApplication::sendEvent(target, &release);
}

} // namespace

TEST(EditorKeyboard, TabWalksTheHeaderFromLeftToRight) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    QApplication::processEvents();
    EditorHeaderBar* header = f.view->header();
    std::vector<QWidget*> stops;
    for (QWidget* w : header->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) stops.push_back(w);
    ASSERT_GE(stops.size(), 6u);
    // From the leftmost stop, the focus chain meets every stop once, in order of its place.
    QWidget* first = *std::min_element(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
        return a->mapTo(header, QPoint(0, 0)).x() < b->mapTo(header, QPoint(0, 0)).x();
    });
    std::vector<QWidget*> walked;
    for (QWidget* w = first; walked.size() < stops.size(); w = w->nextInFocusChain())
        if (std::find(stops.begin(), stops.end(), w) != stops.end()) walked.push_back(w);
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_LT(walked[i - 1]->mapTo(header, QPoint(0, 0)).x(), walked[i]->mapTo(header, QPoint(0, 0)).x())
            << walked[i - 1]->metaObject()->className() << " before " << walked[i]->metaObject()->className()
            << " (" << walked[i]->accessibleName().toStdString() << ")";
}

TEST(EditorKeyboard, ReturnPressesAFocusedAddBandAsSpaceDoes) {
    EditorFixture f;
    QAbstractButton* add = f.view->dock()->headerBar()->addButton();
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        f.sent.clear();
        add->setFocus(Qt::TabFocusReason);
        press(add, key);
        EXPECT_EQ(f.sentOf<UICommand::AddBand>().size(), 1u) << key;
    }
}

// The person tabbed to a handle, then added a band with the mouse: the new band is selected.
TEST(EditorKeyboard, AfterAddBandSelectsAnotherBandOnlyTheSelectedHandleHoldsTheFocus) {
    EditorFixture f;
    QApplication::setActiveWindow(f.view.get());
    const std::vector<EQBand> bands = f.store.preset().bands;
    ASSERT_GE(bands.size(), 2u);
    BandHandle* first = f.view->graph()->handle(bands[0].id);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);
    ASSERT_EQ(f.store.selectedBandID(), bands[0].id);

    // The core's answer to Add Band: a new band, selected.
    EQPreset withNew = f.store.preset();
    EQBand added = bands[1];
    added.id = UUID::random();
    added.freq = 1000;
    withNew.bands.push_back(added);
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        s.preset = withNew;
        s.selectedBandID = added.id;
    });
    QApplication::processEvents();
    ASSERT_EQ(f.store.selectedBandID(), added.id);
    EXPECT_FALSE(first->hasFocus()) << "the handle that is not selected shows no focus ring";
    BandHandle* selected = f.view->graph()->handle(added.id);
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->hasFocus()) << "the keyboard goes on from the selected band";
}
