/*
 * Drives the response graph and the peak meter as a person and the core would, then checks the
 * store, the messages sent, the widgets and the pixels. Core snapshots go into the store, which
 * the graph follows; synthetic mouse, wheel, key and focus events go to the graph or its handles,
 * and their edits are read back from the store or from a recording message sender. Events are sent
 * synchronously, so results can be checked on the next line. Tests that need an unselected graph
 * clear the selection after the snapshot, because a snapshot can select a band itself.
 */
#include "GraphTestStack.hpp"
#include "Model/GraphBands.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Model/FilterType.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

EQPreset onePeak(double freq, double gain) {
    EQPreset p = EQPreset::flat();
    p.bands = {peak(freq, gain)};
    return p;
}

// The store is declared before the view that refers to it, so it is built first and destroyed
// last. The constructor body runs once both exist, which means the snapshot reaches a live view.
// At 800 by 330 the default paddings leave a plot 756 wide and 298 high, and the pixel positions
// in the tests depend on that size.
struct GraphFixture {
    GraphFixture() {
        givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.engineState = EngineState::Active{"Speakers", 48000, 0};
            core.themeMode = AppThemeMode::dark;
        });
        view.setColorScheme(ColorScheme::dark, false);
        view.resize(800, 330);
        view.show();
    }
    EQStore store;
    ResponseGraphView view{store, GraphPaddings{}};
};

// Moves and presses report the left button as held and a release reports none, as Qt does for a
// real drag. The global position is worked out from where the widget is at that moment, so on a
// handle that has moved, the same local point gives a different global one.
void mouse(QWidget* w, QEvent::Type type, QPointF local, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton, held, mods);
    QCoreApplication::sendEvent(w, &event);
}

/// Sixteen plain bands whose handles lie on one another, none selected.
EQPreset sixteenHandlesOnOnePoint(GraphFixture& f) {
    // Equal frequency and gain give the handles one shared centre, so the stacking order alone
    // decides which is found there. The returned preset carries the band ids the tests use to look
    // the handles up.
    EQPreset p = EQPreset::flat();
    p.bands.clear();
    for (int i = 0; i < 16; ++i) p.bands.push_back(peak(1000, 0));
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(std::nullopt);
    return p;
}

// Counts the begin commands or the commit commands, as the flag says. Each recorded message must
// hold a command: std::get throws on another alternative, which fails the test.
int undoCommands(const std::vector<UIToCoreMessage>& sent, bool begin) {
    int n = 0;
    for (const auto& m : sent) {
        const auto& c = std::get<UIToCoreMessage::Command>(m.value).command.value;
        n += begin ? std::holds_alternative<UICommand::BeginUndoTransaction>(c)
                   : std::holds_alternative<UICommand::CommitUndoTransaction>(c);
    }
    return n;
}

} // namespace

TEST(ResponseGraphView, TheCurveFollowsTheStoresPresetAsSnapshotsReplaceIt) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 6); });
    // A selected band would add its own drawing to the column, and the bright pixels would no
    // longer belong to the curve alone.
    f.store.selectBand(std::nullopt);
    const QImage first = GrabProbe(f.view).image();
    // The +6 dB peak at 1 kHz crosses column 460 at y 124.6 (the layers share the view's size).
    const auto bright = [](const QColor& c) { return c.red() > 180 && c.green() > 180; };
    EXPECT_NEAR(rowCentre(first, 460, bright, 20, 300), 124.6, 1.5);

    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, -6); });
    const QImage second = GrabProbe(f.view).image();
    // The mirror of the first row within the plot, which runs from 10 to 308: 308 - 114.6 = 193.4.
    // Both rows lie 34.4 from the 0 dB line at 159, so 6 dB takes 34.4 pixels and the plot spans
    // about 52 dB.
    EXPECT_NEAR(rowCentre(second, 460, bright, 20, 300), 330 - 22 - (124.6 - 10), 1.5);
    EXPECT_EQ(f.view.curveLayer()->input().bands, f.store.preset().bands);
}

TEST(ResponseGraphView, NoCurvesAreDrawnUntilASnapshotGivesTheRate) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 6); });
    f.store.selectBand(std::nullopt);
    // The dark theme's composite is a near-white stroke; nothing else in the column is.
    const int x = int(f.view.plot().padL + f.view.plot().plotW / 2);
    const auto composite = [&] {
        return rowCentre(GrabProbe(f.view).image(), x,
                         [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; });
    };
    // Without a rate there is no response to compute, so the layer is hidden as a whole. The pixel
    // check relies on rowCentre giving a negative number when no row of the column matches.
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentSampleRate = 0; });
    EXPECT_FALSE(f.view.curveLayer()->isVisible());
    EXPECT_LT(composite(), 0);
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentSampleRate = 48000; });
    // The snapshot selected the band; without a selection the composite is alone in the column.
    f.store.selectBand(std::nullopt);
    EXPECT_TRUE(f.view.curveLayer()->isVisible());
    EXPECT_GT(composite(), 0);
}

