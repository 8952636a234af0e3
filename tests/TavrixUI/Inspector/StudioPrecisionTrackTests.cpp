/*
 * Drives the real track widget with synthetic Qt events and checks what its owner hears, feels and
 * sees. Mouse events and wheel steps enter through the overlay, keys go to the track itself, and
 * accessibility actions come through Qt's interface. All of them end in the owner's callbacks,
 * which a small host records in order. The last tests grab the host and compare pixels of fill,
 * thumb and groove.
 */
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "UITestSupport/GrabProbe.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrix;
using namespace tavrix::test;

namespace {

const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};

// A track on the graphite window fill, recording every report as one word.
struct TrackHost {
    TrackHost(double value, std::optional<double> centre = std::nullopt, bool disabled = false) {
        // The duration is static and so shared by every track. At zero a grab cannot catch a hover
        // fade half way; the destructor puts 0.14 back for later tests.
        ScrollWheelTrackOverlay::hoverAnimationSeconds = 0;
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, toQColor(graphite.windowFill()));
        host.setPalette(pal);
        auto* column = new QVBoxLayout(&host);
        // Margins of 10 in a host 220 wide leave the track 200, so x = 40 stands for 0.2.
        column->setContentsMargins(10, 10, 10, 10);
        track = new StudioPrecisionTrack(haptics, &host);
        column->addWidget(track);
        state.normalizedValue = value;
        state.centerNormalized = centre;
        state.tint = bandColor(0);
        state.isDisabled = disabled;
        state.palette = graphite;
        state.accessibilityLabel = "Gain";
        state.accessibilityValue = "+0.0 dB";
        track->setState(state);
        track->onChangeNormalized = [this](double v) {
            // The order across kinds of report matters to the tests, so it is kept in one list and
            // the numbers in another.
            reports.push_back("change");
            values.push_back(v);
            // The owner renders again with the new value.
            state.normalizedValue = v;
            track->setState(state);
        };
        track->onReset = [this] { reports.push_back("reset"); };
        track->onDragStateChanged = [this](bool on) { reports.push_back(on ? "start" : "end"); };
        host.resize(220, 38);
        host.show();
    }
    ~TrackHost() { ScrollWheelTrackOverlay::hoverAnimationSeconds = 0.14; }

    void mouse(QEvent::Type type, double x, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Qt's buttons() tells what is held after the event, so a release carries none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const QPointF local(x, track->height() / 2.0);
        QMouseEvent event(type, local, track->mapToGlobal(local), Qt::LeftButton, held, mods);
        QCoreApplication::sendEvent(track->scrollOverlay(), &event);
    }
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, k, mods, QString(), repeat);
        // A new QKeyEvent starts out accepted. Without this call a key nobody handled would still
        // look taken.
        event.ignore();
        QCoreApplication::sendEvent(track, &event);
        return event.isAccepted();
    }

    QWidget host;
    HapticPlayer haptics;
    StudioPrecisionTrack* track;
    StudioTrackState state;
    std::vector<std::string> reports;
    std::vector<double> values;
};

} // namespace

