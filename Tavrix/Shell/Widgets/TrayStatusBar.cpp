/*
 * Shows status items as system tray icons and turns clicks, wheel turns and menu choices back into
 * the callbacks set on the item. A new image or alpha redraws the glyph from the icon cache that
 * the bar shares among its items, and then decides whether the icon can be shown. Opening the menu
 * empties it and fills it again from the model. Wheel events and menu shortcuts arrive through
 * event filters that belong to the object they watch. Whether there is a tray is asked once, when
 * the bar is built.
 */
#include "Tavrix/Shell/Widgets/TrayStatusBar.hpp"

#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWheelEvent>

#include <vector>

namespace tavrix {

namespace {

// Draws the glyph faded by `alpha` first and colours it second, so the colour takes its shape and
// its fading from what is already there. Without a colour the glyph keeps its own.
QPixmap tinted(const QImage& glyph, double alpha, const std::optional<QColor>& colour, int scale) {
    QImage out(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(alpha);
    p.drawImage(0, 0, glyph);
    if (colour) {
        // Back to full opacity, or alpha would count twice: the half-faded glyph of alpha 0.5
        // would be filled at half strength again. SourceIn then keeps the coverage already drawn
        // and replaces its colour.
        p.setOpacity(1);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), *colour);
    }
    p.end();
    QPixmap pixmap = QPixmap::fromImage(out);
    // Makes an image of 36 pixels at scale 2 take the room of 18, the same as the image at scale
    // 1.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

// Menus read "&" as the mark of a mnemonic; a title shows every character as written.
QString menuText(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A child of the icon it watches, so it goes when the icon goes and nobody has to hold it.
class TrayWheelFilter final : public QObject {
public:
    TrayWheelFilter(QObject& icon, std::function<bool(const ScrollWheelEventSample&)> onScroll)
        : QObject(&icon), onScroll_(std::move(onScroll)) {
        icon.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !onScroll_) return QObject::eventFilter(watched, event);
        // The callback's answer is the filter's: true ends the event here, false lets the icon
        // have it.
        return onScroll_(trayScrollSample(*static_cast<QWheelEvent*>(event)));
    }

private:
    std::function<bool(const ScrollWheelEventSample&)> onScroll_;
};

// An open menu holds the keyboard, and the toolkit does not look at its items' shortcuts then:
// the keys shown beside an item choose it, as a click would.
class MenuShortcutFilter final : public QObject {
public:
    // The object name by which fillMenu recognises a menu that already has its filter.
    static constexpr const char* name = "menuShortcutFilter";
    explicit MenuShortcutFilter(QMenu& menu) : QObject(&menu) {
        setObjectName(name);
        menu.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        // The combination includes the modifiers held, so a plain comma does not match "Ctrl+,".
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        // From an open submenu too: its menus up to the tray's.
        std::vector<QMenu*> chain;
        // Submenus are children of the menu they were added to, so the walk up the parents lists
        // the innermost menu first. Where two menus use the same keys, the inner one wins;
        // submenus outside this chain are not searched.
        for (QObject* o = watched; o; o = o->parent())
            if (auto* m = qobject_cast<QMenu*>(o)) chain.push_back(m);
        for (QMenu* menu : chain)
            for (QAction* action : menu->actions()) {
                if (action->shortcut().isEmpty() || action->shortcut() != pressed || !action->isEnabled()) continue;
                // The whole chain closes first, as after a click.
                for (QMenu* m : chain) m->hide();
                action->trigger();
                return true;
            }
        // Keys that match no item, such as the arrows and Enter, stay with the menu's own
        // handling.
        return false;
    }
};

// One tray icon with its menu. Without a tray both pointers stay null: the setters still store
// their values, and the methods that reach for the icon check `tray_` first.
class TrayStatusItem : public StatusItem {
public:
    TrayStatusItem(bool trayAvailable, MenuBarIconCache& icons) : icons_(icons) {
        if (!trayAvailable) return;
        tray_ = std::make_unique<QSystemTrayIcon>();
        menu_ = std::make_unique<QMenu>();
        // The signal carries no modifiers, so they are read from the application at that moment.
        // Activations other than Trigger and Context, a double or middle click for instance, are
        // not passed on.
        QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!onClick) return;
            const auto modifiers = statusItemModifiers(QGuiApplication::keyboardModifiers());
            if (reason == QSystemTrayIcon::Trigger) onClick(StatusItemMouseButton::left, modifiers);
            if (reason == QSystemTrayIcon::Context) onClick(StatusItemMouseButton::right, modifiers);
        });
        // `onScroll` is looked up when the wheel turns, so it may be set after construction; while
        // it is unset the event counts as not taken.
        watchTrayWheel(*tray_, [this](const ScrollWheelEventSample& sample) { return onScroll && onScroll(sample); });
    }

    void setImage(const StatusItemImage& image) override {
        image_ = image;
        refreshIcon();
    }
    // An alpha set before the first image is kept and applied when that image arrives.
    void setAlpha(double alpha) override {
        alpha_ = alpha;
        refreshIcon();
    }
    void setToolTip(const std::string& toolTip) override {
        if (tray_) tray_->setToolTip(QString::fromStdString(toolTip));
    }
    void setVisible(bool visible) override {
        wantsVisible_ = visible;
        showIfWanted();
    }
    void openMenu() override {
        if (!tray_) return;
        menu_->clear();
        // The menu model is a temporary that ends with this statement, while the menu lives on:
        // fillMenu copies what the actions need.
        fillMenu(*menu_, menuProvider ? menuProvider() : StatusMenu{}, [this](const StatusMenuItem& item) {
            if (onMenuItem) onMenuItem(item);
        });
        const QRect at = tray_->geometry();
        // popup() returns at once; the choice comes later through `onMenuItem`. An icon at y 0
        // with height 24 has its bottom at 23, so the menu opens at y 33. Where the platform
        // reports no icon geometry, it opens at the pointer.
        menu_->popup(at.isValid() ? at.bottomLeft() + QPoint(0, 10) : QCursor::pos());
    }
    std::optional<IPCAnchorRect> screenRect() const override {
        if (!tray_) return std::nullopt;
        const QRect r = tray_->geometry();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!r.isValid() || screen == nullptr) return std::nullopt;
        // Screen coordinates of the protocol have their origin at the bottom left.
        const double height = screen->virtualGeometry().bottom() + 1;
        // On a desktop 1080 high, an icon at y 0 with height 24 has its lower edge at 1080 - 24 =
        // 1056.
        return IPCAnchorRect{double(r.x()), height - (r.y() + r.height()), double(r.width()), double(r.height())};
    }