TEST(ResponseGraphView, TheBypassBadgeAndTheAnalyzerFollowTheSwitches) {
    GraphFixture f;
    EXPECT_FALSE(f.view.bypassBadge()->isVisible());
    EXPECT_TRUE(f.view.spectrumLayer()->isVisible());
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
    EXPECT_TRUE(f.view.bypassBadge()->isVisible());
    EXPECT_FALSE(f.view.curveLayer()->input().eqEffectActive);
    // The badge sits left of the toggle, both at the top right.
    EXPECT_LT(f.view.bypassBadge()->geometry().right(), f.view.analyzerToggle()->geometry().left());
    // QRect::right() is the last column inside the rectangle, hence the final - 1: the toggle ends
    // 12 + 5 pixels short of the view's right edge, and its last column is 782.
    EXPECT_EQ(f.view.analyzerToggle()->geometry().right(), 800 - 12 - 5 - 1);

    std::vector<UIToCoreMessage> sent;
    f.store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
    QWidget* toggle = f.view.analyzerToggle();
    const QPointF centre(toggle->width() / 2.0, toggle->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, toggle->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(toggle, &event);
    }
    // The sender only records and no core answers here, so the store must switch the analyzer off
    // by itself at the click. The press and release together send a single message.
    EXPECT_FALSE(f.store.spectrumEnabled());
    EXPECT_FALSE(f.view.spectrumLayer()->isVisible());
    EXPECT_EQ(sent.size(), 1u);

    // The switch is on again, but an engine in standby keeps the analyzer hidden: both conditions
    // have to hold.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) {
        s.engineState = EngineState::Standby{"Speakers"};
        s.spectrumEnabled = true;
    });
    EXPECT_FALSE(f.view.spectrumLayer()->isVisible());
}

TEST(ResponseGraphView, TheDynamicOverlayIsPresentOnlyWithAVisibleDynamicBand) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 3); });
    EXPECT_FALSE(f.view.dynamicLayer()->isVisible());
    EQPreset dynamic = EQPreset::flat();
    // The last argument gives the band a dynamic range of -6 dB. The static gain is 0, so it is
    // the range and not the gain that brings the overlay up.
    dynamic.bands = {graphBand(FilterType::peaking, 1000, 0, 1, -6.0)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = dynamic; });
    EXPECT_TRUE(f.view.dynamicLayer()->isVisible());
}

TEST(ResponseGraphView, TheComposedGraphIsWrittenForPeopleToLookAt) {
    for (auto [name, mode] : {std::pair{"response-graph-dark", AppThemeMode::dark},
                              std::pair{"response-graph-light", AppThemeMode::light}}) {
        GraphFixture f;
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.themeMode = mode; });
        // The view does not take its colours from the snapshot's theme mode in this test, so both
        // are set to the same theme before the picture is taken.
        f.view.setColorScheme(mode == AppThemeMode::dark ? ColorScheme::dark : ColorScheme::light, false);
        EQPreset p = EQPreset::flat();
        p.bands = {graphBand(FilterType::lowshelf, 90, 4, 0.7), graphBand(FilterType::peaking, 400, -3, 1.4, -6.0),
                   graphBand(FilterType::peaking, 2500, 3, 1.0), graphBand(FilterType::highshelf, 9000, -2, 0.7)};
        p.preamp = -2;
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
        f.store.selectBand(p.bands[2].id);
        givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
        const QImage image = GrabProbe(f.view).image();
        writeScreenshot(name, image);
        // The canvas is drawn: its corner is transparent, its middle is not.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_GT(image.pixelColor(400, 300).alpha(), 200);
    }
}

