/*
 * Records what is done to status items and lets the caller trigger their handlers directly. The
 * setters log the call and keep the latest value, openMenu stores the menu built at that moment,
 * and choose walks the newest of those menus. Items enter the bar's list when made and leave it
 * when destroyed.
 */
#include "Tavrix/Shell/SimulatedStatusBar.hpp"

namespace tavrix {

namespace {

class OwnedSimulatedStatusItem : public SimulatedStatusItem {
public:
    // The item keeps a reference to the bar's list and erases itself from it on destruction, so
    // the bar must outlive its items.
    explicit OwnedSimulatedStatusItem(std::vector<SimulatedStatusItem*>& list) : list_(list) { list_.push_back(this); }
    ~OwnedSimulatedStatusItem() override { std::erase(list_, this); }

private:
    std::vector<SimulatedStatusItem*>& list_;
};

} // namespace

void SimulatedStatusItem::setImage(const StatusItemImage& i) {
    calls.emplace_back("setImage");
    image = i;
}

void SimulatedStatusItem::setAlpha(double a) {
    calls.emplace_back("setAlpha");
    alpha = a;
}

void SimulatedStatusItem::setToolTip(const std::string& t) {
    calls.emplace_back("setToolTip");
    toolTip = t;
}

void SimulatedStatusItem::setVisible(bool v) {
    calls.emplace_back("setVisible");
    visible = v;
}

void SimulatedStatusItem::openMenu() {
    calls.emplace_back("openMenu");
    // Without a provider an empty menu is stored, so each call still adds one entry.
    openedMenus.push_back(menuProvider ? menuProvider() : StatusMenu{});
}

void SimulatedStatusItem::click(StatusItemMouseButton button, StatusItemModifiers modifiers) {
    if (onClick) onClick(button, modifiers);
}

void SimulatedStatusItem::hover() {
    if (onHoverEnter) onHoverEnter();
}

// Without a handler the scroll counts as not consumed.
bool SimulatedStatusItem::scroll(const ScrollWheelEventSample& sample) { return onScroll && onScroll(sample); }

bool SimulatedStatusItem::choose(std::vector<std::size_t> path) {
    if (openedMenus.empty() || path.empty()) return false;
    const StatusMenu* menu = &openedMenus.back();
    const StatusMenuItem* item = nullptr;
    // The path {2, 0} takes the third row and then the first row of its submenu. An index past the
    // end returns false before any handler runs.
    for (std::size_t index : path) {
        if (index >= menu->size()) return false;
        item = &(*menu)[index];
        menu = &item->submenu;
    }
    if (item->isSeparator || !item->enabled || !onMenuItem) return false;
    onMenuItem(*item);
    return true;
}

std::unique_ptr<StatusItem> SimulatedStatusBar::makeItem() { return std::make_unique<OwnedSimulatedStatusItem>(items); }

} // namespace tavrix
