#include "TavrixUI/Shell/WindowContents.hpp"

#include "TavrixUI/About/AboutView.hpp"
#include "TavrixUI/Common/WindowContentRegistry.hpp"
#include "TavrixUI/Diagnostics/DiagnosticsView.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"
#include "TavrixUI/Shell/MachinePlayerAudioOutput.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Onboarding/OnboardingView.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Settings/SettingsView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

void registerWindowContents(WindowContentRegistry& registry) {
    // The test bench lives as long as the program, not one editor window.
    auto testBench = std::make_shared<AcousticTestBenchPlayer>(MachinePlayerAudioOutput::fromEnvironment());
    registry.registerWindow(UIWindowKind::editor, [testBench](const WindowContentContext& c) -> WindowRootView* {
        auto* editor = new EQEditorView(c.store);
        EQStore& store = c.store;
        attachTestBench(store, testBench);
        editor->setTestBench(testBench);
        editor->setHostCallbacks(
            [&store] {
                if (store.onSendMessage) store.onSendMessage(UIToCoreMessage{UIToCoreMessage::RequestShowMixer{}});
            },
            nullptr, nullptr);
        return editor;
    });
    registry.registerMixerPanel([](const WindowContentContext& c) -> WindowRootView* {
        return new MixerPopoverView(c.store);
    });
    registry.registerWindow(UIWindowKind::diagnostics, [](const WindowContentContext& c) -> WindowRootView* {
        return new DiagnosticsView(c.store);
    });
    registry.registerWindow(UIWindowKind::about, [](const WindowContentContext& c) -> WindowRootView* {
        return new AboutView(c.store);
    });
    // The settings model outlives the window, so a reopened window keeps its tab.
    registry.registerWindow(UIWindowKind::settings, [vm = std::make_shared<SettingsViewModel>(SettingsTab::general, std::nullopt)](
                                                        const WindowContentContext& c) -> WindowRootView* {
        return new SettingsView(c.store, vm, SettingsEnvironment::shared());
    });
    registry.registerWindow(UIWindowKind::onboarding, [](const WindowContentContext& c) -> WindowRootView* {
        return new OnboardingView(c.store, {c.closeWindow, c.showEditorWindow});
    });
}

} // namespace tavrix
