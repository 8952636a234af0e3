/*
 * Stores factories by window kind, with a separate one for the mixer panel, and calls them to
 * build views. Each request makes a new view.
 */
#include "TavrixUI/Common/WindowContentRegistry.hpp"

#include "TavrixUI/Common/StubRootView.hpp"

namespace tavrix {

void WindowContentRegistry::registerWindow(UIWindowKind kind, WindowContentFactory factory) {
    // A later registration for the same kind replaces the earlier one.
    windows_[kind] = std::move(factory);
}

void WindowContentRegistry::registerMixerPanel(WindowContentFactory factory) { mixerPanel_ = std::move(factory); }

WindowRootView* WindowContentRegistry::makeWindow(UIWindowKind kind, const WindowContentContext& context) const {
    // An empty factory counts as none, since calling an empty std::function would throw.
    if (auto it = windows_.find(kind); it != windows_.end() && it->second) return it->second(context);
    return new StubRootView(context.store, context.title, QSize(396, 310));
}

WindowRootView* WindowContentRegistry::makeMixerPanel(const WindowContentContext& context) const {
    if (mixerPanel_) return mixerPanel_(context);
    return new StubRootView(context.store, context.title, QSize(428, 520));
}

} // namespace tavrix
