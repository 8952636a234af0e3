/*
 * Drives the mixer's sliders and meters as real widgets and checks what they report and what they
 * draw. Input tests send pointer, key, scroll and accessibility actions and read the callbacks.
 * Drawing tests feed levels through a MixerMeterModel, grab the result, then force a fuller
 * repaint or build a fresh widget and require equal pictures. The capsule tests compare paths and
 * pixels without a widget. A model is declared before the host whose views listen to it, so it is
 * destroyed after them. The last test makes a screenshot instead of comparing pictures.
 */
#include "MixerTrackTestSupport.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Mixer/MasterVolumeTrack.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TavrixUI/Mixer/QuickEQMacroTrack.hpp"
#include "TavrixUI/Mixer/TactileIntensityTrack.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "UITestSupport/ScreenPixels.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QAccessibleInterface>
#include <QCursor>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <random>
#include <vector>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Reference colours of the dark look: pixel tests compare grabs with them, and the screenshot
// takes its tints from them.
const ThemePalette darkPalette{ColorScheme::dark, AppThemeMode::dark, false};

struct TrackTest : ::testing::Test {
    // Declared before the scope that refers to it, so that it is destroyed after it.
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scoped{clock};
    // Read while the members are initialized, before the constructor body moves the pointer, so
    // the destructor can put it back.
    const QPoint pointer = QCursor::pos();
    TrackTest() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        // A static shared by the master tracks. With no easing time, a grab right after setVolume
        // can be compared with final positions. The destructor sets 0.08 again for tests outside
        // this fixture.
        MasterVolumeTrack::easeSeconds = 0;
        // Offscreen the pointer rests at (10, 10), over the first track of a new window, whose
        // hover tint would fade in on the wall clock between two grabs.
        QCursor::setPos(-100, -100);
    }
    ~TrackTest() override {
        MasterVolumeTrack::easeSeconds = 0.08;
        QCursor::setPos(pointer);
    }
};

/// A dark host so grabs sample the track over a known background.
struct DarkHost {
    explicit DarkHost(int width = 300) {
        // Without this a plain child-less area would not be filled from the palette, and dimmed or
        // translucent drawing would have no known colour beneath it.
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Qt::black);
        host.setPalette(pal);
        host.resize(width, 30);
    }
    // Makes a dark-themed track as a child of the host, which owns it. Only the width is set; the
    // height stays as the track's constructor left it. Tests add tracks before showing the host,
    // since a child added to a window already shown stays hidden until show() is called on it.
    template <class Track> Track* add(int width, int y = 0) {
        auto* t = new Track(&host);
        t->setThemeMode(AppThemeMode::dark);
        t->move(0, y);
        t->resize(width, t->height());
        return t;
    }
    QWidget host;
};

/// The application row's volume handler without a row: applies the store's volume rule and
/// feeds the result back at once.
struct VolumeParent {
    // Takes over the track's onChange and onReset and captures itself in both, so it must stay
    // alive and in place for as long as the track can report.
    explicit VolumeParent(MixerVolumeTrack& track) : track(track) {
        track.onChange = [this](double v) {
            // Kept as the track sent it, before clamping and snapping, so a test can tell the
            // track's own arithmetic from the rule below.
            reported.push_back(v);
            const double clamped = std::clamp(v, 0.0, 2.0);
            // Values less than 0.025 from unity become 1.0: 1.02 is fed back as 1.0, while 1.03
            // stays. This runs inside the track's own callback, so the track sees its volume
            // change before its input handler has finished.
            this->track.setVolume(std::abs(clamped - 1) < 0.025 ? 1.0 : clamped, false);
        };
        track.onReset = [this] { ++resets; };
    }
    MixerVolumeTrack& track;
    std::vector<double> reported;
    int resets = 0;
};

} // namespace

TEST_F(TrackTest, AVolumeDragActsFromThePressAndEndsOnAReleaseOutside) {
    DarkHost h;
    auto* track = h.add<MixerVolumeTrack>(300);
    track->setVolume(0.3, false);
    VolumeParent parent(*track);
    // The press alone has to report, with no movement. On a 300 px track unity lies at 198 px, not
    // in the middle, although the parent's range is 0 to 2.
    press(*track, 198);
    ASSERT_EQ(parent.reported.size(), 1u);
    EXPECT_DOUBLE_EQ(parent.reported[0], 1.0);
    // The first Shift move stays at 198, so the fine drag is measured from there: the next 100 px
    // add only 0.15. Its y of 80 is below the 30 px host, which must not end the drag.
    move(*track, 198, Qt::ShiftModifier);
    move(*track, 298, Qt::ShiftModifier, 80);
    EXPECT_NEAR(parent.reported.back(), 1.15, 1e-9);
    release(*track, 500, 90);
    EXPECT_FALSE(track->model().dragState().isDragging);
    EXPECT_FALSE(track->model().dragState().fineAnchorX);
    const size_t count = parent.reported.size();
    // The helper sends this move with the left button held, so the track has to go by its own
    // ended drag, not by the button, to stay silent.
    move(*track, 10);
    EXPECT_EQ(parent.reported.size(), count);
}

TEST_F(TrackTest, ADoubleClickPlaysOneHapticAndResets) {
    DarkHost h;
    auto* track = h.add<MixerVolumeTrack>(300);
    track->setVolume(0.3, false);
    VolumeParent parent(*track);
    const uint64_t before = track->haptics().alignmentCount();
    // Four events go in, yet one haptic and one reset must come out. The first click at 60 px is
    // an ordinary press that changes the volume, and it may not add a haptic of its own.
    doubleClick(*track, 60);
    EXPECT_EQ(parent.resets, 1);
    EXPECT_EQ(track->haptics().alignmentCount(), before + 1);
}

