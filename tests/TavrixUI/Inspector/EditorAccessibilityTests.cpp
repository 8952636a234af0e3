/*
 * Checks the editor as assistive technology meets it: through the accessible names, roles, states
 * and values of its visible controls, and through the Tab order. Values are set on the
 * accessibility interface and then read back from the store, so each test covers the path from
 * control to band. The controls are collected again after a change, since names and states follow
 * the store.
 */
#include "../Editor/EditorTestFixture.hpp"
#include "../Graph/Model/GraphBands.hpp"
#include "tests/TavrixUI/Common/AccessibilityWalk.hpp"

#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Editor/Model/ProcessingChips.hpp"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace tavrix;
using namespace tavrix::test;

namespace {

/// An editor on three bands: a peaking band selected, a high shelf and a high-pass last.
struct EditorA11y : BandsEditorFixture {
    EditorA11y()
        : BandsEditorFixture({graphBand(FilterType::peaking, 1000, 3, 1.2), graphBand(FilterType::highshelf, 8000, -2),
                              graphBand(FilterType::highpass, 40, 0)}) {
        // Lets the editor finish its queued updates before a test walks its controls.
        QApplication::processEvents();
    }
    std::vector<FoundControl> controls() { return visibleControls(*view); }
    // Switches the dock from the inspector to the band list. Controls gathered earlier describe
    // the inspector, so gather them again afterwards.
    void list() {
        view->dock()->setViewMode(EQBandViewMode::list);
        QApplication::processEvents();
    }
};

} // namespace

TEST(EditorAccessibility, EveryControlOfTheInspectorAndTheListHasAName) {
    EditorA11y f;
    expectNamed(f.controls(), "editor with inspector");
    f.list();
    const std::vector<FoundControl> list = f.controls();
    expectNamed(list, "editor with list");
    // The list's filter-type pill says what it chooses, and its solo and remove buttons which band.
    std::set<QString> names;
    for (const FoundControl& c : list) names.insert(c.name);
    // Band numbers in names count from one, so "Solo Band 3" belongs to the band at index 2.
    for (const char* expected : {"Filter Type: Peaking", "Filter Type: High Pass", "Solo Band 3", "Remove Band 2", "Band 1 Gain"})
        EXPECT_TRUE(names.count(expected)) << expected;
}

TEST(EditorAccessibility, EverySliderReadsItsRangeAndASetValueChangesTheBand) {
    EditorA11y f;
    // By accessible name: the range heard, a value set and the store's value after it.
    struct Case {
        QString name;
        double minimum, maximum, set;
        std::function<double()> stored;
        double expected;
    };
    // Returns a copy read from the store at the moment of the call, so the stored functions below
    // see the value after the set and not the one from when the table was built.
    const auto band = [&](size_t i) { return f.store.preset().bands[i]; };
    // The graph handles are named after their band, while the dock's tracks act on the selected
    // first band. A high pass has no gain, so its handle reads and sets the frequency. Two entries
    // write the first band's gain, which works because each value is checked right after it is
    // set.
    const std::vector<Case> cases{
        {"Band 1, Peaking", -24, 24, -4.5, [&] { return band(0).gain; }, -4.5},
        {"Band 2, High Shelf", -24, 24, 6, [&] { return band(1).gain; }, 6},
        {"Band 3, High Pass", 20, 20000, 97, [&] { return band(2).freq; }, 97},
        {"Freq", 20, 20000, 2000, [&] { return band(0).freq; }, 2000},
        {"Gain", -24, 24, 7.5, [&] { return band(0).gain; }, 7.5},
        {"Q", 0.1, 20, 2, [&] { return band(0).q; }, 2},
        {"Preamp", -24, 12, -6, [&] { return f.store.preset().preamp; }, -6},
        {"Balance", -1, 1, -0.5, [&] { return f.store.preset().effectiveBalance(); }, -0.5},
        {"Dynamic Range", -24, 24, -6, [&] { return band(0).dynamicRangeDB.value_or(0); }, -6},
    };
    std::set<QString> found;
    for (const FoundControl& c : f.controls()) {
        if (c.role != QAccessible::Slider) continue;
        QAccessibleValueInterface* v = valueOf(c);
        ASSERT_NE(v, nullptr);
        // Every slider found must have a proper range, including those the table does not list;
        // the exact limits are checked for the listed ones only.
        EXPECT_LT(v->minimumValue().toDouble(), v->maximumValue().toDouble()) << c.where;
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.name == c.name; });
        if (it == cases.end()) continue;
        found.insert(c.name);
        EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), it->minimum) << c.name.toStdString();
        EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), it->maximum) << c.name.toStdString();
        v->setCurrentValue(it->set);
        QApplication::processEvents();
        EXPECT_NEAR(it->stored(), it->expected, 0.01) << c.name.toStdString();
    }
    // A listed name that no slider carries would be passed over silently in the loop, so the
    // number of names found is compared with the table.
    EXPECT_EQ(found.size(), cases.size());
}