private:
    // Needs both a tray and a first image. The icon is set before showIfWanted runs, because that
    // check refuses to show an icon that is still null.
    void refreshIcon() {
        if (!tray_ || !image_) return;
        MenuBarIcon& icon = image_->mixer ? icons_.mixerIcon(*image_->mixer) : icons_.eqIcon(image_->eqActive);
        icon.setAccessibilityDescription(image_->accessibilityDescription);
        tray_->setIcon(trayIcon(icon, alpha_, QGuiApplication::palette().color(QPalette::WindowText)));
        showIfWanted();
    }

    // Shown without an icon, a tray icon is announced empty (and Qt warns): it waits for its first.
    void showIfWanted() {
        if (!tray_) return;
        const bool show = wantsVisible_ && !tray_->icon().isNull();
        if (tray_->isVisible() != show) tray_->setVisible(show);
    }

    // Belongs to the TrayStatusBar that made the item, so the bar has to outlive its items.
    MenuBarIconCache& icons_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QMenu> menu_;
    std::optional<StatusItemImage> image_;
    double alpha_ = 1;
    // What the caller last asked for, which can differ from what is shown while no icon has been
    // set.
    bool wantsVisible_ = false;
};

} // namespace

StatusItemModifiers statusItemModifiers(Qt::KeyboardModifiers modifiers) {
    StatusItemModifiers out;
    out.command = modifiers.testFlag(Qt::ControlModifier);
    out.control = modifiers.testFlag(Qt::MetaModifier);
    out.option = modifiers.testFlag(Qt::AltModifier);
    out.shift = modifiers.testFlag(Qt::ShiftModifier);
    return out;
}