TEST(ResponseGraphView, AHandleDragIsOneUndoStepAndAClickOnlySelects) {
    GraphFixture f;
    EQPreset p = EQPreset::flat();
    p.bands = {peak(200, 3), peak(2000, -3)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(p.bands[0].id);
    std::vector<UIToCoreMessage> sent;
    f.store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
    BandHandle* h = f.view.handle(p.bands[1].id);
    ASSERT_NE(h, nullptr);
    // The handle is centred on its band: 2 kHz at -3 dB.
    const GraphGeometry g{800, 330, 32, 12, 10, 22};
    // QRect::center() rounds down when a side is even, so the half pixel is added back. The
    // tolerance covers a handle placed on whole pixels.
    EXPECT_NEAR(h->geometry().center().x() + 0.5, g.x(2000), 1);
    EXPECT_NEAR(h->geometry().center().y() + 0.5, g.y(-3), 1);

    const QPointF c(14, 14);
    mouse(h, QEvent::MouseButtonPress, c);
    mouse(h, QEvent::MouseButtonRelease, c + QPointF(1, 0));
    // The selection changes in the store although nothing is sent, so selecting is local to the
    // interface and opens no undo step.
    EXPECT_EQ(f.store.selectedBandID(), p.bands[1].id);
    EXPECT_TRUE(sent.empty()) << "a click under 2 px sends nothing";

    // Two moves within one press must share one transaction, otherwise a single drag would take
    // several undos to revert. The handle travels with its band between the moves, so the local
    // offsets are not the exact distance dragged, and the checks ask only for the direction: right
    // raises the frequency, up raises the gain.
    mouse(h, QEvent::MouseButtonPress, c);
    mouse(h, QEvent::MouseMove, c + QPointF(20, -30));
    mouse(h, QEvent::MouseMove, c + QPointF(40, -40));
    mouse(h, QEvent::MouseButtonRelease, c + QPointF(40, -40));
    EXPECT_EQ(undoCommands(sent, true), 1);
    EXPECT_EQ(undoCommands(sent, false), 1);
    EXPECT_GT(f.store.preset().bands[1].freq, 2000);
    EXPECT_GT(f.store.preset().bands[1].gain, -3);
    // The handle followed its band.
    EXPECT_NEAR(f.view.handle(p.bands[1].id)->geometry().center().x() + 0.5, g.x(f.store.preset().bands[1].freq), 1);
}

TEST(ResponseGraphView, AHandleWhoseBandGoesMidDragStillClosesItsUndoStep) {
    GraphFixture f;
    EQPreset p = EQPreset::flat();
    p.bands = {peak(200, 3), peak(2000, -3)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    std::vector<UIToCoreMessage> sent;
    f.store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
    BandHandle* h = f.view.handle(p.bands[1].id);
    mouse(h, QEvent::MouseButtonPress, {14, 14});
    mouse(h, QEvent::MouseMove, {40, 10});
    // The drag must really be running here. Without an open transaction the commit expected below
    // would prove nothing.
    ASSERT_EQ(f.store.bandInteraction().draggingBandID(), p.bands[1].id);
    // Starts from the store's current preset, which already holds the drag's edits, and drops the
    // last band, the one being dragged. The view forgets the handle when this snapshot arrives, so
    // the pointer h is not used after it.
    EQPreset without = f.store.preset();
    without.bands.pop_back();
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = without; });
    EXPECT_EQ(f.view.handle(p.bands[1].id), nullptr);
    // The release will never reach a handle that is gone, so its removal has to send the commit
    // and clear the dragging id. Otherwise the core would keep the transaction open and later
    // edits would fall into it.
    EXPECT_EQ(undoCommands(sent, false), 1);
    EXPECT_EQ(f.store.bandInteraction().draggingBandID(), std::nullopt);
}

TEST(ResponseGraphView, AHoveredHandleStacksAboveAPlainOneAndASelectedAboveAHoveredOne) {
    GraphFixture f;
    const EQPreset p = sixteenHandlesOnOnePoint(f);
    const QPoint centre = f.view.handle(p.bands[0].id)->geometry().center();
    // childAt returns the topmost child at a point, which makes the stacking order visible without
    // reading any internal list.
    EXPECT_EQ(f.view.childAt(centre), f.view.handle(p.bands[15].id)) << "the later band wins among plain ones";
    f.store.bandInteraction().hoveredBandID.set(p.bands[2].id);
    EXPECT_EQ(f.view.childAt(centre), f.view.handle(p.bands[2].id));
    // Band 2 is still hovered at this point, so this compares a selected handle with a hovered one
    // and not just with plain ones.
    f.store.selectBand(p.bands[5].id);
    EXPECT_EQ(f.view.childAt(centre), f.view.handle(p.bands[5].id));
}

namespace {

/// Counts the raises the watched widgets take.
struct RaiseCounter final : QObject {
    int raises = 0;
    // Qt sends ZOrderChange to a widget when it is raised or lowered. Returning false lets the
    // event go on to the handle, so counting does not change what is being watched.
    bool eventFilter(QObject*, QEvent* event) override {
        raises += event->type() == QEvent::ZOrderChange;
        return false;
    }
};

} // namespace

TEST(ResponseGraphView, ADragStepRaisesNoHandleButAHoverStillRestacksThem) {
    GraphFixture f;
    const EQPreset p = sixteenHandlesOnOnePoint(f);
    const QPoint centre = f.view.handle(p.bands[0].id)->geometry().center();
    BandHandle* dragged = f.view.handle(p.bands[3].id);
    mouse(dragged, QEvent::MouseButtonPress, {14, 14});
    mouse(dragged, QEvent::MouseMove, {14, -40});
    ASSERT_EQ(f.store.bandInteraction().draggingBandID(), p.bands[3].id);
    // Installed once the drag is under way, because the press and the first move may restack the
    // handles for good reason. The counter is destroyed before the fixture, and Qt drops a filter
    // object that no longer exists.
    RaiseCounter counter;
    for (const EQBand& b : p.bands) f.view.handle(b.id)->installEventFilter(&counter);
    const double gain = f.store.preset().bands[3].gain;
    mouse(dragged, QEvent::MouseMove, {14, -60});
    mouse(dragged, QEvent::MouseMove, {14, -50});
    EXPECT_NE(f.store.preset().bands[3].gain, gain) << "the steps moved the band";
    EXPECT_EQ(counter.raises, 0) << "the order is the same after each step";
    // Also proves that the counter works: a filter that saw no events would pass the zero check
    // above. The dragged handle has moved up and away from the shared point, so the hovered one is
    // topmost there even though a selected handle outranks it.
    f.store.bandInteraction().hoveredBandID.set(p.bands[7].id);
    EXPECT_GT(counter.raises, 0);
    EXPECT_EQ(f.view.childAt(centre), f.view.handle(p.bands[7].id));
    mouse(dragged, QEvent::MouseButtonRelease, {14, -50});
}