// Each Shift step is 0.01, and the parent feeds 1.01 and 1.02 back as 1.0. Adding a step to the
// volume fed back would therefore never get past 1.01. The track has to carry its steps across the
// key repeats, so that the third one reports 1.03, which is far enough from unity to be kept.
TEST_F(TrackTest, ShiftArrowStepsAddUpThroughTheUnitySnap) {
    DarkHost h;
    auto* track = h.add<MixerVolumeTrack>(300);
    track->setVolume(1.0, false);
    VolumeParent parent(*track);
    EXPECT_TRUE(key(*track, Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(key(*track, Qt::Key_Right, Qt::ShiftModifier, true));
    EXPECT_TRUE(key(*track, Qt::Key_Right, Qt::ShiftModifier, true));
    EXPECT_DOUBLE_EQ(track->model().volume(), 1.03);
    // A key the slider has no use for stays unaccepted, so Qt can offer it to the parent widget.
    EXPECT_FALSE(key(*track, Qt::Key_A));
}

TEST_F(TrackTest, TheAccessibleSliderReadsAndStepsTheTrack) {
    DarkHost h;
    auto* track = h.add<MixerVolumeTrack>(300);
    track->setAccessibilityLabelText("Player volume");
    track->setMutedValueText("Muted");
    track->setVolume(1.37, false);
    VolumeParent parent(*track);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(track);
    ASSERT_NE(a, nullptr);
    // The pieces a track is built from, such as its scroll overlay, must not be announced as
    // children of the slider.
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->text(QAccessible::Name), "Player volume");
    EXPECT_EQ(a->text(QAccessible::Value), "137%");
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // One increase adds 0.05, from 1.37 to 1.42, and reaches the parent through onChange just as
    // pointer input does.
    EXPECT_NEAR(parent.reported.back(), 1.42, 1e-9);
    // Mute takes the place of the percentage: the value is the muted text, not 50%.
    track->setVolume(0.5, true);
    EXPECT_EQ(a->text(QAccessible::Value), "Muted");
}

TEST_F(TrackTest, ScrollOverlayFollowsTheTrackAndItsTint) {
    DarkHost h;
    auto* track = h.add<MixerVolumeTrack>(300);
    VolumeParent parent(*track);
    track->setVolume(0.95, false);
    // Calls the handler the track gave its overlay, leaving the overlay's wheel processing out.
    // One step takes 0.95 to exactly 1.0.
    track->scrollOverlay()->onScrollDelta(1, false, false);
    EXPECT_DOUBLE_EQ(parent.reported.back(), 1.0);
    EXPECT_EQ(track->scrollOverlay()->geometry(), track->rect());
    EXPECT_EQ(track->scrollOverlay()->context, ScrollWheelTargetContext::insideVerticalScrollView);
    track->setVolume(1.5, false);
    EXPECT_EQ(track->scrollOverlay()->hoverTintColor, systemOrangeTint());
    // The volume is still above unity, so this shows that the muted red wins over the boost's
    // orange.
    track->setVolume(1.5, true);
    EXPECT_EQ(track->scrollOverlay()->hoverTintColor, systemRedTint());
}

TEST_F(TrackTest, ADisabledMasterIgnoresEverythingAndTakesNoFocus) {
    DarkHost h;
    auto* master = h.add<MasterVolumeTrack>(200);
    int changes = 0, resets = 0;
    master->onChange = [&](double) { ++changes; };
    master->onReset = [&] { ++resets; };
    // The callbacks are already in place, so the zero counts below also require that setting the
    // volume from code reports nothing.
    master->setVolume(0.5, false);
    master->setDisabled(true);
    press(*master, 100);
    release(*master, 100);
    doubleClick(*master, 100);
    EXPECT_FALSE(key(*master, Qt::Key_Right));
    // Goes in by the overlay's wheel entry. Calling onScrollDelta directly, as other tests do,
    // would bypass the overlay's own isDisabled.
    master->scrollOverlay()->handleScrollWheel(1, false, false, {});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(master->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(master->scrollOverlay()->isDisabled);
}

TEST_F(TrackTest, ToneAndAmountTracksBracketDragsAndRouteStepsApart) {
    DarkHost h;
    auto* tone = h.add<QuickEQMacroTrack>(240);
    auto* amount = h.add<TactileIntensityTrack>(200, 20);
    std::vector<bool> bracket;
    std::vector<double> drags, steps;
    tone->onDragStateChanged = [&](bool on) { bracket.push_back(on); };
    tone->onChange = [&](double v) { drags.push_back(v); };
    tone->onScrollChange = [&](double v) { steps.push_back(v); };
    // The press and the single move give the two values expected in drags; the release must add
    // none.
    press(*tone, 125);
    move(*tone, 180);
    release(*tone, 180);
    // Hiding after the release must not close the drag a second time: the bracket stays one true
    // and one false.
    tone->hide();
    EXPECT_EQ(bracket, (std::vector<bool>{true, false}));
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_NEAR(drags[0], 0.5, 1e-9);
    // An arrow key arrives at onScrollChange, so the owner can tell a step from a drag. sendEvent
    // reaches the track even though it is hidden by now.
    key(*tone, Qt::Key_Left);
    EXPECT_EQ(steps, std::vector<double>{-1.0});

    std::vector<double> amounts;
    amount->onChange = [&](double v) { amounts.push_back(v); };
    amount->setValue(0.5);
    // Unlike the tone track, this one reports a step through onChange: one scroll step takes 0.5
    // to 0.54.
    amount->scrollOverlay()->onScrollDelta(1, false, false);
    EXPECT_NEAR(amounts.back(), 0.54, 1e-9);
}

TEST_F(TrackTest, TheDarkVolumeTrackDrawsItsKnobOnUnityOverTheBlueFill) {
    DarkHost h;
    auto* unity = h.add<MixerVolumeTrack>(300);
    unity->setVolume(1.0, false);
    GrabProbe probe(*unity);
    const int mid = unity->height() / 2;
    // Three samples along the middle row: the knob at unity, the fill before it and the bare
    // groove after it. The groove is checked with the wide distance of 40, so a slightly different
    // blue would not count as unfilled.
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(198, mid), Qt::white, 8));
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(100, mid), toQColor(darkPalette.accentBlue()), 6));
    EXPECT_FALSE(GrabProbe::isNear(probe.pixel(260, mid), toQColor(darkPalette.accentBlue()), 40));

    auto* boost = h.add<MixerVolumeTrack>(300);
    boost->setVolume(1.5, false);
    GrabProbe boosted(*boost);
    const QColor end = boosted.pixel(240, mid);
    // High red with low blue rules out both the blue fill and the white knob, so the boosted end
    // must have a warm colour. At 100 px, well below unity, the fill has to stay blue.
    EXPECT_GT(end.red(), 200);
    EXPECT_LT(end.blue(), 130);
    EXPECT_TRUE(GrabProbe::isNear(boosted.pixel(100, mid), toQColor(darkPalette.accentBlue()), 6));
}