ScrollWheelEventSample trayScrollSample(const QWheelEvent& event) {
    // The values go in by position: their order has to follow the fields of RawWheelInput.
    return scrollWheelSample(RawWheelInput{
        double(event.pixelDelta().x()), double(event.pixelDelta().y()), double(event.angleDelta().x()),
        double(event.angleDelta().y()), event.phase() == Qt::ScrollMomentum, event.inverted(),
        event.modifiers().testFlag(Qt::AltModifier), event.modifiers().testFlag(Qt::ShiftModifier)});
}

void watchTrayWheel(QObject& icon, std::function<bool(const ScrollWheelEventSample&)> onScroll) {
    new TrayWheelFilter(icon, std::move(onScroll));
}

QIcon trayIcon(MenuBarIcon& icon, double alpha, const QColor& templateColour) {
    const std::optional<QColor> colour = icon.isTemplate() ? std::optional(templateColour) : std::nullopt;
    QIcon out;
    // Both sizes go into one QIcon, from which Qt picks the one that suits the display's pixel
    // ratio.
    for (int scale : {1, 2}) out.addPixmap(tinted(icon.image(scale), alpha, colour, scale));
    return out;
}

// The answer about the tray is kept for the bar's lifetime and handed to the items it makes. A
// missing tray costs one log line and is no error.
TrayStatusBar::TrayStatusBar(LogSink log)
    : trayAvailable_(QSystemTrayIcon::isSystemTrayAvailable()), icons_("", "") {
    if (trayAvailable_) return;
    const std::string_view line = "Info: no system tray on this desktop; the status items are not shown";
    if (log)
        log(line);
    else
        logMsg(line);
}

TrayStatusBar::~TrayStatusBar() = default;

std::unique_ptr<StatusItem> TrayStatusBar::makeItem() { return std::make_unique<TrayStatusItem>(trayAvailable_, icons_); }

void fillMenu(QMenu& menu, const StatusMenu& model, const std::function<void(const StatusMenuItem&)>& onItem) {
    // Clearing a menu removes its actions but not this filter, so a refill must not add a second
    // one. Only direct children count, since a submenu's filter does not serve its parent; the
    // recursion below gives submenus their own.
    if (!menu.findChild<QObject*>(MenuShortcutFilter::name, Qt::FindDirectChildrenOnly)) new MenuShortcutFilter(menu);
    for (const StatusMenuItem& item : model) {
        if (item.isSeparator) {
            menu.addSeparator();
            continue;
        }
        const QString title = menuText(item.title);
        // An item with a submenu takes just its title and enabled state from the model; its key,
        // check mark and action are not used.
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(title);
            sub->setEnabled(item.enabled);
            fillMenu(*sub, item.submenu, onItem);
            continue;
        }
        QAction* action = menu.addAction(title);
        action->setEnabled(item.enabled);
        // Unticked items are not made checkable, so they show no empty check box. The order
        // matters too: Qt ignores setChecked on an action that is not checkable.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        // A key equivalent of "," becomes "Ctrl+,", which is both shown beside the item and
        // matched by MenuShortcutFilter.
        if (!item.keyEquivalent.empty())
            action->setShortcut(QKeySequence(QString::fromStdString("Ctrl+" + item.keyEquivalent)));
        // Captures copies of the callback and the item, because both references may be gone by the
        // time the user chooses.
        if (item.action != StatusItemMenuAction::none)
            QObject::connect(action, &QAction::triggered, [onItem, item] { onItem(item); });
    }
}

} // namespace tavrix