namespace {

// Pixel and angle deltas are passed separately, since a touchpad reports both while a plain wheel
// gives an angle only, with 120 for one notch.
void wheel(QWidget* w, QPointF local, QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent event(local, w->mapToGlobal(local), pixels, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

TEST(ResponseGraphView, ThePointerMovesTheCrosshairOverThePlotAndOverAHandleAndLeavingClearsIt) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 6); });
    // x 32 is the left edge of the plot, which stands for 20 Hz.
    mouse(&f.view, QEvent::MouseMove, {32, 100});
    ASSERT_TRUE(f.store.crosshairState().freq().has_value());
    EXPECT_NEAR(*f.store.crosshairState().freq(), 20, 1e-6);

    BandHandle* h = f.view.handle(f.store.preset().bands[0].id);
    // The event goes to the handle and not to the graph, so the handle has to pass the position
    // on. Around 1 kHz one pixel is about 9 Hz and 0.17 dB, so the tolerances allow a little over
    // one pixel of rounding.
    mouse(h, QEvent::MouseMove, {14, 14});
    EXPECT_NEAR(*f.store.crosshairState().freq(), 1000, 15) << "over a handle the graph still tracks";
    EXPECT_NEAR(*f.store.crosshairState().db(), 6, 0.2);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&f.view, &leave);
    EXPECT_FALSE(f.store.crosshairState().freq().has_value());
}

TEST(ResponseGraphView, TheWheelOverTheGraphOrAHandleAdjustsTheSelectedBandsQ) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 6); });
    const UUID id = f.store.preset().bands[0].id;
    f.store.selectBand(id);
    const double q = f.store.preset().bands[0].q;
    wheel(&f.view, {200, 100}, {}, {0, 120});
    // One notch multiplies Q by exp(0.075), and the result is rounded to three decimals: a Q of 1
    // would become 1.078. Scaling by a factor makes a notch feel alike at low and high Q.
    EXPECT_NEAR(f.store.preset().bands[0].q, std::round(q * std::exp(0.075) * 1000) / 1000, 1e-9);

    // Alt turned into horizontal scrolling counts as a fine vertical step.
    const double q2 = f.store.preset().bands[0].q;
    wheel(f.view.handle(id), {14, 14}, {}, {120, 0}, Qt::AltModifier);
    // The fine step is a third of the plain one, exp(0.025). The vertical delta is zero here, so
    // reading only that axis would leave Q unchanged.
    EXPECT_NEAR(f.store.preset().bands[0].q, std::round(q2 * std::exp(0.025) * 1000) / 1000, 1e-9);

    const double q3 = f.store.preset().bands[0].q;
    // When pixels are present they win over the angle: -3 pixels give exp(-0.042), about 0.959,
    // where the angle of -24 would give exp(-0.015), about 0.985.
    wheel(&f.view, {200, 100}, {0, -3}, {0, -24});
    EXPECT_NEAR(f.store.preset().bands[0].q, std::round(q3 * std::exp(-3 * 0.014) * 1000) / 1000, 1e-9);
}

TEST(ResponseGraphView, AClickOnTheCanvasClearsTheSelectionAndADoubleClickAddsABand) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 6); });
    f.store.selectBand(f.store.preset().bands[0].id);
    std::vector<UIToCoreMessage> sent;
    f.store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
    mouse(&f.view, QEvent::MouseButtonPress, {200, 200});
    mouse(&f.view, QEvent::MouseButtonRelease, {200, 200});
    EXPECT_EQ(f.store.selectedBandID(), std::nullopt);

    // Picks the additions out of everything recorded, so other commands sent along with them do
    // not disturb the count.
    const auto addsOf = [&] {
        std::vector<UICommand::AddBand> adds;
        for (const auto& m : sent)
            if (const auto* a = std::get_if<UICommand::AddBand>(&std::get<UIToCoreMessage::Command>(m.value).command.value))
                adds.push_back(*a);
        return adds;
    };
    mouse(&f.view, QEvent::MouseButtonDblClick, {400, 10});
    mouse(&f.view, QEvent::MouseButtonDblClick, {27, 159});
    const auto adds = addsOf();
    ASSERT_EQ(adds.size(), 2u);
    // y 10 is the top of the plot and reads about 26 dB, so the gain is limited to 24.
    EXPECT_EQ(adds[0].gain, 24);
    // x 27 lies 5 pixels left of the plot and would read about 19.1 Hz, so the frequency is held
    // at 20. y 159 is the middle of the plot, 10 + 298 / 2, which is 0 dB.
    EXPECT_NEAR(adds[1].freq, 20, 1e-9);
    EXPECT_NEAR(adds[1].gain, 0, 0.2);
}

