#pragma once
// The menu bar's status items as the shell sees them, without a toolkit: what an item shows,
// the menu it opens (a plain model, built just before it opens) and what the user does with it.
// Main thread only.

#include "Tavrix/Shell/MenuBarIconGeometry.hpp"
#include "TavrixShared/Policies/ScrollWheelEvent.hpp"
#include "TavrixShared/Protocol/IPCAnchorRect.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix {

/// The glyph an item shows: a mixer variant or the equalizer glyph.
struct StatusItemImage {
    std::optional<MenuBarIconRenderer::MixerVariant> mixer;
    bool eqActive = false;
    bool isTemplate = true;
    std::string accessibilityDescription;

    bool operator==(const StatusItemImage&) const = default;
};

enum class StatusItemMenuAction {
    none,
    menuOpenMixer,
    menuOpenEQ,
    menuOpenSettings,
    menuOpenDiagnostics,
    menuOpenAbout,
    menuToggleMasterMute,
    menuToggleMicLock,
    menuToggleAutoHeadphoneCrossfeed,
    menuToggleMixer,
    menuToggleBypass,
    menuToggleEngine,
    menuQuit,
    menuSelectPreset,
    menuSelectOutput,
    menuSelectCrossfeed,
};

/// What a menu item carries for its action: nothing, a text or an unsigned 32-bit number.
using MenuRepresentedObject = std::variant<std::monostate, std::string, uint32_t>;

struct StatusMenuItem {
    bool isSeparator = false;
    std::string title;
    bool enabled = true;
    bool checked = false;
    StatusItemMenuAction action = StatusItemMenuAction::none;
    MenuRepresentedObject representedObject;
    std::string keyEquivalent;
    std::vector<StatusMenuItem> submenu;

    static StatusMenuItem separator() {
        StatusMenuItem item;
        item.isSeparator = true;
        return item;
    }
    static StatusMenuItem make(std::string title, StatusItemMenuAction action = StatusItemMenuAction::none,
                               MenuRepresentedObject object = {}) {
        StatusMenuItem item;
        item.title = std::move(title);
        item.action = action;
        item.representedObject = std::move(object);
        return item;
    }
    bool operator==(const StatusMenuItem&) const = default;
};

using StatusMenu = std::vector<StatusMenuItem>;

enum class StatusItemMouseButton { left, right };

/// The modifier keys in the shell's own terms; the backend maps the platform's keys onto them.
struct StatusItemModifiers {
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;
    bool operator==(const StatusItemModifiers&) const = default;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void setImage(const StatusItemImage& image) = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
    virtual void setVisible(bool visible) = 0;
    /// Pops the item's menu up now, built by the menu provider.
    virtual void openMenu() = 0;
    /// Where the item sits on screen, when the backend knows it.
    virtual std::optional<IPCAnchorRect> screenRect() const = 0;

    /// Called just before the menu opens, for its content.
    std::function<StatusMenu()> menuProvider;
    /// A chosen menu item.
    std::function<void(const StatusMenuItem&)> onMenuItem;
    /// An item without a mouse button event (a keyboard activation) reports a left click.
    std::function<void(StatusItemMouseButton, StatusItemModifiers)> onClick;
    std::function<void()> onHoverEnter;
    /// True when the scroll was consumed.
    std::function<bool(const ScrollWheelEventSample&)> onScroll;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    /// A new item in the bar, hidden until it is made visible.
    virtual std::unique_ptr<StatusItem> makeItem() = 0;
};

} // namespace tavrix