TEST(EditorAccessibility, ADisabledTrackSaysSoAndTakesNoValue) {
    EditorA11y f;
    // Selects the high pass, a type without gain, which disables the gain track.
    f.store.selectBand(f.store.preset().bands[2].id);
    QApplication::processEvents();
    StudioPrecisionTrack* gain = nullptr;
    for (const FoundControl& c : f.controls())
        if (c.name == "Gain") gain = qobject_cast<StudioPrecisionTrack*>(c.widget);
    ASSERT_NE(gain, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(gain);
    EXPECT_TRUE(a->state().disabled);
    const EQPreset before = f.store.preset();
    // Setting a value this way involves no mouse or key event, so the track itself has to refuse
    // it while it is disabled. The whole preset is compared to show that nothing else moved
    // either.
    a->valueInterface()->setCurrentValue(6.0);
    EXPECT_EQ(f.store.preset(), before);
}

TEST(EditorAccessibility, TogglesSayWhetherTheyAreOn) {
    EditorA11y f;
    // Gives no value when there is no checkable control of that name. A missing toggle therefore
    // fails a check for false instead of passing as switched off.
    const auto checked = [&](const QString& name) -> std::optional<bool> {
        for (const FoundControl& c : f.controls())
            if (c.name == name && c.a->state().checkable) return c.a->state().checked;
        return std::nullopt;
    };
    EXPECT_EQ(checked("A"), true);
    EXPECT_EQ(checked("B"), false);
    EXPECT_EQ(checked("Peaking"), true) << "the selected band's type";
    EXPECT_EQ(checked("High Shelf"), false);
    // The name tells what a click would do and the checked state tells how things stand, so
    // "Disable band 1" is checked while the band is enabled. The pin button below works the same
    // way.
    EXPECT_EQ(checked("Disable band 1"), true);
    EXPECT_EQ(checked("Solo Band 1"), false);
    EXPECT_EQ(checked("Limiter"), std::optional<bool>(isLimiterOn(f.store)));
    f.store.setEQWindowPinned(true);
    QApplication::processEvents();
    EXPECT_EQ(checked("Unpin Window"), true);
}

TEST(EditorAccessibility, TabReachesEveryEnabledControlOfTheDockAndTheHandlesAreOneStop) {
    EditorA11y f;
    BandInspectorDock* dock = f.view->dock();
    const std::vector<QWidget*> walked = tabWalk(*f.view, f.view->graph()->handle(f.store.preset().bands[0].id));
    const std::set<QWidget*> seen(walked.begin(), walked.end());
    int handles = 0;
    // Each handle met on the walk adds one. More than one would make a keyboard user tab through
    // the bands one by one.
    for (QWidget* w : walked) handles += dynamic_cast<BandHandle*>(w) != nullptr;
    EXPECT_EQ(handles, 1) << "one Tab stop for all the handles";
    size_t reachable = 0;
    for (QWidget* w : dock->findChildren<QWidget*>()) {
        // Skips what Tab is not meant to reach: hidden or disabled widgets and those without Tab
        // focus.
        if (!w->isVisibleTo(f.view.get()) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        ++reachable;
        EXPECT_TRUE(seen.count(w)) << "Tab never reaches " << whereOf(w) << " "
                                   << QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString();
    }
    // Guards against a loop that found almost nothing to check and passed for that reason.
    EXPECT_GT(reachable, 15u);
    // The dock's gain is the band the person chose on the graph: Ctrl+Right moves to the shelf.
    BandHandle* first = f.view->graph()->handle(f.store.preset().bands[0].id);
    first->setFocus(Qt::TabFocusReason);
    sendKey(first, Qt::Key_Right, {});
    QKeyEvent along(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(first, &along);
    QApplication::processEvents();
    EXPECT_EQ(f.store.selectedBandID(), f.store.preset().bands[1].id);
    EXPECT_TRUE(f.view->graph()->handle(f.store.preset().bands[1].id)->hasFocus());
    // The Tab stop moves along with the focus: the newly chosen handle accepts Tab and the one
    // left behind takes focus by click only. This keeps the handles at one stop.
    EXPECT_EQ(f.view->graph()->handle(f.store.preset().bands[1].id)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(first->focusPolicy(), Qt::ClickFocus);
}

TEST(EditorAccessibility, TheBassPopoversTracksTakeTheAmountInPerCentAndTheCutoffInHertz) {
    EditorA11y f;
    auto* chip = f.view->findChild<QAbstractButton*>("bassMagicChip");
    ASSERT_NE(chip, nullptr);
    chip->click();
    QApplication::processEvents();
    std::map<std::pair<double, double>, QAccessibleValueInterface*> byRange;
    // The popover is a window of its own, so its tracks are searched among all widgets, leaving
    // out those in the editor's window. The value range serves as the key that tells the two
    // tracks apart.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* track = qobject_cast<StudioPrecisionTrack*>(w); track && track->window() != f.view.get()) {
            QAccessibleValueInterface* v = QAccessible::queryAccessibleInterface(track)->valueInterface();
            byRange[{v->minimumValue().toDouble(), v->maximumValue().toDouble()}] = v;
        }
    // These checks must come before the lookups below, because the map's index operator would
    // insert a null pointer for a missing range.
    ASSERT_TRUE(byRange.count({0, 100}));
    ASSERT_TRUE(byRange.count({55, 130}));
    byRange[{0, 100}]->setCurrentValue(60.0);
    QApplication::processEvents();
    // The track speaks in per cent and the preset stores a fraction, so 60 becomes 0.6. The cutoff
    // is stored in hertz as given.
    EXPECT_NEAR(f.store.preset().bassMagicAmount.value_or(0), 0.6, 1e-9);
    byRange[{55, 130}]->setCurrentValue(100.0);
    QApplication::processEvents();
    EXPECT_EQ(f.store.preset().bassMagicCutoffHz, std::optional<double>(100));
}