namespace {

/// Counts the menus a handle opens and the actions they hold, choosing nothing.
struct RecordingPresenter final : MenuPresenter {
    // A real menu would block here until a person chose something. Returning null at once stands
    // for a menu closed without a choice, so the band stays as it is.
    QAction* exec(QMenu& menu, const QPoint&) override {
        ++opened;
        entries = int(menu.actions().size());
        for (QAction* a : menu.actions())
            if (a->text() == QString::fromStdString(L10n::tr(L10nKey::eqDeleteBandMenuItem, AppLanguage::en)))
                deleteEnabled = a->isEnabled();
        return nullptr;
    }
    int opened = 0;
    int entries = 0;
    // Stays empty until a menu holds an entry with the delete title, so a missing entry fails the
    // comparison with true or false. It keeps its value between menus, as does the entry count
    // until the next opening.
    std::optional<bool> deleteEnabled;
};

// Sends a press alone, with no release: the menu must open on the press.
void press(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(14, 14), w->mapToGlobal(QPointF(14, 14)), button, button, mods);
    QCoreApplication::sendEvent(w, &event);
}

// Sent straight to the widget, so the handle needs neither the keyboard focus nor an active
// window.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

TEST(ResponseGraphView, AnOptionDragShowsTheRangeItSetsOverTheHandleUntilItEnds) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 3); });
    const UUID id = f.store.preset().bands[0].id;
    BandHandle* h = f.view.handle(id);
    QWidget* badge = f.view.rangeBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    const QPointF c(14, 14);
    mouse(h, QEvent::MouseButtonPress, c, Qt::AltModifier);
    // These first 3 pixels start the drag, and the steps below count from here and not from the
    // press: 75 * 28 / 298 = 7.05, shown as 7.0, where 78 would give 7.3.
    mouse(h, QEvent::MouseMove, c + QPointF(0, -3), Qt::AltModifier);
    struct Step {
        double up;
        const char* text;
        bool orange;
        const char* shot;
    };
    // A plot 298 high spans 28 dB: 75 up is +7.0 dB, 75 down -7.0 dB, 2 up under the snap.
    for (const Step& step : {Step{75, "Dynamic +7.0 dB", true, "boost"},
                             Step{-75, "Dynamic -7.0 dB", false, "cut"}, Step{2, "Dynamic Off", false, "off"}}) {
        // An Alt drag changes the range and leaves the gain alone, so the handle stays put and
        // local offsets are exact distances here, unlike in a plain drag. The 2 pixel step is
        // worth about 0.19 dB and snaps to Off.
        mouse(h, QEvent::MouseMove, c + QPointF(0, -3 - step.up), Qt::AltModifier);
        ASSERT_TRUE(badge->isVisible()) << step.text;
        EXPECT_EQ(badge->accessibleName(), step.text);
        const QImage shot = GrabProbe(*badge).image();
        // Over the handle's frame: centred on it, its top 26 above the frame's.
        EXPECT_EQ(badge->geometry().top(), h->geometry().top() - 26) << step.text;
        EXPECT_NEAR(badge->geometry().center().x(), h->geometry().center().x(), 1) << step.text;
        // Measured with the font the badge is expected to use, plus 14 pixels of room around the
        // text, because a longer text must widen the badge.
        EXPECT_GE(badge->width(),
                  QFontMetrics(uiMonoFont(9.5, QFont::Bold)).horizontalAdvance(step.text) + 14)
            << "never cut";
        int orange = 0, cyan = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                // Skips the soft edges and the see-through ground, where blended colours could
                // count for either side.
                if (p.alpha() < 200) continue;
                orange += p.red() > 200 && p.green() > 90 && p.green() < 190 && p.blue() < 90;
                cyan += p.red() < 120 && p.green() > 170 && p.blue() > 200;
            }
        EXPECT_GT(step.orange ? orange : cyan, 8) << step.text;
        // A boost must be purely orange, while a cut and Off must be purely cyan. A badge that
        // kept the colour of the previous step would fail here.
        EXPECT_EQ(step.orange ? cyan : orange, 0) << step.text;
        writeScreenshot(std::string("dynamic-range-badge-") + step.shot, shot);
    }
    // The band counts as in a dynamic drag until the release, and the badge is hidden by that
    // release.
    EXPECT_EQ(f.store.bandInteraction().dynamicDragBandID(), std::optional<UUID>(id));
    mouse(h, QEvent::MouseButtonRelease, c + QPointF(0, -5), Qt::AltModifier);
    EXPECT_FALSE(badge->isVisible()) << "the badge goes with the drag";
}

TEST(ResponseGraphView, ARightClickOrMetaClickSelectsTheBandAndOpensItsMenu) {
    GraphFixture f;
    RecordingPresenter presenter;
    f.view.setMenuPresenter(presenter);
    EQPreset p = EQPreset::flat();
    p.bands = {graphBand(FilterType::highpass, 80, 0), peak(1000, 3)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(std::nullopt);
    press(f.view.handle(p.bands[0].id), Qt::RightButton);
    EXPECT_EQ(f.store.selectedBandID(), p.bands[0].id);
    EXPECT_EQ(presenter.opened, 1);
    EXPECT_EQ(presenter.entries, 6);
    // Two bands are in the preset, so one may go. The next menu belongs to a lone band and must
    // have the entry disabled.
    EXPECT_EQ(presenter.deleteEnabled, true);

    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 3); });
    // On macOS Qt reports the Control key as MetaModifier, so this is the Control-click that opens
    // a context menu there. It is a left press too, so the last check makes sure that it does not
    // start a drag as well.
    press(f.view.handle(f.store.preset().bands[0].id), Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(presenter.opened, 2);
    EXPECT_EQ(presenter.entries, 8);
    EXPECT_EQ(presenter.deleteEnabled, false) << "the only band cannot be deleted";
    EXPECT_EQ(f.store.bandInteraction().draggingBandID(), std::nullopt);
}

