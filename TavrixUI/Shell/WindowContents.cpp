/*
 * Fills the registry with one factory per window family; a factory runs when its window is built
 * and returns a new root view made on the context's store. Links between windows are closures over
 * the window host, so a view asks the host to open another window and does not know that window's
 * class. State that must survive a closed window, such as the test bench and the settings model,
 * is held by shared pointers captured in the factories.
 */
#include "TavrixUI/Shell/WindowContents.hpp"

#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/About/AboutView.hpp"
#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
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

#include <QPointer>

#include <memory>

namespace tavrix {

namespace {

// Views open the other windows through the host, which outlives every view it builds; without a
// host (a view made on its own) the controls that would need it are left out.
std::function<void(SettingsTab)> settingsOpener(UIWindowHost* windows) {
    // The null becomes an empty std::function, which the receiver can test before offering the
    // control.
    if (!windows) return nullptr;
    return [windows](SettingsTab tab) { windows->showSettingsWindow(tab, std::nullopt, true); };
}

std::function<void()> autoScenesOpener(UIWindowHost* windows) {
    if (!windows) return nullptr;
    return [windows] {
        // The anchor names the place within the audio tab to show; settingsOpener passes none.
        windows->showSettingsWindow(SettingsTab::audio, std::string(SettingsViewModel::autoScenesAnchor), true);
    };
}

/// The legal sheet over the window of `view`; dismissing it closes it.
void presentLegalSheet(EQStore& store, QWidget* view, bool reduceTransparency, std::function<void()> onDismiss) {
    // The dismiss closure has to exist before the sheet it closes, so both share this holder,
    // which is filled once the sheet is made. Being a QPointer, it turns null if the sheet is
    // destroyed along with its parent window, and a dismissal then touches no dead object.
    auto sheet = std::make_shared<QPointer<LegalAcknowledgmentsSheet>>();
    auto dismiss = [sheet, onDismiss = std::move(onDismiss)] {
        // Runs at each dismissal, while the hiding below happens once, as the holder is null
        // afterwards.
        if (onDismiss) onDismiss();
        if (LegalAcknowledgmentsSheet* s = *sheet) {
            s->hide();
            // Deletion waits for the event loop because the dismissal may come from the sheet's
            // own event handling, where deleting it at once would pull it from under its caller.
            s->deleteLater();
            *sheet = nullptr;
        }
    };
    *sheet = new LegalAcknowledgmentsSheet(store, std::move(dismiss), view->window());
    (*sheet)->setColorScheme(colorSchemeOf(*view), reduceTransparency);
    (*sheet)->show();
}

} // namespace

void registerWindowContents(WindowContentRegistry& registry) {
    // The test bench lives as long as the program, not one editor window.
    auto testBench = std::make_shared<AcousticTestBenchPlayer>(MachinePlayerAudioOutput::fromEnvironment());
    registry.registerWindow(UIWindowKind::editor, [testBench](const WindowContentContext& c) -> WindowRootView* {
        auto* editor = new EQEditorView(c.store);
        // The callbacks capture the store itself and not `c`, which is a reference to the
        // factory's argument and may be gone when they run.
        EQStore& store = c.store;
        // Each editor that is opened gets the same player, attached to both the store and the
        // view.
        attachTestBench(store, testBench);
        editor->setTestBench(testBench);
        editor->setHostCallbacks(
            [&store] {
                store.requestShowMixer();
            },
            settingsOpener(c.windows), autoScenesOpener(c.windows));
        return editor;
    });
    registry.registerMixerPanel([](const WindowContentContext& c) -> WindowRootView* {
        auto* mixer = new MixerPopoverView(c.store);
        if (UIWindowHost* windows = c.windows) {
            // The designated initializers must keep the order in which the callbacks are declared.
            // Without a host this block is skipped and the callbacks stay as the view set them.
            mixer->callbacks = {
                .onOpenEQ = [windows] { windows->showEQWindow(); },
                .onOpenSettings = settingsOpener(windows),
                .onOpenAutoScenes = autoScenesOpener(windows),
                .onOpenDiagnostics = [windows] { windows->showDiagnosticsWindow(); },
                .onOpenOnboarding = [windows](int64_t step, bool recovery) { windows->showOnboardingWindow(step, recovery); },
                .onOpenAbout = [windows] { windows->showAboutWindow(); },
            };
        }
        return mixer;
    });
    registry.registerWindow(UIWindowKind::diagnostics, [](const WindowContentContext& c) -> WindowRootView* {
        return new DiagnosticsView(c.store);
    });
    registry.registerWindow(UIWindowKind::about, [](const WindowContentContext& c) -> WindowRootView* {
        return new AboutView(c.store);
    });
    // The settings model outlives the window, so a reopened window keeps its tab.
    // Its environment lives with the registry, which the host keeps longer than any window.
    registry.registerWindow(UIWindowKind::settings, [vm = std::make_shared<SettingsViewModel>(SettingsTab::general, std::nullopt),
                                                     env = std::make_shared<SettingsEnvironment>(SettingsEnvironment::shared())](
                                                        const WindowContentContext& c) -> WindowRootView* {
        EQStore& store = c.store;
        // `env` is one object shared by all openings of the settings window and separate from
        // SettingsEnvironment::shared(), so these assignments do not alter the shared one. They
        // are made anew at each opening, to match the store and host of the current context.
        env->presentLegalSheet = [&store](QWidget* view, bool reduceTransparency, std::function<void()> onDismiss) {
            presentLegalSheet(store, view, reduceTransparency, std::move(onDismiss));
        };
        UIWindowHost* windows = c.windows;
        // Assigning null matters as well: it clears an opener left from an earlier opening that
        // had a host.
        env->openAbout = windows ? std::function<void()>([windows] { windows->showAboutWindow(); }) : nullptr;
        env->openDiagnostics = windows ? std::function<void()>([windows] { windows->showDiagnosticsWindow(); }) : nullptr;
        return new SettingsView(store, vm, *env);
    });
    registry.registerWindow(UIWindowKind::onboarding, [](const WindowContentContext& c) -> WindowRootView* {
        // Closing and moving on to the editor come ready-made from the context, so this view needs
        // no window host.
        return new OnboardingView(c.store, {c.closeWindow, c.showEditorWindow});
    });
}

} // namespace tavrix
