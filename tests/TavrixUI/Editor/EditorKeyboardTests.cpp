/*
 * Keyboard use is tested at three levels: the order of Qt's focus chain in the header, the effect
 * of key events sent to one control, and full walks with Tab through the editor. The walks collect
 * accessible names and compare them with a written reading order turned to begin at the starting
 * control. Core changes between the walks edit, add and remove a band, because the dock then makes
 * its controls again and the order has to survive that. Tests that read the focus widget activate
 * the window first, since Qt reports a focus widget only for an active window.
 */
#include "EditorTestFixture.hpp"

#include "Model/FakeStreamingOutput.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Inspector/DockHeaderBar.hpp"

#include <QAccessible>
#include <QApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Sends the press and the release, because a Qt button clicks on Space only when the key comes up.
// The events go straight to the target and are handled before sendEvent returns, so they can live
// on the stack and the caller can check the result at once.
void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
    QApplication::sendEvent(target, &event);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
    QApplication::sendEvent(target, &release);
}

/// The core's answer to Add Band: a band like `like` at `freq`, selected.
EQBand coreAddsSelectedBand(EQStore& store, EQBand like, double freq) {
    // Works on a copy of the preset and gives the band a new id, so that it differs from the band
    // it was modelled on. It is added at the end and so takes the highest band number.
    EQPreset withNew = store.preset();
    like.id = UUID::random();
    like.freq = freq;
    withNew.bands.push_back(like);
    // The preset and the selection travel in one snapshot; sent apart, the selection could name a
    // band the view does not have yet.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = withNew;
        s.selectedBandID = like.id;
    });
    QApplication::processEvents();
    return like;
}

} // namespace

TEST(EditorKeyboard, TabWalksTheHeaderFromLeftToRight) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    QApplication::processEvents();
    EditorHeaderBar* header = f.view->header();
    std::vector<QWidget*> stops;
    // findChildren goes through nested widgets too and returns them in tree order, which need not
    // be the order on screen. Hidden widgets are left out because Tab passes over them.
    for (QWidget* w : header->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) stops.push_back(w);
    // A lower limit keeps the test from passing on a header with hardly any stops.
    ASSERT_GE(stops.size(), 6u);
    // From the leftmost stop, the focus chain meets every stop once, in order of its place.
    QWidget* first = *std::min_element(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
        return a->mapTo(header, QPoint(0, 0)).x() < b->mapTo(header, QPoint(0, 0)).x();
    });
    std::vector<QWidget*> walked;
    // The focus chain is a ring through the whole window, so the walk passes many widgets that are
    // not header stops and skips them. It ends once as many stops are found as were collected.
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
        // Clearing the record makes the count belong to this key alone. Key_Return is the main key
        // and Key_Enter the one on the keypad, and both must work as Space does.
        f.sent.clear();
        add->setFocus(Qt::TabFocusReason);
        press(add, key);
        EXPECT_EQ(f.sentOf<UICommand::AddBand>().size(), 1u) << key;
    }
}

// The person tabbed to a handle, then added a band with the mouse: the new band is selected.
TEST(EditorKeyboard, AfterAddBandSelectsAnotherBandOnlyTheSelectedHandleHoldsTheFocus) {
    EditorFixture f;
    // Without an active window focusWidget() would be null and the assertion below would stop the
    // test.
    QApplication::setActiveWindow(f.view.get());
    const std::vector<EQBand> bands = f.store.preset().bands;
    ASSERT_GE(bands.size(), 2u);
    BandHandle* first = f.view->graph()->handle(bands[0].id);
    ASSERT_NE(first, nullptr);
    // Focusing a handle also selects its band, as the two assertions after it confirm. Focus and
    // selection therefore start on the same band, and the core's answer then moves the selection
    // away.
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);
    ASSERT_EQ(f.store.selectedBandID(), bands[0].id);

    // The core's answer to Add Band: a new band, selected.
    const EQBand added = coreAddsSelectedBand(f.store, bands[1], 1000);
    ASSERT_EQ(f.store.selectedBandID(), added.id);
    EXPECT_FALSE(first->hasFocus()) << "the handle that is not selected shows no focus ring";
    BandHandle* selected = f.view->graph()->handle(added.id);
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->hasFocus()) << "the keyboard goes on from the selected band";
}