TEST_F(TrackTest, ADisabledMasterIsDrawnAtFortyFivePercent) {
    DarkHost h(200);
    auto* master = h.add<MasterVolumeTrack>(200);
    master->setVolume(0.5, false);
    // 2 + 89 + 9 = 100, the middle of the 200 px track, which is where a volume of 0.5 puts the
    // knob's centre.
    const QPoint knobCentre(2 + 89 + 9, 12);
    GrabProbe enabled(h.host);
    EXPECT_TRUE(GrabProbe::isNear(enabled.pixel(knobCentre.x(), knobCentre.y()), Qt::white, 8));
    master->setDisabled(true);
    GrabProbe disabled(h.host);
    const QColor dim = disabled.pixel(knobCentre.x(), knobCentre.y());
    // White at 45 % over black is 0.45 * 255 = 114.75, so a red value from 105 to 124 passes. The
    // host is grabbed, not the track, so that the black beneath is part of the blend.
    EXPECT_NEAR(dim.red(), 0.45 * 255, 10);
}

TEST_F(TrackTest, MetersRepaintOnlyWhenWhatTheyDrawChanged) {
    MixerMeterModel meters;
    DarkHost h;
    auto* meter = new AppMiniMeterView(&h.host);
    meter->resize(100, 3);
    meter->setTheme(AppThemeMode::dark, false);
    meter->setAppKey("com.example.player");
    meter->setMeters(&meters);
    // Setting up the view may already have asked for repaints, so later counts are compared with
    // this one and not with zero.
    const uint64_t start = meter->repaintRequests();
    // Another app's level changes nothing this meter draws, so it may not cost a repaint.
    meters.update({{"com.example.other", 0.5f}}, 0.2f, 0.2f);
    EXPECT_EQ(meter->repaintRequests(), start);
    meters.update({{"com.example.player", 0.5f}}, 0.2f, 0.2f);
    EXPECT_EQ(meter->repaintRequests(), start + 1);
    // Level 0.5 of the view's 100 px.
    EXPECT_DOUBLE_EQ(meter->look().barWidth, 50);

    auto* master = h.add<MasterVolumeTrack>(200, 10);
    master->setVolume(1.0, false);
    master->setMeters(&meters);
    meters.update({{"com.example.player", 0.5f}}, 0.5f, 0.01f);
    EXPECT_TRUE(master->shimmer()->look().isVisible);
    EXPECT_EQ(master->shimmer()->width(), 200);
    // The first of the two master levels drives the top bar: 0.5 of the 182 px a bar can reach on
    // a 200 px track is 91 px.
    EXPECT_DOUBLE_EQ(master->shimmer()->look().topWidth, 0.5 * 182);
    master->setVolume(1.0, true);
    // The host is not shown in this test, so isVisible() would be false in any case. isVisibleTo()
    // tells whether the overlay itself has been hidden within the master.
    EXPECT_FALSE(master->shimmer()->isVisibleTo(master));
}

/// A shown 200 px master track 3 px down a dark host, given the meters and a first frame.
struct ShownMaster {
    ShownMaster(double volume, float left, float right) {
        master->setVolume(volume, false);
        master->setMeters(&meters);
        // Shown before the first levels arrive, so they reach a visible window.
        h.host.show();
        meters.update({}, left, right);
    }
    MixerMeterModel meters;
    DarkHost h;
    // Made inside the host, so it has to be declared after it. The constructor body then finds
    // model, host and track ready.
    MasterVolumeTrack* master = h.add<MasterVolumeTrack>(200, 3);
};

TEST_F(TrackTest, AShimmerFrameRepaintsOnlyTheBarsItChangesAndShowsWhatAWholeRepaintShows) {
    ShownMaster shown(1.0, 0.2f, 0.3f);
    MixerMeterModel& meters = shown.meters;
    DarkHost& h = shown.h;
    MasterVolumeTrack* master = shown.master;
    // Gets the window's first full paint over before the filter is installed; recorded as part of
    // a frame, it would cover the whole track.
    screenPixels(h.host);
    PaintedRegions regions;
    // The bars begin 7 px in, 6.5 px tall about the middle of the 24 px track, at most 182 px long.
    for (const auto& [left, right] : std::vector<std::pair<float, float>>{{0.5f, 0.2f}, {0.1f, 0.05f}, {0.3f, 0.4f}}) {
        SCOPED_TRACE(left);
        // The filter is on only while a frame is drawn, so the whole repaint used as the reference
        // does not widen the recorded region.
        master->installEventFilter(&regions);
        meters.update({}, left, right);
        const QImage live = screenPixels(h.host);
        master->removeEventFilter(&regions);
        h.host.update();
        EXPECT_EQ(live, screenPixels(h.host));
    }
    ASSERT_FALSE(regions.painted.isEmpty());
    const QRect r = regions.painted.boundingRect();
    // The bars span rows 8.75 to 15.25, so antialiasing touches rows 8 to 15, and the bounds allow
    // one more on each side. Across the three frames and the starting picture the longest bar is
    // 0.5 * 182 = 91 px, which puts the right limit at 7 + 91 + 1 = 99.
    EXPECT_GE(r.top(), 7);
    EXPECT_LE(r.bottom(), 16);
    EXPECT_GE(r.left(), 6);
    EXPECT_LE(r.right(), 7 + int(std::ceil(0.5 * 182)) + 1) << "the knob's end of the track stays as it was";
}

