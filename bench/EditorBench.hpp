#pragma once
// An offscreen editor window on a 32-band preset, the first band selected, for the benchmarks
// that drag its tracks; and the pointer events of such a drag.

#include "SamplePreset.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "tests/TestSupport/EQStoreSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

namespace tavrix::bench {

inline QApplication& offscreenApplication() {
    static int argc = 1;
    static char name[] = "bench_UIEditor";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

inline void sendMouse(StudioPrecisionTrack* track, QEvent::Type type, double x) {
    const QPointF at(x, track->height() / 2.0);
    QMouseEvent event(type, at, track->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(track->scrollOverlay(), &event);
}

/// Holds the track's drag and moves it back and forth once per iteration; after each step the
/// window of `shown` repaints what the step marked for repainting, as the event loop would.
inline void dragBackAndForth(benchmark::State& state, StudioPrecisionTrack* track, QWidget* shown) {
    const double w = track->width();
    sendMouse(track, QEvent::MouseButtonPress, w * 0.5);
    QCoreApplication::sendPostedEvents(shown->window(), QEvent::UpdateRequest);
    bool right = false;
    for (auto _ : state) {
        right = !right;
        sendMouse(track, QEvent::MouseMove, w * (right ? 0.6 : 0.4));
        QCoreApplication::sendPostedEvents(shown->window(), QEvent::UpdateRequest);
    }
    sendMouse(track, QEvent::MouseButtonRelease, w * 0.5);
}

struct EditorBench {
    EditorBench() {
        offscreenApplication();
        ScrollWheelTrackOverlay::hoverAnimationSeconds = 0;
        BandInspectorDock::modeSwitchSeconds = 0;
        store.setMessageSender([this](const UIToCoreMessage&) { ++sent; });
        test::givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = samplePreset(32); });
        store.selectBand(store.preset().bands.front().id);
        view = std::make_unique<EQEditorView>(store);
        view->resize(940, 660);
        view->show();
        QApplication::processEvents();
    }
    EQStore store;
    size_t sent = 0;
    std::unique_ptr<EQEditorView> view;
};

} // namespace tavrix::bench