namespace {

// A control without an accessible interface gives an empty name. It still takes its place in the
// walk, so the comparison with the expected names fails instead of passing over it.
std::string nameOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).toStdString() : std::string();
}

/// The names Tab meets from the focused control until it comes back to it.
std::vector<std::string> tabWalk() {
    std::vector<std::string> names;
    QWidget* start = QApplication::focusWidget();
    if (!start) return names;
    // The walk ends on returning to the start, which is listed once. The limit of 100 stops a walk
    // that gets caught in a ring without the start; the full order has 48 names with five bands,
    // so a proper walk stays well below it.
    for (int i = 0; i < 100; ++i) {
        QWidget* w = QApplication::focusWidget();
        if (!w || (i > 0 && w == start)) break;
        names.push_back(nameOf(w));
        // A real Tab key goes to the focused control, so one that keeps Tab for itself is noticed,
        // which following nextInFocusChain would not show.
        sendKey(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    return names;
}

/// The editor's controls in the order a person reads them, the band `n` selected among `chips`
/// (its dynamic threshold only while its dynamics work).
std::vector<std::string> readingOrder(int n, const std::string& filter, const std::vector<std::string>& chips,
                                      bool dynamic) {
    const std::string band = std::to_string(n);
    std::vector<std::string> order = {"Output device",
                                      "Preset",
                                      "Profile Library",
                                      "Import and Export",
                                      "A",
                                      "B",
                                      "Copy this slot to the other one",
                                      "Compare",
                                      "Switch the equalizer on, or bypass it",
                                      "Keep Window on Top",
                                      "Band " + band + ", " + filter,
                                      "Preamp",
                                      "Auto",
                                      "Balance",
                                      "Bass",
                                      "Crossfeed",
                                      "Loudness",
                                      "Help: Loudness Compensation",
                                      "Limiter",
                                      "Test Bench"};
    // The chips stand in the order of the bands in the preset and not by frequency, so a 45 Hz
    // band added last comes last.
    order.insert(order.end(), chips.begin(), chips.end());
    for (const std::string& name : std::vector<std::string>{"Add Band",
                                                            "Flat",
                                                            "Inspector",
                                                            "List",
                                                            "Band " + band,
                                                            "Low Shelf",
                                                            "Peaking",
                                                            "High Shelf",
                                                            "High Pass",
                                                            "Low Pass",
                                                            "Notch",
                                                            "Band Pass",
                                                            "All Pass",
                                                            "Disable band " + band,
                                                            "Solo Band " + band,
                                                            "Remove Band " + band,
                                                            "Freq",
                                                            "Gain",
                                                            "Q",
                                                            "Dynamic",
                                                            "Help: Dynamic EQ",
                                                            "Dynamic Range",
                                                            "Dynamic Threshold"})
        order.push_back(name);
    // Dynamic Threshold must remain the last name in the list above, because this removes whatever
    // stands at the end.
    if (!dynamic) order.pop_back();
    return order;
}

/// The same cycle begun at `first`.
std::vector<std::string> from(std::vector<std::string> cycle, const std::string& first) {
    // Turns the ring without changing its order: A, B, C begun at B gives B, C, A. A name that is
    // not found leaves the list as it was, and the comparison then shows the difference.
    const auto at = std::find(cycle.begin(), cycle.end(), first);
    if (at != cycle.end()) std::rotate(cycle.begin(), at, cycle.end());
    return cycle;
}

} // namespace

// Walked with Tab from each place a person starts: every control the mouse can press, each with
// a name, in reading order, also once the dock made its controls again for an edit, a new band
// or a removed one.
TEST(EditorKeyboard, TabFollowsTheReadingOrderFromEveryStartAndMeetsOnlyNamedControls) {
    EditorFixture f;
    // The Test Bench button is part of the expected order, so the view gets a player; the fake
    // output takes the place of real sound.
    f.view->setTestBench(std::make_shared<AcousticTestBenchPlayer>(std::make_shared<FakeStreamingOutput>()));
    QApplication::setActiveWindow(f.view.get());
    QApplication::processEvents();
    const std::vector<EQBand> bands = f.store.preset().bands;
    ASSERT_EQ(bands.size(), 5u);
    // The expected names rest on these two bands. The first is dynamic, so its threshold is
    // listed, and the second, which is copied later as band 6, is not.
    ASSERT_TRUE(bands[0].isDynamicActive() && !bands[1].isDynamicActive());
    std::vector<std::string> chips = {"Band 1, 95 Hz", "Band 2, 275 Hz", "Band 3, 3.1 kHz", "Band 4, 9.8 kHz",
                                      "Band 5, 45 Hz"};
    // Looks the control up by name at each call, since a pointer kept from before a core change
    // might belong to a control the dock has replaced. It succeeds only if the focus is still on
    // that control after the events have run, and the first visible match wins.
    const auto focusNamed = [&](const std::string& name) {
        for (QWidget* w : f.view->findChildren<QWidget*>())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && nameOf(w) == name) {
                w->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                return QApplication::focusWidget() == w;
            }
        return false;
    };

    SCOPED_TRACE("the first band selected");
    std::vector<std::string> order = readingOrder(1, "Low Shelf", chips, true);
    // The starts are spread over the header, the graph's handle, the inspector fields and the
    // chips, so a break in the chain between two areas shows from either side.
    for (const char* start : {"Output device", "Band 1, Low Shelf", "Freq", "Add Band", "Band 3, 3.1 kHz"}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(focusNamed(start));
        EXPECT_EQ(tabWalk(), from(order, start));
    }

    // An edit of the selected band, made while its Gain field holds the focus.
    ASSERT_TRUE(focusNamed("Gain"));
    EQPreset edited = f.store.preset();
    // Only the gain changes, and no name contains the gain, so the expected order from before the
    // edit still holds.
    edited.bands[0].gain += 2;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = edited; });
    QApplication::processEvents();
    {
        SCOPED_TRACE("after an edit");
        ASSERT_TRUE(focusNamed("Limiter"));
        EXPECT_EQ(tabWalk(), from(order, "Limiter"));
    }

    // A band added and selected by the core while a handle holds the focus.
    ASSERT_TRUE(focusNamed("Band 1, Low Shelf"));
    // The new band copies the second one, a Peaking band without active dynamics, and moves it to
    // 1000 Hz. It becomes number 6 behind the five present, which gives the chip name and the
    // arguments of readingOrder below.
    coreAddsSelectedBand(f.store, bands[1], 1000);
    chips.push_back("Band 6, 1 kHz");
    order = readingOrder(6, "Peaking", chips, false);
    {
        SCOPED_TRACE("after a band was added");
        // The focus was on the first band's handle and must have followed the selection to the new
        // one, without any key being pressed.
        EXPECT_EQ(nameOf(QApplication::focusWidget()), "Band 6, Peaking");
        EXPECT_EQ(tabWalk(), from(order, "Band 6, Peaking"));
        ASSERT_TRUE(focusNamed("Freq"));
        EXPECT_EQ(tabWalk(), from(order, "Freq"));
    }

    // The band removed again, the first selected.
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        // Goes back to the edited preset with its five bands, so the gain change stays. The
        // selection must change in the same snapshot, because the id it held belongs to the band
        // being removed.
        s.preset = edited;
        s.selectedBandID = bands[0].id;
    });
    QApplication::processEvents();
    chips.pop_back();
    order = readingOrder(1, "Low Shelf", chips, true);
    {
        SCOPED_TRACE("after a band was removed");
        // Solo Band 1 stands among the controls made for the selected band, so finding it shows
        // that the inspector has gone back from band 6 to band 1.
        ASSERT_TRUE(focusNamed("Solo Band 1"));
        EXPECT_EQ(tabWalk(), from(order, "Solo Band 1"));
    }
}
