#pragma once
// Which root view each window and the mixer panel show. Window families register a factory for
// their window; the shell's window host builds every frame and asks here for what goes inside, so
// it knows no window's content. A kind without a factory shows a stub. Main thread only.

#include "TavrixUI/Store/UIWindowHost.hpp"
#include "TavrixUI/Common/WindowRootView.hpp"

#include <QString>

#include <functional>
#include <map>

namespace tavrix {

class EQStore;

/// What a factory gets to build a root view with.
struct WindowContentContext {
    WindowContentContext(EQStore& s, QString t, std::function<void(bool)> close = nullptr,
                         std::function<void()> showEditor = nullptr)
        : store(s), title(std::move(t)), closeWindow(std::move(close)), showEditorWindow(std::move(showEditor)) {}

    EQStore& store;
    /// The window's title, for a heading.
    QString title;
    /// Closes this window as the program would; with true the idle exit is scheduled.
    std::function<void(bool scheduleIdleExit)> closeWindow;
    /// Creates or raises the equalizer editor.
    std::function<void()> showEditorWindow;
    /// The program's windows, for a view that opens another one; null where there is no host.
    UIWindowHost* windows = nullptr;
};

using WindowContentFactory = std::function<WindowRootView*(const WindowContentContext&)>;

class WindowContentRegistry {
public:
    void registerWindow(UIWindowKind kind, WindowContentFactory factory);
    void registerMixerPanel(WindowContentFactory factory);

    /// A new root view for the window of `kind`, owned by the caller.
    WindowRootView* makeWindow(UIWindowKind kind, const WindowContentContext& context) const;
    /// A new root view for the mixer panel, owned by the caller.
    WindowRootView* makeMixerPanel(const WindowContentContext& context) const;

private:
    std::map<UIWindowKind, WindowContentFactory> windows_;
    WindowContentFactory mixerPanel_;
};

} // namespace tavrix