// The columns where two grabs of the same size differ.
std::vector<int> differingColumns(const QImage& a, const QImage& b) {
    std::vector<int> columns;
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                columns.push_back(x);
                // One differing pixel settles the column, so each is listed once, in ascending
                // order. Comparing the list with an empty one makes a failure print where the
                // pictures part.
                break;
            }
    return columns;
}

TEST_F(TrackTest, EveryShimmerFrameLeavesTheMasterFillAsAWholeRepaintDrawsIt) {
    // The fill's gradient under the bars must not depend on where a frame's repaint begins.
    struct Case {
        const char* name;
        AppThemeMode look;
        int width;
        double volume;
    };
    const std::vector<Case> cases{
        {"dark, full", AppThemeMode::dark, 200, 1.0},   {"dark, 60 %", AppThemeMode::dark, 240, 0.6},
        {"light, full", AppThemeMode::light, 240, 1.0}, {"light, 35 %", AppThemeMode::light, 200, 0.35},
        {"light, 80 %", AppThemeMode::light, 300, 0.8},
    };
    // The two bars grow and shrink, at times in opposite directions, and drop back from full
    // length at the end. Frames therefore have both new bar to draw and old bar to clear.
    const std::vector<std::pair<float, float>> frames{
        {0.2f, 0.3f}, {0.5f, 0.2f}, {0.9f, 0.7f}, {0.1f, 0.05f}, {0.65f, 0.8f}, {0.3f, 0.4f}, {1.0f, 1.0f}, {0.45f, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MixerMeterModel meters;
        // With 20 px to spare and the track moved to x = 5 below, the host shows at both ends and
        // the track does not begin at the window's edge.
        DarkHost h(c.width + 20);
        auto* master = h.add<MasterVolumeTrack>(c.width, 3);
        // Must follow add(), which has just set the dark look.
        master->setThemeMode(c.look);
        master->move(5, 3);
        master->setVolume(c.volume, false);
        master->setMeters(&meters);
        h.host.show();
        screenPixels(h.host);
        for (const auto& [left, right] : frames) {
            SCOPED_TRACE(left);
            meters.update({}, left, right);
            const QImage live = screenPixels(*master);
            // The whole repaint at the same levels is the reference. It also replaces what the
            // frame drew, so an error in one frame does not carry over to the next.
            master->update();
            EXPECT_EQ(differingColumns(live, screenPixels(*master)), std::vector<int>{});
        }
    }
}

TEST_F(TrackTest, ARepaintOfAnyPartOfTheMasterTrackShowsWhatAWholeRepaintShows) {
    // The 200 px track's groove is 22 px tall from row 1, its outline on the groove's edge.
    ShownMaster shown(0.7, 0.6f, 0.4f);
    DarkHost& h = shown.h;
    MasterVolumeTrack* master = shown.master;
    // The window's activation hands the track the focus: the unfocused pass takes it away after.
    for (int i = 0; i < 100 && !h.host.isActiveWindow(); ++i) QApplication::processEvents();
    // The wait above gives up after 100 rounds of events. In an inactive window hasFocus() is
    // false, so the focused pass could not be set up.
    ASSERT_TRUE(h.host.isActiveWindow());
    for (const bool focused : {false, true}) {
        if (focused) {
            master->setFocus();
            ASSERT_TRUE(master->hasFocus());
        } else {
            master->clearFocus();
            ASSERT_FALSE(master->hasFocus());
        }
        master->update();
        // Taken again in each pass, because the focus changes what the track draws.
        const QImage whole = screenPixels(*master);
        struct Case {
            const char* name;
            QRect region;
        };
        for (const Case& c : std::vector<Case>{{"the shimmer's rows", QRect(6, 7, 120, 10)},
                                               {"the outline's top row and the two beneath", QRect(20, 1, 100, 3)},
                                               {"rows just inside the outline", QRect(20, 3, 100, 4)},
                                               {"the left end", QRect(0, 0, 12, 24)},
                                               {"the right end", QRect(186, 4, 14, 16)},
                                               {"a row by the bottom", QRect(40, 19, 60, 3)}}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(focused);
            // repaint() draws at once and only within this rectangle, whereas update() without
            // arguments would mark the whole track. The rectangle is in the track's own
            // coordinates: QRect(6, 7, 120, 10) covers rows 7 to 16.
            master->repaint(c.region);
            EXPECT_EQ(differingColumns(screenPixels(*master), whole), std::vector<int>{});
            // What a wrong repaint left must not reach the next case.
            master->update();
            screenPixels(*master);
        }
    }
}

TEST_F(TrackTest, TheShimmersBarsStayInsideTheRoundedFillTheyLieOn) {
    // The overlay is the fill's size, 22 px tall with half-height ends (narrower than 22 px, the
    // ends are half the width across); a pixel whose centre lies outside it keeps the backdrop.
    const auto outside = [](double x, double y, double w) {
        const double rx = std::min(11.0, w / 2), ry = 11;
        // dx is how far the point lies beyond the straight middle part, zero within it; dy is its
        // distance from the middle row. For w = 40, rx is 11 and the straight part reaches 9 px
        // from the centre. The corner pixel at (0.5, 0.5) then has dx = 19.5 - 9 = 10.5 and dy =
        // 10.5, and the sum of squares is about 1.82, so it is outside.
        const double dx = std::max(0.0, std::abs(x - w / 2) - (w / 2 - rx)), dy = std::abs(y - 11);
        return (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) > 1;
    };
    // 19 and 21 are narrower than the 22 px height and have no straight part; the others do. The
    // full level takes the bars to their greatest length, the low one leaves them very short.
    for (const int width : {19, 21, 24, 40, 182}) {
        for (const float level : {1.0f, 0.03f}) {
            SCOPED_TRACE(width);
            SCOPED_TRACE(level);
            MixerMeterModel meters;
            DarkHost h(200);
            // Made without a master track, so the test can set the overlay's width directly.
            auto* shimmer = new MasterStereoShimmerOverlay(&h.host);
            shimmer->setGeometry(0, 4, width, 22);
            shimmer->setLightAppearance(true);
            shimmer->setMeters(&meters);
            meters.update({}, level, level);
            ASSERT_TRUE(shimmer->look().isVisible);
            h.host.show();
            const QImage pixels = screenPixels(*shimmer);
            int drawn = 0, strays = 0;
            for (int y = 0; y < 22; ++y)
                for (int x = 0; x < width; ++x) {
                    // The host is pure black, so any other colour was drawn by the overlay, down
                    // to a faint antialiased edge.
                    const bool lit = pixels.pixel(x, y) != qRgb(0, 0, 0);
                    drawn += lit;
                    strays += lit && outside(x + 0.5, y + 0.5, width);
                }
            // An overlay that drew nothing would have no strays either, so this keeps the next
            // check from passing for that reason.
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(strays, 0);
        }
    }
}

TEST(QuarterArcCapsule, IsTheRoundedRectanglesCapsulePointForPointAndFillsItsPixels) {
    // The meters' bars, glows and shimmer bars, a capsule taller than wide, whole and eighth
    // pixel places, then a seeded sweep: widths whose radius share rounds a bit off 100 % of the
    // half side move every corner's points by that bit.
    std::vector<QRectF> rects{{0, 0.25, 137.3, 2.5},  {-1, -0.25, 139.3, 3.5}, {0, 0.5, 55.123, 2},
                              {7, 8, 182, 2},         {7, 12.5, 6, 2},          {0.375, 3, 2, 9.5},
                              {12, 4, 4, 4},          {0, 0, 0.3, 2.5},         {3.125, 1.875, 200.625, 22}};
    // The fixed seed repeats the same sweep on each run, so the rect number printed by a failure
    // can be found again.
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 20000; ++i) {
        // About half the positions fall on eighths of a pixel from 0 to 8; the rest lie anywhere
        // in that span.
        const double x = unit(random) < 0.5 ? std::round(unit(random) * 64) / 8 : unit(random) * 8;
        // The added 0.125 or 0.001 keeps the width above zero even when the draw gives 0. Widths
        // on the grid run from 0.125 to 375.125, the others up to about 400. The height below is
        // kept positive in the same way.
        const double w = unit(random) < 0.3 ? std::round(unit(random) * 3000) / 8 + 0.125 : unit(random) * 400 + 1e-3;
        const double h = unit(random) < 0.5 ? std::round(unit(random) * 64) / 8 + 0.125 : unit(random) * 28 + 1e-3;
        rects.emplace_back(x - 1, x / 2, w, h);
    }
    int compared = 0;
    // Large enough for the whole sweep: with the painter's shift the farthest right edge is about
    // 7 + 400 + 3 = 410 and the lowest about 4 + 28 + 2 = 34. No difference can be lost to
    // clipping at the border.
    QImage expected(420, 40, QImage::Format_ARGB32_Premultiplied), drawn(expected.size(), expected.format());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        const QPainterPath reference = capsulePath(r), quick = quarterArcCapsulePath(r);
        ASSERT_EQ(quick.elementCount(), reference.elementCount()) << i;
        for (int e = 0; e < reference.elementCount(); ++e) {
            // Compared with ==, without a tolerance, so a difference in the last bit of one
            // coordinate fails. Curve control points are elements too and are held to the same
            // rule.
            const QPainterPath::Element a = reference.elementAt(e), b = quick.elementAt(e);
            ASSERT_TRUE(a.type == b.type && a.x == b.x && a.y == b.y)
                << "rect " << i << " (" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height()
                << ") element " << e;
        }
        // Paths are compared for each rect, pixels for one in ten: 0, 10 and so on to 20000 of the
        // 20009 rects. That makes 2001 comparisons, just over the count required at the end.
        if (i % 10 != 0) continue;
        // A gradient or a translucent colour, antialiased or not, at full and reduced opacity.
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.1f));
        g.setColorAt(0.5, QColor(20, 120, 240));
        g.setColorAt(1, QColor(250, 140, 20, 200));
        // Only multiples of 10 get here, and the three tests on i mix the settings. i = 10 is a
        // plain colour, antialiased, at full opacity; i = 30 is a colour without antialiasing; i =
        // 40 is a gradient, antialiased, at 0.35.
        const QBrush brush = i % 20 == 0 ? QBrush(g) : QBrush(QColor(30, 200, 100, 120));
        for (auto [image, path] : {std::pair{&expected, &reference}, std::pair{&drawn, &quick}}) {
            // The starting colour is itself translucent, so a difference in the resulting alpha
            // counts as well as one in colour.
            image->fill(QColor(40, 40, 50, 230));
            // Lives for one pass of the loop, so painting on the image has ended before the two
            // are compared.
            QPainter p(image);
            p.setRenderHint(QPainter::Antialiasing, i % 30 != 0);
            p.translate(3, 2);
            p.setOpacity(i % 40 == 0 ? 0.35 : 1);
            p.fillPath(*path, brush);
        }
        ASSERT_EQ(drawn, expected) << "rect " << i;
        ++compared;
    }
    EXPECT_GT(compared, 2000);
}