TEST(ResponseGraphView, TheBandMenusFilterGlyphsTakeTheMenusTextColourInDarkAndLight) {
    struct Theme {
        const char* name;
        QColor window, text, highlight, highlightedText;
    };
    const std::vector<Theme> themes = {{"dark", QColor(38, 40, 46), QColor(232, 234, 238), QColor(10, 132, 255), Qt::white},
                                       {"light", QColor(246, 246, 248), QColor(20, 22, 28), QColor(0, 110, 230), Qt::white}};
    // The palette belongs to the whole application and would leak into later tests, so it is kept
    // here and put back at the end.
    const QPalette before = QApplication::palette("QMenu");
    for (const Theme& theme : themes) {
        QPalette menus;
        menus.setColor(QPalette::Window, theme.window);
        menus.setColor(QPalette::Base, theme.window);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            menus.setColor(role, theme.text);
        menus.setColor(QPalette::Highlight, theme.highlight);
        menus.setColor(QPalette::HighlightedText, theme.highlightedText);
        // Set for the QMenu class before the fixture builds its handles, so the menu and the
        // glyphs in it are created under this theme.
        QApplication::setPalette(menus, "QMenu");
        struct GlyphPresenter final : MenuPresenter {
            // Looks for the action that carries a submenu, lays that submenu out and takes its
            // picture while the band menu is still open. The test afterwards works on the copied
            // image and rectangle and never touches the menu again.
            QAction* exec(QMenu& menu, const QPoint&) override {
                for (QAction* a : menu.actions())
                    if (a->menu()) types = a->menu();
                if (!types) return nullptr;
                types->adjustSize();
                shot = types->grab().toImage();
                for (QAction* a : types->actions())
                    if (a->text() == QString::fromStdString(localizedLabel(FilterType::lowshelf, AppLanguage::en)))
                        lowShelf = types->actionGeometry(a);
                return nullptr;
            }
            QMenu* types = nullptr;
            QImage shot;
            QRect lowShelf;
        } presenter;
        GraphFixture f;
        f.view.setMenuPresenter(presenter);
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 3); });
        press(f.view.handle(f.store.preset().bands[0].id), Qt::RightButton);
        ASSERT_FALSE(presenter.shot.isNull()) << theme.name;
        writeScreenshot(std::string("band-type-menu-") + theme.name, presenter.shot);
        // The glyph of an unchecked type, in the icon column left of its title.
        const QRect glyph(presenter.lowShelf.left(), presenter.lowShelf.top(), 26, presenter.lowShelf.height());
        int inked = 0;
        for (int y = glyph.top(); y <= glyph.bottom(); ++y)
            for (int x = glyph.left(); x <= glyph.right(); ++x) {
                // Action rectangles are in logical pixels and the image is in device pixels, so
                // the point is scaled by the image's ratio. At a ratio of 2, logical (5, 10) is
                // read at (10, 20).
                const QColor c = presenter.shot.pixelColor(QPoint(x, y) * presenter.shot.devicePixelRatio());
                const auto distance = [&](const QColor& to) {
                    return std::abs(c.red() - to.red()) + std::abs(c.green() - to.green()) + std::abs(c.blue() - to.blue());
                };
                // A pixel is ink when it is closer to the text colour than to the ground. In the
                // dark theme a grey of 150 is 254 from the text and 326 from the window, so it
                // counts.
                inked += distance(theme.text) < distance(theme.window);
            }
        EXPECT_GT(inked, 10) << theme.name << ": the glyph stands out of the menu's ground as its text does";
    }
    QApplication::setPalette(before, "QMenu");
}

TEST(ResponseGraphView, ArrowKeysNudgeTheFocusedHandleAndADoubleClickFlattensIt) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(97, -6); });
    BandHandle* h = f.view.handle(f.store.preset().bands[0].id);
    key(h, Qt::Key_Right);
    key(h, Qt::Key_Up, Qt::ShiftModifier);
    // One press takes 97 Hz to the round value 105. Up with Shift moves the gain by 0.1 dB, a
    // fifth of the 0.5 dB step that assistive tools get below.
    EXPECT_EQ(f.store.preset().bands[0].freq, 105);
    EXPECT_NEAR(f.store.preset().bands[0].gain, -5.9, 1e-9);
    mouse(h, QEvent::MouseButtonDblClick, {14, 14});
    EXPECT_EQ(f.store.preset().bands[0].gain, 0);
    // One haptic tick in total for the two nudges and the flattening.
    EXPECT_EQ(f.view.haptics().alignmentCount(), 1u);
}

