#include "TavrixUI/Shell/WindowContents.hpp"

#include "TavrixUI/Common/LanguageMenuButton.hpp"
#include "TavrixUI/Common/StubRootView.hpp"
#include "TavrixUI/Common/WindowContentRegistry.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QVBoxLayout>

namespace tavrix {

void registerWindowContents(WindowContentRegistry& registry) {
    registry.registerWindow(UIWindowKind::editor, [](const WindowContentContext& c) -> WindowRootView* {
        auto* editor = new EQEditorView(c.store);
        EQStore& store = c.store;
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
    registry.registerWindow(UIWindowKind::onboarding, [](const WindowContentContext& c) -> WindowRootView* {
        auto* root = new StubRootView(c.store, c.title, QSize(524, 310));
        auto* pill = new LanguageMenuButton(c.store, false, true, 28, 14, root);
        pill->setObjectName("languagePill");
        root->header()->addWidget(pill, 0, Qt::AlignRight);
        return root;
    });
}

} // namespace tavrix
