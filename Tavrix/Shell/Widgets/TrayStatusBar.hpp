#pragma once
// Status items in the desktop's system tray: one tray icon per item, its glyph drawn by
// MenuBarIconRenderer, its menu a QMenu built from the menu model when it opens. The tray
// reports clicks (with the keyboard modifiers held) and, from an XEmbed tray, the wheel; no hover,
// though an XEmbed tray's hover over the icon's own window shows the item's tooltip.
// Without a tray the items exist and show nothing. Main thread only (a QApplication must exist).

#include "Tavrix/Shell/StatusBar.hpp"
#include "Tavrix/Shell/Widgets/MenuBarIconRenderer.hpp"

#include <QIcon>

#include <functional>
#include <string_view>

class QMenu;
class QWheelEvent;

namespace tavrix {

/// The platform's modifier keys in the shell's terms: Ctrl is Command, Meta is Control.
StatusItemModifiers statusItemModifiers(Qt::KeyboardModifiers modifiers);

/// The icon a tray shows for a glyph at an alpha; template glyphs take `templateColour`.
QIcon trayIcon(MenuBarIcon& icon, double alpha, const QColor& templateColour);

/// A wheel's notches count lines of 120 eighths of a degree, a touchpad's pixels are precise. Alt
/// held is the fine modifier, which the X11 backend may have turned into horizontal scrolling.
ScrollWheelEventSample trayScrollSample(const QWheelEvent& event);

/// Hands the wheel events `icon` receives to `onScroll`, which says whether it took them. An XEmbed
/// tray sends its icon window's wheel on to the tray icon; a StatusNotifierItem host sends none.
void watchTrayWheel(QObject& icon, std::function<bool(const ScrollWheelEventSample&)> onScroll);

class TrayStatusBar : public StatusBar {
public:
    using LogSink = std::function<void(std::string_view)>;
    /// `log` gets the one line written when the tray is missing (`logMsg` when unset).
    explicit TrayStatusBar(LogSink log = {});
    ~TrayStatusBar() override;

    std::unique_ptr<StatusItem> makeItem() override;
    bool isTrayAvailable() const { return trayAvailable_; }

private:
    bool trayAvailable_;
    MenuBarIconCache icons_;
};

/// Fills `menu` with the model's items; a chosen item is handed to `onItem`.
void fillMenu(QMenu& menu, const StatusMenu& model, const std::function<void(const StatusMenuItem&)>& onItem);

} // namespace tavrix
