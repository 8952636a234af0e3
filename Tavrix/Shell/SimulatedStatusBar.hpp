#pragma once
// A status bar without a screen: each item records every call made on it, and tests click,
// hover, scroll and choose menu items on it. Main thread only.

#include "Tavrix/Shell/StatusBar.hpp"

#include <string>
#include <vector>

namespace tavrix {

class SimulatedStatusItem : public StatusItem {
public:
    /// One entry per call on the item, by name: "setImage", "setAlpha", "setToolTip",
    /// "setVisible", "openMenu".
    std::vector<std::string> calls;
    std::optional<StatusItemImage> image;
    std::optional<double> alpha;
    std::optional<std::string> toolTip;
    std::optional<bool> visible;
    /// The menus opened, as built when each opened.
    std::vector<StatusMenu> openedMenus;
    std::optional<IPCAnchorRect> rect;

    void setImage(const StatusItemImage& i) override;
    void setAlpha(double a) override;
    void setToolTip(const std::string& t) override;
    void setVisible(bool v) override;
    void openMenu() override;
    std::optional<IPCAnchorRect> screenRect() const override { return rect; }

    void click(StatusItemMouseButton button, StatusItemModifiers modifiers = {});
    void hover();
    /// True when the item consumed the scroll.
    bool scroll(const ScrollWheelEventSample& sample);
    /// Chooses an item of the last opened menu by its path of row indices (submenus nest);
    /// false when there is no such item.
    bool choose(std::vector<std::size_t> path);
};

class SimulatedStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> makeItem() override;
    /// Every item made, in order, while it lives.
    std::vector<SimulatedStatusItem*> items;
};

} // namespace tavrix
