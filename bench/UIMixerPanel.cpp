#include "EditorBench.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "tests/TestSupport/EQStoreSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <QEvent>

#include <map>
#include <memory>
#include <string>

using namespace tavrix;

namespace {

AudioAppInfo playingApp(std::string key, std::string name) {
    AudioAppInfo a;
    a.appKey = std::move(key);
    a.displayName = std::move(name);
    a.isRunningOutput = true;
    return a;
}

// The open panel of the running program: four playing applications and the master track, in the
// light or the dark look; each iteration is one meter frame and the repaint it asks for, as the event loop
// would run it.
struct MixerPanelBench {
    explicit MixerPanelBench(bool dark) {
        bench::offscreenApplication();
        MixerPopoverView::springSeconds = 0;
        test::givenCoreChange(store, [&](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([](const UIToCoreMessage&) {});
        test::givenCoreChange(store, [](CoreStateSnapshot& s) {
            s.canControlMasterVolume = true;
            s.masterVolume = 1.0f;
            s.engineState = EngineState::Active{};
        });
        AudioAppInfo system = playingApp(std::string(AudioAppInfo::systemGroupKey), "System");
        system.isSystemGroup = true;
        test::givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.audioApps = {playingApp("com.example.Call", "Call"), playingApp("com.example.Browser", "Browser"),
                           playingApp("com.example.Player", "Music Player"), system};
        });
        view = std::make_unique<MixerPopoverView>(store);
        view->applyTheme(WindowTheme{AppThemeMode::system, dark, false});
        view->resize(view->sizeHint().width(), view->heightForWidth(view->sizeHint().width()));
        view->show();
        QApplication::processEvents();
    }

    void frame(int i) {
        // Levels that move every frame, as music does, with the master pair beside them.
        const float a = 0.3f + 0.02f * float(i % 17), b = 0.5f + 0.015f * float(i % 11);
        store.mixerMeters().update({{"com.example.Call", a}, {"com.example.Browser", b}, {"com.example.Player", a + 0.1f}},
                                 b, a);
        QCoreApplication::sendPostedEvents(view->window(), QEvent::UpdateRequest);
    }

    EQStore store;
    std::unique_ptr<MixerPopoverView> view;
};

void BM_MixerPanelMeterFrame(benchmark::State& state) {
    MixerPanelBench bench(state.range(0) != 0);
    int i = 0;
    for (auto _ : state) bench.frame(++i);
}
BENCHMARK(BM_MixerPanelMeterFrame)->Arg(0)->Arg(1)->ArgName("dark")->Unit(benchmark::kMicrosecond);

} // namespace
