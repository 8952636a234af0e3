#pragma once
// The two status items: which glyph, alpha and tooltip each shows (set only when changed), what
// a click does, the menus built fresh at each opening and their actions, and scrolling over an
// item to change the master volume. Main thread only.

#include "Tavrix/Shell/MenuBarIconGeometry.hpp"
#include "Tavrix/Shell/StatusBar.hpp"
#include "Tavrix/Shell/StatusItemsCore.hpp"
#include "TavrixShared/Services/L10nKey.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix {

struct MixerStatusRenderState {
    MenuBarIconRenderer::MixerVariant variant;
    double alphaValue = 1;
    std::string toolTip;
    bool operator==(const MixerStatusRenderState&) const = default;
};

struct EQStatusRenderState {
    bool isVisible = false;
    bool isActive = false;
    double alphaValue = 1;
    std::string toolTip;
    bool operator==(const EQStatusRenderState&) const = default;
};

class StatusItemsController {
public:
    /// Makes the mixer item, then the equalizer item, and wires them; the equalizer item's
    /// visibility follows the setting at once.
    StatusItemsController(StatusBar& bar, StatusItemsCore& core);

    /// Told the language just before a menu is built, for the toolkit to pick its script's fonts.
    std::function<void(AppLanguage)> onMenuLanguage;

    StatusItem& mixerItem() { return *mixerItem_; }
    StatusItem& eqItem() { return *eqItem_; }

    bool isEQActiveForIcon() const;
    MixerStatusRenderState mixerRenderState() const;
    EQStatusRenderState eqRenderState() const;
    /// Puts on the items only what differs from what they show.
    void renderStatusItems();

    enum class Item { mixer, eq };
    void handleStatusItemClick(Item item, StatusItemMouseButton button, StatusItemModifiers modifiers);
    void showStatusMenu(Item item);

    StatusMenu buildMixerMenu() const;
    StatusMenu buildEQMenu() const;
    /// Runs a chosen item's action; a represented object of the wrong type does nothing.
    void performMenuAction(const StatusMenuItem& item);

    /// True when the scroll is consumed, false when it goes on unchanged.
    bool handleMenuBarScroll(const ScrollWheelEventSample& sample);

private:
    std::string text(L10nKey key) const;
    std::string activePresetName() const;
    StatusMenuItem outputMenuItem() const;
    StatusMenuItem presetMenuItem() const;
    StatusMenuItem crossfeedMenuItem() const;
    StatusMenuItem header() const;
    StatusMenuItem bypassToggle() const;
    StatusMenuItem mixerToggle() const;
    StatusMenuItem engineToggle() const;
    void appendSettingsBlock(StatusMenu& menu) const;

    StatusItemsCore& core_;
    std::unique_ptr<StatusItem> mixerItem_;
    std::unique_ptr<StatusItem> eqItem_;
    std::optional<MixerStatusRenderState> lastMixerRender_;
    std::optional<EQStatusRenderState> lastEQRender_;
};

} // namespace tavrix
