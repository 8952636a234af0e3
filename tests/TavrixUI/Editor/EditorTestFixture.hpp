#pragma once
// An editor window's root view on a store whose sent messages are kept, in English, with
// animations off, laid out at a given size.

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Shell/ApplicationStyle.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QToolTip>

#include <filesystem>
#include <memory>
#include <vector>

using tavrix::test::givenCoreChange;

namespace tavrix::test {

/// The program's style in a theme's colours for one test, as the shell installs it; the toolkit's
/// own style again afterwards.
struct ScopedApplicationStyle {
    ScopedApplicationStyle() : style(ApplicationStyle::install()) {}
    ~ScopedApplicationStyle() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::palette(), "QMenu");
        QToolTip::setPalette(QApplication::palette());
    }
    void setTheme(AppThemeMode theme) {
        style->setColors(controlColors(theme, theme != AppThemeMode::light));
    }
    ApplicationStyle* style;
};

/// The theme's name in screenshot files.
inline std::string themeName(AppThemeMode theme) {
    return theme == AppThemeMode::dark ? "dark" : theme == AppThemeMode::graphite ? "graphite" : "light";
}

struct EditorFixture {
    explicit EditorFixture(AppThemeMode mode = AppThemeMode::graphite, QSize size = {940, 660}) {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::clearBundleCache();
        ScrollWheelTrackOverlay::hoverAnimationSeconds = 0;
        BandInspectorDock::modeSwitchSeconds = 0;
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.language = AppLanguage::en;
            core.themeMode = mode;
            core.engineState = EngineState::Active{"Built-in Speakers", 48000, 0};
        });
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        view = std::make_unique<EQEditorView>(store);
        const bool dark = mode != AppThemeMode::light;
        view->applyTheme(WindowTheme{mode, dark, false});
        view->resize(size);
        view->show();
    }
    ~EditorFixture() {
        view.reset();
        ScrollWheelTrackOverlay::hoverAnimationSeconds = 0.14;
        BandInspectorDock::modeSwitchSeconds = 0.16;
    }

    std::vector<UICommand> commands() const {
        std::vector<UICommand> out;
        for (const auto& m : sent)
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) out.push_back(c->command);
        return out;
    }
    /// The sent commands of one kind, in order.
    template <class C> std::vector<C> sentOf() const {
        std::vector<C> out;
        for (const auto& c : commands())
            if (const auto* one = std::get_if<C>(&c.value)) out.push_back(*one);
        return out;
    }
    template <class C> size_t count() const {
        size_t n = 0;
        for (const auto& c : commands()) n += std::holds_alternative<C>(c.value);
        return n;
    }

    EQStore store;
    std::vector<UIToCoreMessage> sent;
    std::unique_ptr<EQEditorView> view;
};

/// A key pressed and released on a widget.
inline void sendKey(QWidget* target, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

/// The left button pressed, moved or released on a track at a fraction of its width.
inline void trackMouse(StudioPrecisionTrack* track, QEvent::Type type, double fraction) {
    const QPointF at(track->width() * fraction, track->height() / 2.0);
    QMouseEvent event(type, at, track->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(track->scrollOverlay(), &event);
}

/// An editor whose preset holds these bands, the first selected, with nothing sent yet.
struct BandsEditorFixture : EditorFixture {
    explicit BandsEditorFixture(std::vector<EQBand> list, AppThemeMode mode = AppThemeMode::graphite)
        : EditorFixture(mode) {
        EQPreset p = EQPreset::flat();
        p.bands = std::move(list);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.selectBand(store.preset().bands.front().id);
        QApplication::processEvents();
        sent.clear();
    }
    BandInspectorDock* dock() const { return view->dock(); }
};

} // namespace tavrix::test
