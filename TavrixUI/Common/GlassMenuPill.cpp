/*
 * Draws a rounded button and, on a click, runs a menu built from the caller's item function.
 * Hover, focus and menu-open changes only request a repaint; painting then derives the whole look
 * from these flags. Presenting blocks until the menu closes, so the code after it must cope with a
 * pill or panel that was destroyed meanwhile. The environment supplies the presenter, the shared
 * presenting flag and the link to the mixer panel.
 */
#include "TavrixUI/Common/GlassMenuPill.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PopulateMenu.hpp"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tavrix {

namespace {

// accentBlue's dark and light values.
constexpr PaletteColor focusAccentDark{0.26, 0.80, 1.0, 1};
constexpr PaletteColor focusAccentLight{0.0, 0.42, 0.88, 1};

} // namespace

PillMenuEnvironment& PillMenuEnvironment::shared() {
    static PillMenuEnvironment environment;
    return environment;
}

GlassMenuPill::GlassMenuPill(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setAccessibilityLabel({});
    connect(this, &QAbstractButton::clicked, this, [this] { presentMenu(); });
}

void GlassMenuPill::setBackground(const PaletteColor& color) {
    background_ = color;
    update();
}

void GlassMenuPill::setBorder(const PaletteColor& color) {
    border_ = color;
    update();
}

void GlassMenuPill::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void GlassMenuPill::setAccessibilityLabel(const std::string& label) {
    std::string name = label;
    // An empty label still gives a name: the localized fallback, or the key itself when no
    // translation is found.
    if (name.empty())
        name = L10n::trRaw("accessibilityMenuFallback", AppLanguage::system).value_or("accessibilityMenuFallback");
    setAccessibleNameIfChanged(*this, QString::fromStdString(name));
}

void GlassMenuPill::setLabel(QWidget* label) {
    if (label_) delete label_;
    label_ = label;
    if (!label_) return;
    label_->setParent(this);
    // Without this the label would take the mouse presses and the pill would not be clicked.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(label_);
    updateGeometry();
}

bool GlassMenuPill::isDarkLook() const { return colorSchemeOf(*this) == ColorScheme::dark; }

void GlassMenuPill::setHovered(bool hovered) {
    if (anchorBox_.isHovered == hovered) return;
    anchorBox_.isHovered = hovered;
    update();
}

void GlassMenuPill::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void GlassMenuPill::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void GlassMenuPill::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void GlassMenuPill::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void GlassMenuPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkLook();
    const bool highlighted = anchorBox_.isHovered || anchorBox_.isMenuOpen;
    const bool focused = hasFocus();

    double lineWidth = 0.9;
    PaletteColor stroke = border_;
    // Focus wins over hover and menu-open for the stroke, while the highlight fill further down is
    // still added. A 1.5 stroke insets the shape by 0.75 on each side.
    if (focused) {
        lineWidth = 1.5;
        stroke = (dark ? focusAccentDark : focusAccentLight).withAlpha(0.8);
    } else if (highlighted) {
        stroke = dark ? PaletteColor::white(0.24) : PaletteColor::black(0.2);
    }
    // The stroke stays inside the pill's bounds.
    const QRectF shape = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius_, cornerRadius_);

    p.fillPath(path, toQColor(background_));
    if (highlighted) p.fillPath(path, toQColor(dark ? PaletteColor::white(0.085) : PaletteColor::black(0.055)));
    QPen pen(toQColor(stroke), lineWidth);
    pen.setMiterLimit(10);
    p.strokePath(path, pen);
}

bool GlassMenuPill::hitButton(const QPoint& pos) const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    // Tests the pixel's centre: position (0, 0) is checked as (0.5, 0.5), which lies outside a
    // corner of radius 8.
    return path.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void GlassMenuPill::presentMenu() {
    QWidget* win = window();
    // A pill without a parent is its own window and opens nothing, nor does a hidden one.
    if (win == this || !isVisible()) return;
    if (!items_) return;
    const std::vector<PillMenuItem> items = items_();
    if (items.empty()) return;

    PillMenu menu(this);
    // The window's colours, so a dark window opens a dark menu on a light system.
    menu.setPalette(win->palette());
    populateMenu(menu, items);

    // The environment pointer is used unchecked, so it must not be null here.
    PillMenuEnvironment& env = *environment_;
    // Held weakly and compared before the menu runs, since the panel may be hidden or deleted
    // while the menu is open.
    QPointer<QWidget> panel = env.mixer ? env.mixer->activeMixerPanel() : nullptr;
    const bool inMixerPanel = panel && panel.data() == win;
    // The queued reset below keeps this raw pointer, so the state object must outlive that call.
    PillMenuState* state = env.state;
    // Set before the windows are raised and activated, so handlers triggered by that already see
    // the flag.
    if (state) state->isPresentingPillMenu = true;

    // In an inactive application every visible top-level window is raised first; the pill's own
    // window follows, so it ends up in front of them.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->raise();
    win->raise();
    win->activateWindow();

    // The menu's event loop can delete the pill; the members are touched afterwards only if it
    // still exists.
    QPointer<GlassMenuPill> self(this);
    anchorBox_.isMenuOpen = true;
    update();
    QMenuPresenter programPresenter;
    MenuPresenter& presenter = env.presenter ? *env.presenter : programPresenter;
    // Opens 4 pixels below the bottom edge: a pill 28 high places the menu at local y 32.
    QAction* chosen = presenter.exec(menu, mapToGlobal(QPoint(0, height() + 4)));
    if (self) {
        anchorBox_.isMenuOpen = false;
        update();
    }
    // Cleared only after the events that closed the menu were handled.
    if (state) dispatch::Queue::main().async([state] { state->isPresentingPillMenu = false; });

    // Dismissing the menu without a choice also closes the mixer panel, but only when the cursor
    // is outside it. A chosen action or a cursor still over the panel leaves it open.
    if (inMixerPanel && !chosen && panel) {
        const QPoint cursor = env.cursorPosition ? env.cursorPosition() : QCursor::pos();
        if (!panel->frameGeometry().contains(cursor)) {
            panel->hide();
            if (env.mixer) env.mixer->closeMixerPanel();
        }
    }
}

} // namespace tavrix