TEST(QuarterArcCapsule, APathKeptFromFillToFillDrawsWhatANewPathDraws) {
    // One path carried through capsules that close with and without a last line, a tall one, a
    // sliver and a long one, each after one of another shape: nothing of the last may stay.
    const std::vector<QRectF> rects{{0, 0.25, 137.3, 2.5}, {0.375, 3, 2, 9.5},    {-1, -0.25, 139.3, 3.5},
                                    {0, 0, 0.3, 2.5},      {7, 8, 182, 2},        {3.125, 1.875, 200.625, 22},
                                    {12, 4, 4, 4},         {0, 0.5, 55.123, 2},   {7, 12.5, 6, 2}};
    // Declared outside both loops so that each fill finds the previous capsule's elements in it.
    // The first round starts from an empty path; the second starts from the last rect of the
    // first.
    QPainterPath kept;
    QImage fresh(420, 40, QImage::Format_ARGB32_Premultiplied), reused(fresh.size(), fresh.format());
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const QRectF& r = rects[i];
            SCOPED_TRACE(testing::Message() << "rect " << i << " round " << round);
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.1f));
            g.setColorAt(1, QColor(250, 140, 20, 200));
            // Neighbouring rects get different kinds of brush, so the kept path is used with a
            // gradient and a plain colour in turn.
            const QBrush brush = i % 2 ? QBrush(g) : QBrush(QColor(30, 200, 100, 120));
            for (QImage* image : {&fresh, &reused}) {
                image->fill(QColor(40, 40, 50, 230));
                QPainter p(image);
                p.setRenderHint(QPainter::Antialiasing);
                // Moves the rect that begins at -1, -0.25 wholly into the image.
                p.translate(3, 2);
                if (image == &fresh)
                    fillCapsule(p, r, brush);
                else
                    fillCapsule(p, r, brush, kept);
            }
            const QPainterPath reference = quarterArcCapsulePath(r);
            // After the fill the kept path must hold this capsule and nothing else. Checking its
            // elements finds a leftover that paints nothing and so would not show in the pixels.
            ASSERT_EQ(kept.elementCount(), reference.elementCount());
            for (int e = 0; e < reference.elementCount(); ++e) {
                const QPainterPath::Element a = reference.elementAt(e), b = kept.elementAt(e);
                ASSERT_TRUE(a.type == b.type && a.x == b.x && a.y == b.y) << "element " << e;
            }
            ASSERT_EQ(reused, fresh);
        }
}

