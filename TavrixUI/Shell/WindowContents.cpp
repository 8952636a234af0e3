#include "TavrixUI/Shell/WindowContents.hpp"

#include "TavrixUI/Common/LanguageMenuButton.hpp"
#include "TavrixUI/Common/StubRootView.hpp"
#include "TavrixUI/Common/WindowContentRegistry.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Settings/SettingsView.hpp"

#include <QVBoxLayout>

namespace tavrix {

void registerWindowContents(WindowContentRegistry& registry) {
    registry.registerWindow(UIWindowKind::editor, [](const WindowContentContext& c) -> WindowRootView* {
        return new EQEditorView(c.store, c.title);
    });
    registry.registerMixerPanel([](const WindowContentContext& c) -> WindowRootView* {
        return new MixerPopoverView(c.store);
    });
    // The settings model outlives the window, so a reopened window keeps its tab.
    registry.registerWindow(UIWindowKind::settings, [vm = std::make_shared<SettingsViewModel>(SettingsTab::general, std::nullopt)](
                                                        const WindowContentContext& c) -> WindowRootView* {
        return new SettingsView(c.store, vm, SettingsEnvironment::shared());
    });
    registry.registerWindow(UIWindowKind::onboarding, [](const WindowContentContext& c) -> WindowRootView* {
        auto* root = new StubRootView(c.store, c.title, QSize(524, 310));
        auto* pill = new LanguageMenuButton(c.store, false, true, 28, 14, root);
        pill->setObjectName("languagePill");
        root->header()->addWidget(pill, 0, Qt::AlignRight);
        return root;
    });
}

} // namespace tavrix