TEST(ResponseGraphView, OnlyAFocusThePersonMovesSelectsAHandle) {
    GraphFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = onePeak(1000, 3); });
    f.store.selectBand(std::nullopt);
    BandHandle* h = f.view.handle(f.store.preset().bands[0].id);
    EXPECT_TRUE(h->focusPolicy() & Qt::TabFocus);
    // Qt gives this reason when a window becomes active and focus returns to a widget. Selecting
    // then would change the selection each time the window comes to the front.
    QFocusEvent opened(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(h, &opened);
    EXPECT_EQ(f.store.selectedBandID(), std::nullopt);
    QFocusEvent tabbed(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(h, &tabbed);
    EXPECT_EQ(f.store.selectedBandID(), f.store.preset().bands[0].id);
}

TEST(ResponseGraphView, AssistiveToolsSeeASliderPerHandleThatStepsItsBand) {
    GraphFixture f;
    EQPreset p = EQPreset::flat();
    p.bands = {graphBand(FilterType::notch, 1000, 0), graphBand(FilterType::highshelf, 8000, 2)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    QAccessibleInterface* notch = QAccessible::queryAccessibleInterface(f.view.handle(p.bands[0].id));
    ASSERT_NE(notch, nullptr);
    EXPECT_EQ(notch->role(), QAccessible::Slider);
    EXPECT_FALSE(notch->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(notch->text(QAccessible::Value).isEmpty());
    ASSERT_NE(notch->actionInterface(), nullptr);
    notch->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // A notch has no gain to step, so the slider moves its frequency, here by 6 percent. The shelf
    // below steps its gain by 0.5 dB.
    EXPECT_EQ(f.store.preset().bands[0].freq, 1060);
    QAccessibleInterface* shelf = QAccessible::queryAccessibleInterface(f.view.handle(p.bands[1].id));
    shelf->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(f.store.preset().bands[1].gain, 2.5);
}

TEST(PeakMeterBarView, TheCanvasDrawsTheBarsTextsPillAndClipLight) {
    PeakMeterBarView row;
    row.setContent({AppLanguage::en, ColorScheme::dark, AppThemeMode::dark, false, false}, true, false);
    row.resize(420, 28);
    row.show();
    PeakMeterLiveCanvas* canvas = row.canvas();
    const auto grabAt = [&](double peak) {
        LiveTelemetryFrame f;
        // Both channels get the same level, so the upper bar alone can be read for the result.
        f.peakDB = f.peakLeftDB = f.peakRightDB = peak;
        canvas->render(f, true);
        return GrabProbe(*canvas).image();
    };
    // Upper (left channel) bar's middle row; lit where it differs from the bare groove.
    const QImage groove = grabAt(-60);
    // Adds up the colour differences from the bare groove at the same column, so the test need not
    // know the bar's colour, which may vary along its length.
    const auto litAt = [&](double peak, double x) {
        const QColor a = grabAt(peak).pixelColor(int(x), 4), b = groove.pixelColor(int(x), 4);
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 90;
    };
    // The bars end 63 left of the peak text, which ends 16.5 left of the canvas's edge.
    const double barEnd = canvas->width() - 16.5 - 63;
    // At the floor the groove is bare from end to end: its left end looks like its right end.
    for (double x : {4.0, barEnd * 0.25, barEnd * 0.5})
        EXPECT_EQ(groove.pixelColor(int(x), 4), groove.pixelColor(int(barEnd - 4), 4)) << "-60 dB draws no bar at " << x;
    EXPECT_TRUE(litAt(-57, 4)) << "a bar starts above the floor";
    EXPECT_FALSE(litAt(-75, 3));
    // -30 dB is half of the way from the -60 dB floor to 0, so the bar must end between 45 and 55
    // percent of its length.
    EXPECT_TRUE(litAt(-30, barEnd * 0.45));
    EXPECT_FALSE(litAt(-30, barEnd * 0.55));
    EXPECT_TRUE(litAt(0, barEnd * 0.75));

    LiveTelemetryFrame f;
    f.peakDB = -3.2;
    // Just past the threshold: -0.21 shows the gain reduction, while exactly -0.2, rendered
    // further down, hides it.
    f.limiterGR = -0.21;
    f.clippedHold = true;
    canvas->render(f, true);
    EXPECT_EQ(canvas->state().peakText(), "-3.2 dB");
    EXPECT_TRUE(canvas->state().grVisible());
    const QImage lit = GrabProbe(*canvas).image();
    const QColor led = lit.pixelColor(canvas->width() - 4, 8);
    EXPECT_GT(led.red(), 200);
    EXPECT_LT(led.green(), 100);
    EXPECT_GT(lit.pixelColor(canvas->width() - 9, 8).alpha(), 0) << "the glow surrounds the light";
    f.clippedHold = false;
    f.limiterGR = -0.2;
    canvas->render(f, true);
    EXPECT_FALSE(canvas->state().grVisible());
    const QColor off = GrabProbe(*canvas).image().pixelColor(canvas->width() - 4, 8);
    // Asks only that the light is no longer solid red, which leaves the exact groove colour open.
    EXPECT_FALSE(off.red() > 200 && off.green() < 100 && off.alpha() > 200) << "back to the groove colour";
}

TEST(ResponseGraphView, TheEditorGraphWithSixBandsCrosshairSpectrumAndMeterIsWrittenForPeopleToLookAt) {
    for (auto [name, mode] : {std::pair{"response-graph-live-dark", AppThemeMode::dark},
                              std::pair{"response-graph-live-light", AppThemeMode::light}}) {
        const ColorScheme scheme = mode == AppThemeMode::dark ? ColorScheme::dark : ColorScheme::light;
        EQStore store;
        givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.engineState = EngineState::Active{"Speakers", 48000, 0};
            core.themeMode = mode;
        });
        FakeTelemetryFeed feed; // outlives the listeners
        QWidget editor;
        editor.resize(800, 380);
        // The graph and the meter are locals that also have a parent. Declared after the editor,
        // they are destroyed before it and leave its child list, so the editor does not delete
        // them a second time.
        ResponseGraphView graph(store, GraphPaddings{}, &editor);
        graph.setGeometry(0, 0, 800, 330);
        graph.setColorScheme(scheme, false);
        PeakMeterBarView meter(&editor);
        meter.setGeometry(0, 336, 800, 40);
        meter.setContent({AppLanguage::en, scheme, mode, false, true}, false, false);
        graph.setTelemetryFeed(&feed);
        meter.canvas()->attach(&feed);
        editor.show();

        EQPreset p = EQPreset::flat();
        p.bands = {graphBand(FilterType::highpass, 30, 0, 0.7),  graphBand(FilterType::lowshelf, 110, 3, 0.7),
                   graphBand(FilterType::peaking, 420, -4, 1.4), graphBand(FilterType::peaking, 1800, 2.5, 1.0),
                   graphBand(FilterType::notch, 6000, 0, 4.0),   graphBand(FilterType::highshelf, 11000, -2, 0.7)};
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.selectBand(p.bands[3].id);
        store.bandInteraction().hoveredBandID.set(p.bands[1].id);

        LiveTelemetryFrame frame;
        // A wave on a falling slope: bin 0 is 0.55 and bin 14 about 0.85 - 0.035 = 0.815, so the
        // picture shows peaks, dips and a drop towards the treble.
        for (size_t i = 0; i < frame.spectrumBins.size(); ++i)
            frame.spectrumBins[i] = float(0.55 + 0.3 * std::sin(double(i) / 9.0) - double(i) / 400.0);
        frame.spectrumGeneration = 1;
        frame.peakDB = -3.2;
        frame.peakLeftDB = -3.2;
        frame.peakRightDB = -6.5;
        frame.limiterGR = -1.4;
        frame.bassMagicActivity = 0.6;
        // Committed after the graph and the meter are both attached, so that one frame reaches the
        // two of them and the state can be read below.
        feed.commit(frame);
        mouse(&graph, QEvent::MouseMove, {520, 140});
        ASSERT_TRUE(store.crosshairState().freq().has_value());

        const QImage image = GrabProbe(editor).image();
        writeScreenshot(name, image);
        EXPECT_EQ(meter.canvas()->state().peakText(), "-3.2 dB");
        EXPECT_TRUE(meter.canvas()->state().grVisible());
        // isVisible() is true only when the parents are shown too, so this needs the editor to be
        // on screen already.
        for (const EQBand& b : p.bands) EXPECT_TRUE(graph.handle(b.id)->isVisible());
    }
}

TEST(ResponseGraphView, AGraphThatGoesAwayClearsTheCrosshair) {
    EQStore store;
    {
        // The store outlives the view here, and no leave event is sent before the scope ends.
        // Destroying the view has to clear the crosshair itself, otherwise the store would keep a
        // position no graph is tracking.
        ResponseGraphView view(store, GraphPaddings{});
        view.resize(800, 330);
        view.show();
        mouse(&view, QEvent::MouseMove, {300, 100});
        ASSERT_TRUE(store.crosshairState().freq().has_value());
    }
    EXPECT_FALSE(store.crosshairState().freq().has_value());
}

TEST(ResponseGraphView, AHandlesSpokenValueFollowsItsBandAndTheLanguageAlone) {
    GraphFixture f;
    EQPreset p = EQPreset::flat();
    p.bands = {graphBand(FilterType::peaking, 1000, 3), graphBand(FilterType::highshelf, 8000, 2)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        s.preset = p;
        s.language = AppLanguage::en;
    });
    // One interface is kept through all the edits, so a value fixed when it was created would show
    // as stale text.
    QAccessibleInterface* shelf = QAccessible::queryAccessibleInterface(f.view.handle(p.bands[1].id));
    ASSERT_NE(shelf, nullptr);
    const auto spoken = [&] { return shelf->text(QAccessible::Value).toStdString(); };
    const auto edit = [&](size_t i, double gain) {
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset.bands[i].gain = gain; });
    };
    EXPECT_EQ(spoken(), "+2.0 dB, 8 kHz, Q 1.00");
    // Editing the other band must leave this text alone, and the edit after it must change it.
    edit(0, 5);
    EXPECT_EQ(spoken(), "+2.0 dB, 8 kHz, Q 1.00");
    edit(1, -3.5);
    EXPECT_EQ(spoken(), "-3.5 dB, 8 kHz, Q 1.00");
    // Full-width commas.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.language = AppLanguage::zhHans; });
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the 8 of 8 kHz would become part of the last escape.
    EXPECT_EQ(spoken(), "-3.5 dB\xEF\xBC\x8C" "8 kHz\xEF\xBC\x8C" "Q 1.00");
}