TEST_F(TrackTest, AMasterTrackDrawsItsBackdropOnlyOverAnOpaqueFirstFillAndWhileEnabled) {
    // On the black host the backdrop is black alone; a translucent first fill would leave
    // whatever lies further down unaccounted for, and a disabled track is dimmed over nothing.
    MixerMeterModel meters;
    DarkHost h;
    auto* master = h.add<MasterVolumeTrack>(200, 3);
    master->setVolume(0.6, false);
    master->setMeters(&meters);
    h.host.show();
    meters.update({}, 0.7f, 0.5f);
    screenPixels(h.host);
    struct Case {
        const char* name;
        std::vector<QColor> fills;
        bool disabled;
        bool drawsIt;
    };
    // Opacity is asked of the first fill alone: a clear fill on top of black is accepted, while
    // half-transparent black at the bottom is not.
    const std::vector<Case> cases{
        {"the host's black", {Qt::black}, false, true},
        {"black under a clear fill", {Qt::black, QColor(255, 255, 255, 0)}, false, true},
        {"a translucent first fill", {QColor(0, 0, 0, 128)}, false, false},
        {"no fills", {}, false, false},
        {"disabled", {Qt::black}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master->setDisabled(c.disabled);
        master->setBackdrop(c.fills);
        EXPECT_EQ(master->drawsItsBackdrop(), c.drawsIt);
        meters.update({}, 0.4f, 0.8f);
        const QImage frame = screenPixels(h.host);
        // With no backdrop of its own the track shows the host's black at the same levels, which
        // is the picture the frame has to match.
        master->setBackdrop({});
        const QImage reference = screenPixels(h.host);
        EXPECT_EQ(frame, reference);
        // Returns to the levels the test began with, so that 0.4 and 0.8 are a change again in the
        // next case and make a new frame.
        meters.update({}, 0.7f, 0.5f);
    }
}

TEST_F(TrackTest, AMasterTrackDrawingItsBackdropFollowsEveryChangeAsTheWidgetsBeneathWouldDrawIt) {
    // Each step changes what lies under the shimmer: the fill's length, the track's width, its
    // look, the colour beneath. A shimmer frame and a whole repaint of the track drawing its
    // backdrop must show what the track shows over a host drawing that colour itself.
    struct Step {
        const char* name;
        double volume;
        int width;
        AppThemeMode look;
        QColor beneath;
    };
    const std::vector<Step> steps{
        {"dark, 60 %", 0.6, 200, AppThemeMode::dark, Qt::black},
        {"the fill shorter", 0.3, 200, AppThemeMode::dark, Qt::black},
        {"wider", 0.3, 260, AppThemeMode::dark, Qt::black},
        {"another colour beneath", 0.3, 260, AppThemeMode::dark, QColor(30, 60, 90)},
        {"the light look", 0.8, 260, AppThemeMode::light, QColor(230, 230, 235)},
        {"no fill", 0, 260, AppThemeMode::light, QColor(230, 230, 235)},
        {"full", 1, 180, AppThemeMode::dark, Qt::black},
    };
    MixerMeterModel meters;
    DarkHost h;
    auto* master = h.add<MasterVolumeTrack>(200, 3);
    // Keeps the focus outline out of the pictures, since a newly shown window may give its track
    // the focus.
    master->setFocusPolicy(Qt::NoFocus);
    master->setMeters(&meters);
    h.host.show();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        QPalette pal = h.host.palette();
        pal.setColor(QPalette::Window, s.beneath);
        // The host paints the very colour the backdrop names, so a grab with the backdrop removed
        // is a valid reference.
        h.host.setPalette(pal);
        master->setThemeMode(s.look);
        master->resize(s.width, master->height());
        master->setVolume(s.volume, false);
        // The second fill is fully transparent and changes no pixel; it makes the track handle a
        // list of more than one fill.
        master->setBackdrop({s.beneath, QColor(255, 255, 255, 0)});
        // Must hold in the step with volume 0 too, where no fill covers the groove.
        ASSERT_TRUE(master->drawsItsBackdrop());
        for (const float level : {0.9f, 0.35f}) {
            // The second level moves against the first: 0.9 goes with 0.55, then 0.35 with 0.825.
            // One bar shrinks while the other grows.
            meters.update({}, level, 1 - level / 2);
            const QImage frame = screenPixels(h.host);
            master->update();
            const QImage whole = screenPixels(h.host);
            master->setBackdrop({});
            master->update();
            const QImage reference = screenPixels(h.host);
            // Put back before the next level arrives, because that frame has to be drawn with the
            // backdrop again.
            master->setBackdrop({s.beneath, QColor(255, 255, 255, 0)});
            EXPECT_EQ(differingColumns(frame, reference), std::vector<int>{}) << level;
            EXPECT_EQ(differingColumns(whole, reference), std::vector<int>{}) << level;
        }
    }
}

