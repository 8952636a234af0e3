/*
 * Plays test signals in an editor whose player writes to a fake output, and checks that the test
 * bench control and the player stay in step. BenchEditor ties player, store and view together; its
 * advance() moves the hand-driven clock and then lets Qt handle the events that follow. Tests act
 * through the player, the stop button or the window, then read the control's width and the
 * player's queue.
 */
#include "EditorTestFixture.hpp"
#include "Model/FakeStreamingOutput.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Editor/AcousticTestBenchControlView.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

struct BenchEditor {
    // Declared first so that it is built before the player and the editor and destroyed after both
    // of them.
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<FakeStreamingOutput> output = std::make_shared<FakeStreamingOutput>();
    std::shared_ptr<AcousticTestBenchPlayer> player = std::make_shared<AcousticTestBenchPlayer>(output);
    EditorFixture f;
    BenchEditor() {
        attachTestBench(f.store, player);
        f.view->setTestBench(player);
        QApplication::processEvents();
    }
    // The destructor's body runs before any member is destroyed, so the player stops while its
    // output, the editor and the clock still exist.
    ~BenchEditor() { player->stop(true); }
    AcousticTestBenchControlView* control() const { return f.view->processingCard()->testBenchControl(); }
    void advance(double seconds) {
        dispatch.advance(seconds);
        QApplication::processEvents();
    }
};

} // namespace

TEST(AcousticTestBenchControl, ThePillFollowsTheSweepAndReturnsToIdleAfterIt) {
    BenchEditor b;
    AcousticTestBenchControlView* control = b.control();
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(control->stopButton()->isHidden());
    // Taken before anything plays; the control has to come back to exactly this width at the end.
    const int idleWidth = control->width();

    b.player->toggle(AcousticTestSignal::logSweep);
    QApplication::processEvents();
    EXPECT_FALSE(control->stopButton()->isHidden());
    EXPECT_EQ(control->width(), control->sizeHint().width()) << "the card made room for the stop button";
    EXPECT_GT(control->width(), idleWidth);
    b.advance(2.0);
    ASSERT_TRUE(b.player->sweepFrequencyHz());
    // 1000 to the power 0.128 / 6 is about 1.159, so the expected value is about 231.8 Hz, give or
    // take 10 Hz.
    EXPECT_NEAR(*b.player->sweepFrequencyHz(), 200 * std::pow(1000.0, 0.128 / 6), 10.0);
    b.advance(2.0);
    writeScreenshot("test-bench-sweep", *b.f.view);

    // Graphite: the stop button's disc is accent orange beside its centre.
    const QRect stop = control->stopButton()->geometry();
    GrabProbe probe(*control);
    const QPoint c = stop.center();
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(c.x() - 7, c.y()), QColor(255, 166, 51), 2))
        << probe.pixel(c.x() - 7, c.y()).name().toStdString();

    // This brings the clock to 6.5 s, by which time the sweep must have finished without a call to
    // stop.
    b.advance(2.5);
    EXPECT_FALSE(b.player->activeSignal()) << "the sweep ended by itself";
    EXPECT_TRUE(control->stopButton()->isHidden());
    EXPECT_EQ(control->width(), idleWidth);
}

TEST(AcousticTestBenchControl, TheStopButtonFadesAndClosingTheEditorSilences) {
    BenchEditor b;
    AcousticTestBenchControlView* control = b.control();
    b.player->toggle(AcousticTestSignal::leftCheck);
    QApplication::processEvents();
    control->stopButton()->click();
    // Stopping has two stages: the signal is cleared at once, while the queue lives on until the
    // fade is over.
    EXPECT_FALSE(b.player->activeSignal());
    EXPECT_TRUE(b.player->hasActiveQueue()) << "fading";
    b.advance(0.5);
    EXPECT_FALSE(b.player->hasActiveQueue());

    b.player->toggle(AcousticTestSignal::pinkNoise);
    b.advance(0.2);
    b.f.view->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(b.f.view->isMinimized());
    EXPECT_EQ(b.player->activeSignal(), AcousticTestSignal::pinkNoise) << "a minimised editor keeps playing";
    b.f.view->setWindowState(Qt::WindowNoState);
    b.advance(0.2);
    EXPECT_EQ(b.player->activeSignal(), AcousticTestSignal::pinkNoise);
    // Hiding differs from minimising: it ends the signal at once. The clock does not move before
    // the check below, so a disposal time equal to now leaves no room for a fade.
    b.f.view->hide();
    EXPECT_FALSE(b.player->activeSignal());
    EXPECT_EQ(b.output->queues.back()->disposedAt, b.dispatch.now()) << "no fade";
}