TEST(StudioPrecisionTrack, APressAndDragReportStartValuesAndEndWithTheDetentPlayedOnce) {
    TrackHost h(0.3, 0.5);
    const double w = h.track->width();
    h.mouse(QEvent::MouseButtonPress, 0.3 * w);
    // 0.51 snaps to 0.5 and plays the detent. The host has set the state to 0.5 by the time 0.505
    // arrives, so that move reports 0.5 again without a second one.
    h.mouse(QEvent::MouseMove, 0.51 * w);
    h.mouse(QEvent::MouseMove, 0.505 * w);
    h.mouse(QEvent::MouseButtonRelease, 0.505 * w);
    EXPECT_EQ(h.reports, (std::vector<std::string>{"start", "change", "change", "change", "end"}));
    ASSERT_EQ(h.values.size(), 3u);
    EXPECT_NEAR(h.values[0], 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(h.values[1], 0.5);
    EXPECT_DOUBLE_EQ(h.values[2], 0.5);
    EXPECT_EQ(h.haptics.alignmentCount(), 1u);
}

TEST(StudioPrecisionTrack, ADoubleClickResetsOnItsSecondReleaseAfterThatDragEnds) {
    TrackHost h(0.7);
    // Qt sends press, release, double click, release, with no second press. The double click
    // therefore has to open a drag of its own, and the reset waits for that drag's end, so that no
    // later change overwrites it.
    h.mouse(QEvent::MouseButtonPress, 40);
    h.mouse(QEvent::MouseButtonRelease, 40);
    h.mouse(QEvent::MouseButtonDblClick, 40);
    h.mouse(QEvent::MouseButtonRelease, 40);
    EXPECT_EQ(h.reports, (std::vector<std::string>{"start", "change", "end", "start", "change", "end", "reset"}));
    EXPECT_EQ(h.haptics.alignmentCount(), 1u) << "the reset plays the alignment";
}

TEST(StudioPrecisionTrack, ArrowKeysStepWhileFocusedAndOtherKeysPassOn) {
    TrackHost h(0.5);
    h.track->setFocus();
    // Two fine steps give 0.508 and 0.516, because the host fed the first back; the plain Down
    // then takes off 0.035 and leaves 0.481.
    EXPECT_TRUE(h.key(Qt::Key_Right, Qt::AltModifier));
    EXPECT_TRUE(h.key(Qt::Key_Right, Qt::AltModifier, true)) << "auto-repeat counts";
    EXPECT_TRUE(h.key(Qt::Key_Down));
    EXPECT_FALSE(h.key(Qt::Key_A));
    ASSERT_EQ(h.values.size(), 3u);
    EXPECT_NEAR(h.values[0], 0.508, 1e-12);
    EXPECT_NEAR(h.values[1], 0.516, 1e-12);
    EXPECT_NEAR(h.values[2], 0.481, 1e-12);

    std::vector<std::pair<int, bool>> steps;
    h.track->onStepKey = [&](int s, bool fine) { steps.emplace_back(s, fine); };
    // Shift asks for fine steps just as Alt does.
    h.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(steps, (std::vector<std::pair<int, bool>>{{-1, true}}));
    EXPECT_EQ(h.values.size(), 3u) << "an owner's step replaces the built-in one";
}

TEST(StudioPrecisionTrack, TheAccessibilityElementReadsTheOwnersTextsAndAdjustsBySteps) {
    TrackHost h(0.5);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(h.track);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    EXPECT_EQ(element->text(QAccessible::Name), "Gain");
    EXPECT_EQ(element->text(QAccessible::Value), "+0.0 dB");
    // The overlay is a widget inside the track but must not show up as an element of its own.
    EXPECT_EQ(element->childCount(), 0);
    ASSERT_NE(element->actionInterface(), nullptr);
    // One step up is 0.04, and the step down starts from the updated 0.54.
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_EQ(h.values.size(), 2u);
    EXPECT_NEAR(h.values[0], 0.54, 1e-12);
    EXPECT_NEAR(h.values[1], 0.5, 1e-12);
}

TEST(StudioPrecisionTrack, ATrackHiddenMidDragReportsTheEndOnce) {
    TrackHost h(0.2);
    h.mouse(QEvent::MouseButtonPress, 30);
    h.mouse(QEvent::MouseMove, 60);
    // Hiding takes away the chance of a normal release, so it has to close the drag. The release
    // sent after showing the track again finds no drag open and adds no second end.
    h.track->hide();
    h.track->show();
    h.mouse(QEvent::MouseButtonRelease, 60);
    EXPECT_EQ(std::count(h.reports.begin(), h.reports.end(), "end"), 1);
    EXPECT_EQ(h.reports.back(), "end");
}

TEST(StudioPrecisionTrack, ADisabledTrackIgnoresEveryInputAndTakesNoFocus) {
    // Goes through all the ways in: mouse, double click, key, accessibility step and wheel. A
    // check missing from one of them would leave a report behind.
    TrackHost h(0.3, 0.5, true);
    h.mouse(QEvent::MouseButtonPress, 30);
    h.mouse(QEvent::MouseMove, 90);
    h.mouse(QEvent::MouseButtonRelease, 90);
    h.mouse(QEvent::MouseButtonDblClick, 90);
    h.mouse(QEvent::MouseButtonRelease, 90);
    EXPECT_FALSE(h.key(Qt::Key_Right));
    h.track->accessibleSliderStep(1);
    h.track->scrollOverlay()->handleScrollWheel(1, false, false, {});
    EXPECT_TRUE(h.reports.empty());
    EXPECT_EQ(h.haptics.alignmentCount(), 0u);
    EXPECT_EQ(h.track->focusPolicy(), Qt::NoFocus);
}

TEST(StudioPrecisionTrack, AWheelFromTheOverlayStepsTheValueWithTheCentreDetent) {
    TrackHost h(0.47, 0.5);
    // 0.47 + 0.032 = 0.502 lies in the centre window and becomes 0.5.
    h.track->scrollOverlay()->handleScrollWheel(1, false, false, {});
    ASSERT_EQ(h.values.size(), 1u);
    EXPECT_DOUBLE_EQ(h.values[0], 0.5);
    EXPECT_EQ(h.haptics.alignmentCount(), 1u);
    std::vector<double> handed;
    // From here the owner takes scrolling over: it gets the raw -2, and the list of values does
    // not grow.
    h.track->onScrollDelta = [&](double d, bool, bool) { handed.push_back(d); };
    h.track->scrollOverlay()->handleScrollWheel(-2, true, false, {});
    EXPECT_EQ(handed, (std::vector<double>{-2}));
    EXPECT_EQ(h.values.size(), 1u);
}

TEST(StudioPrecisionTrack, TheFillRunsFromTheCentreMarkToTheThumbAndDisabledTracksDim) {
    // At 1.0 the fill covers the right half, and the thumb's centre stands 7 pixels inside the
    // right end, so it does not stick out.
    TrackHost full(1.0, 0.5);
    GrabProbe probe(full.host);
    const QRect t = full.track->geometry();
    const int midY = t.center().y();
    const int markX = t.x() + t.width() / 2;
    const QColor tint = toQColor(bandColor(0));
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(markX + 30, midY), tint, 2)) << "tint between mark and thumb";
    const int thumbCentreX = t.x() + t.width() - 7;
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(thumbCentreX, midY), QColor(255, 255, 255), 2));
    EXPECT_FALSE(GrabProbe::isNear(probe.pixel(t.x() + 30, midY), tint, 40)) << "no fill below the centre";

    // The thumb stands at the centre here, and the probe hits its white: 0.38 * 255 + 0.62 * 10 is
    // about 103 in red.
    TrackHost dim(0.5, 0.5, true);
    GrabProbe dimProbe(dim.host);
    const QRect d = dim.track->geometry();
    // Drawn at 0.38 over the window fill (10, 11, 14).
    EXPECT_TRUE(GrabProbe::isNear(dimProbe.pixel(d.x() + d.width() / 2, d.center().y()), QColor(103, 104, 106), 2))
        << dimProbe.pixel(d.x() + d.width() / 2, d.center().y()).name().toStdString();
}

TEST(StudioPrecisionTrack, AOneSidedTrackDrawsItsFillOnlyAboveTheThreshold) {
    TrackHost low(0.004);
    // 0.004 of a 500-pixel track is 2 pixels, less than the thumb covers, so a probe at 16 must
    // meet bare groove.
    low.host.resize(520, 38);
    GrabProbe probe(low.host);
    const QRect t = low.track->geometry();
    const QColor tint = toQColor(bandColor(0));
    // Past the thumb the groove shows.
    EXPECT_FALSE(GrabProbe::isNear(probe.pixel(t.x() + 16, t.center().y()), tint, 60));

    TrackHost some(0.3);
    GrabProbe fill(some.host);
    const QRect s = some.track->geometry();
    // Probed a little left of the thumb at 0.3, where the fill is near its strongest.
    EXPECT_TRUE(GrabProbe::isNear(fill.pixel(s.x() + int(0.25 * s.width()), s.center().y()), tint, 16)) << "the gradient nears the full tint";
}