TEST_F(TrackTest, AMiniMeterFrameRepaintsOnlyUpToTheLongerBarAndShowsWhatAWholeRepaintShows) {
    MixerMeterModel meters;
    DarkHost h;
    auto* meter = new AppMiniMeterView(&h.host);
    meter->setGeometry(10, 10, 100, 3);
    meter->setTheme(AppThemeMode::dark, false);
    meter->setAppKey("com.example.player");
    meter->setMeters(&meters);
    h.host.show();
    meters.update({{"com.example.player", 0.5f}}, 0, 0);
    // Completes the first full paint, so the filter records only what a new level causes.
    screenPixels(h.host);
    PaintedRegions regions;
    // From a 50 px bar, bars of 25, 75, 12.5 and 50 px of the 100 px groove; the glow reaches a
    // pixel past each end and its edge one more.
    struct Case {
        float level;
        int rightmost;
    };
    // Each limit is the longer of the old and the new bar plus 2 px. From 50 to 25 px it is 52,
    // from 25 to 75 it is 77, from 75 down to 12.5 it is still 77, and from 12.5 to 50 it is 52.
    // The cases depend on their order, since each starts from the bar the last one left.
    for (const Case& c : std::vector<Case>{{0.25f, 52}, {0.75f, 77}, {0.125f, 77}, {0.5f, 52}}) {
        SCOPED_TRACE(c.level);
        // Cleared for each case because the limits differ; a region left from a 77 px case would
        // break the 52 px one after it.
        regions.painted = QRegion();
        meter->installEventFilter(&regions);
        meters.update({{"com.example.player", c.level}}, 0, 0);
        const QImage live = screenPixels(h.host);
        meter->removeEventFilter(&regions);
        // The bounding rectangle of an empty region has its right edge at -1, which would meet the
        // limit with nothing painted.
        ASSERT_FALSE(regions.painted.isEmpty());
        EXPECT_LE(regions.painted.boundingRect().right(), c.rightmost) << "the groove past both bars stays as it was";
        h.host.update();
        EXPECT_EQ(live, screenPixels(h.host));
    }
}

TEST_F(TrackTest, KeptTrackLayersFollowEveryChangeAsAFreshTrackAndMeterDrawThem) {
    // Each step changes what the kept groove and fill are drawn from; the live pair must show
    // what a pair built fresh in that state shows.
    struct State {
        const char* name;
        AppThemeMode look;
        int width;
        double volume;
        float appLevel;
    };
    const std::vector<State> steps{
        {"dark, 60 %, playing", AppThemeMode::dark, 200, 0.6, 0.5f},
        {"the fill shorter", AppThemeMode::dark, 200, 0.3, 0.5f},
        {"the meter silent: a fainter groove", AppThemeMode::dark, 200, 0.3, 0},
        {"wider", AppThemeMode::dark, 260, 0.3, 0.4f},
        {"full", AppThemeMode::dark, 260, 1.0, 0.4f},
        {"the light look", AppThemeMode::light, 260, 1.0, 0.4f},
        {"back to dark", AppThemeMode::dark, 260, 0.6, 0.7f},
    };
    struct Pair {
        // Before the host: the meter views it owns unsubscribe from the model as they go.
        MixerMeterModel meters;
        DarkHost host{300};
        // Gets no meter model, so the comparison is about its groove and fill; the levels go to
        // the mini meter alone.
        MasterVolumeTrack* master = host.add<MasterVolumeTrack>(200, 0);
        AppMiniMeterView* meter = new AppMiniMeterView(&host.host);
        // Apart on the screen, as the grabs read it.
        explicit Pair(int top) {
            // A new window would take the focus and with it the master's outline.
            master->setFocusPolicy(Qt::NoFocus);
            meter->setAppKey("com.example.player");
            meter->setMeters(&meters);
            host.host.move(0, top);
            host.host.show();
        }
        // Brings either pair to a state by the same calls in the same order. The meter sits at row
        // 26, below the 24 px track, and its 3 px still fit the 30 px host.
        void set(const State& s) {
            master->setThemeMode(s.look);
            master->resize(s.width, master->height());
            master->setVolume(s.volume, false);
            meter->setTheme(s.look, false);
            meter->setGeometry(0, 26, s.width, 3);
            meters.update({{"com.example.player", s.appLevel}}, 0, 0);
        }
    };
    // Lives through all the steps, so whatever it kept from one is still there at the next. The
    // pair it is compared with is built and destroyed within each step.
    Pair live(0);
    for (const State& s : steps) {
        SCOPED_TRACE(s.name);
        live.set(s);
        Pair fresh(100);
        fresh.set(s);
        // The new window's first exposure.
        screenPixels(fresh.host.host);
        EXPECT_EQ(differingColumns(screenPixels(*live.master), screenPixels(*fresh.master)), std::vector<int>{});
        EXPECT_EQ(differingColumns(screenPixels(*live.meter), screenPixels(*fresh.meter)), std::vector<int>{});
    }
}

TEST_F(TrackTest, AMiniMeterFollowingTheSystemLookFollowsItsWindowsPalette) {
    // A meter in the system look takes light or dark from its window's palette, which may change
    // while it shows; after each change it draws what a meter made in that window draws.
    struct Step {
        const char* name;
        QColor window;
    };
    const auto makeHost = [](QWidget& host, const QColor& window, int top) {
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, window);
        host.setPalette(pal);
        host.setAutoFillBackground(true);
        host.setGeometry(0, top, 120, 10);
    };
    MixerMeterModel meters;
    // Set before a meter is attached, so a meter has to take up the level the model already holds.
    meters.update({{"com.example.player", 0.8f}}, 0, 0);
    const auto addMeter = [&meters](QWidget& host) {
        auto* meter = new AppMiniMeterView(&host);
        meter->setGeometry(10, 3, 100, 3);
        meter->setTheme(AppThemeMode::system, false);
        meter->setAppKey("com.example.player");
        meter->setMeters(&meters);
        host.show();
        return meter;
    };
    QWidget liveHost;
    // Starts black, so the steps to light and then back to dark cross over in both directions.
    makeHost(liveHost, Qt::black, 0);
    AppMiniMeterView* live = addMeter(liveHost);
    for (const Step& s : std::vector<Step>{{"light", QColor(236, 236, 236)}, {"dark", QColor(30, 30, 30)}}) {
        SCOPED_TRACE(s.name);
        // Repeats the same geometry, so the palette's window colour is all that changes. No setter
        // of the live meter is called; it has to notice by itself.
        makeHost(liveHost, s.window, 0);
        QWidget freshHost;
        makeHost(freshHost, s.window, 100);
        AppMiniMeterView* fresh = addMeter(freshHost);
        screenPixels(freshHost);
        // Compares the values the meters draw from as well as the pixels, which tells a wrongly
        // chosen look from a stale picture.
        EXPECT_EQ(live->look(), fresh->look());
        EXPECT_EQ(differingColumns(screenPixels(*live), screenPixels(*fresh)), std::vector<int>{});
    }
}

TEST_F(TrackTest, EveryTrackInItsStatesMakesTheTracksScreenshot) {
    MixerMeterModel meters;
    meters.update({{"com.example.player", 0.62f}, {"com.example.loud", 0.9f}}, 0.7f, 0.55f);
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette pal = sheet.palette();
    pal.setColor(QPalette::Window, toQColor(ThemePalette{ColorScheme::dark, AppThemeMode::dark, true}.windowFill()));
    pal.setColor(QPalette::WindowText, Qt::white);
    sheet.setPalette(pal);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    auto caption = [&](const char* text) { layout->addWidget(new QLabel(text, &sheet)); };
    // Stacks a caption, a volume track and its mini meter in the order of the calls, and returns
    // the track so the caller can give it the focus.
    auto volume = [&](const char* text, double v, bool muted, bool compact, const char* key) {
        caption(text);
        auto* t = new MixerVolumeTrack(&sheet);
        t->setThemeMode(AppThemeMode::dark);
        t->setCompact(compact);
        t->setVolume(v, muted);
        layout->addWidget(t);
        auto* m = new AppMiniMeterView(&sheet);
        m->setTheme(AppThemeMode::dark, false);
        m->setAppKey(key);
        m->setMuted(muted);
        m->setCompact(compact);
        m->setMeters(&meters);
        layout->addWidget(m);
        return t;
    };
    volume("Volume 50 % (meter 0.62)", 0.5, false, false, "com.example.player");
    // The model holds no level for this key, so the row shows a meter without a signal.
    volume("Volume 100 %", 1.0, false, false, "com.example.idle");
    volume("Volume 150 %, boosting (meter 0.9)", 1.5, false, false, "com.example.loud");
    volume("Volume muted", 0.8, true, false, "com.example.player");
    QWidget* focused = volume("Volume 80 %, focused, compact", 0.8, false, true, "com.example.player");
    // The three master rows share one volume and one pair of levels, so what differs between them
    // comes from the muted and disabled states.
    auto master = [&](const char* text, double v, bool muted, bool disabled) {
        caption(text);
        auto* t = new MasterVolumeTrack(&sheet);
        t->setThemeMode(AppThemeMode::dark);
        t->setVolume(v, muted);
        t->setDisabled(disabled);
        t->setMeters(&meters);
        layout->addWidget(t);
    };
    master("Master 60 % with the stereo shimmer", 0.6, false, false);
    master("Master muted", 0.6, true, false);
    master("Master disabled", 0.6, false, true);
    auto tone = [&](const char* text, double db) {
        caption(text);
        auto* t = new QuickEQMacroTrack(&sheet);
        t->setThemeMode(AppThemeMode::dark);
        t->setTint(darkPalette.accentOrange());
        t->setDB(db);
        layout->addWidget(t);
    };
    tone("Quick EQ −6 dB", -6);
    tone("Quick EQ 0 dB", 0);
    tone("Quick EQ +4.5 dB", 4.5);
    auto amount = [&](const char* text, double v) {
        caption(text);
        auto* t = new TactileIntensityTrack(&sheet);
        t->setThemeMode(AppThemeMode::dark);
        t->setAccents(darkPalette.accentViolet(), darkPalette.accentBlue());
        t->setValue(v);
        layout->addWidget(t);
    };
    amount("Intensity 0", 0);
    amount("Intensity 35 %", 0.35);
    amount("Intensity 100 %", 1.0);
    // Margins of 16 px on each side leave 328 px for the tracks. The height is the one the layout
    // asks for, so no row is squeezed.
    sheet.resize(360, sheet.sizeHint().height());
    sheet.show();
    // Given once the sheet is shown; the events are then processed before the picture is written,
    // so that layout, focus and painting can take effect.
    focused->setFocus();
    QCoreApplication::processEvents();
    writeScreenshot("tracks", sheet);
}
