/*
 * Puts the theme's colours on the standard controls through a proxy over Qt's Fusion style.
 * setColors() turns a colour set into one palette, which it hands to tool tips, menus and the open
 * top-level windows; polish() gives the same palette to windows that appear later. Windows that
 * took it carry a mark, which lets a later theme replace it and tells the drawing overrides to use
 * the style's palette instead of the widget's. A window that set a palette of its own is left
 * alone.
 */
#include "TavrixUI/Shell/ApplicationStyle.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tavrix {

namespace {

// Marks a window whose palette is the theme's, so a later theme replaces it.
constexpr const char* themedPaletteKey = "tavrixThemedPalette";

// A widget under a style sheet takes no palette from its window (Qt stops the propagation there),
// so the controls whose colours are all the theme's draw from the style's palette directly.
bool inThemedWindow(const QWidget* widget) { return widget && widget->window()->property(themedPaletteKey).toBool(); }

} // namespace

// Fills the three colour groups from one colour set. The disabled group differs in its text roles,
// its light bevel and its highlight; the other roles are the same in each group.
QPalette controlPalette(const ControlColors& c) {
    QPalette p;
    const QColor text = toQColor(c.text);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor ink = disabled ? toQColor(c.disabledText) : text;
        p.setColor(group, QPalette::Window, toQColor(c.window));
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, toQColor(c.base));
        p.setColor(group, QPalette::AlternateBase, toQColor(c.alternateBase));
        p.setColor(group, QPalette::ToolTipBase, toQColor(c.toolTip));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, toQColor(c.placeholderText));
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, toQColor(c.button));
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, text);
        // The bevel roles: an etched copy of disabled text in the light role then falls on its own ground.
        p.setColor(group, QPalette::Light, toQColor(disabled ? c.window : c.button));
        p.setColor(group, QPalette::Midlight, toQColor(c.button));
        p.setColor(group, QPalette::Mid, toQColor(c.border));
        p.setColor(group, QPalette::Dark, toQColor(c.border));
        // Black at alpha 110 of 255, about 43 percent, whatever the theme.
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 110));
        // A disabled selection takes the border colour, so it does not stand out like a live one.
        // Code that wants the accent colour for a disabled control has to ask for the active
        // group, as drawPrimitive() does.
        p.setColor(group, QPalette::Highlight, toQColor(disabled ? c.border : c.highlight));
        p.setColor(group, QPalette::HighlightedText, toQColor(c.highlightedText));
        p.setColor(group, QPalette::Link, toQColor(c.highlight));
        p.setColor(group, QPalette::LinkVisited, toQColor(c.highlight));
    }
    return p;
}

// Starts with a complete palette, so windows polished before the first setColors() already have
// colours to take.
ApplicationStyle::ApplicationStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      palette_(controlPalette(controlColors(AppThemeMode::system, false))) {}

// Null when the application's style is not this class, for instance before install().
ApplicationStyle* ApplicationStyle::current() { return qobject_cast<ApplicationStyle*>(QApplication::style()); }

// The application owns the style from setStyle() on and deletes it when another is set, so callers
// must not delete the returned pointer.
ApplicationStyle* ApplicationStyle::install() {
    auto* style = new ApplicationStyle;
    QApplication::setStyle(style);
    return style;
}

void ApplicationStyle::setColors(const ControlColors& colors) {
    // Setting the same colours again ends here, which saves a repaint of every window.
    if (colors == colors_) return;
    colors_ = colors;
    // Has to be renewed before the loop below, because applyPalette() hands out this member.
    palette_ = controlPalette(colors);
    // A tool tip's label takes the tool tips' own palette when it is made, and a combo box's list
    // draws its rows in the menus' palette of the application.
    QToolTip::setPalette(palette_);
    QApplication::setPalette(palette_, "QMenu");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        applyPalette(*w);
        // Asks for a repaint even where applyPalette() changed nothing.
        w->update();
    }
}

void ApplicationStyle::applyPalette(QWidget& window) const {
    // WA_SetPalette without the mark means someone else chose this window's palette. The first
    // call on a plain window finds neither, sets the mark and then the palette, which turns the
    // attribute on; the next theme finds both and may replace it.
    if (window.testAttribute(Qt::WA_SetPalette) && !window.property(themedPaletteKey).toBool()) return;
    window.setProperty(themedPaletteKey, true);
    // Comparing palettes looks at the colours and not at which roles were set explicitly, so the
    // resolve masks are compared as well. A window that merely inherits equal colours still gets
    // the palette as its own.
    if (window.palette() != palette_ || window.palette().resolveMask() != palette_.resolveMask())
        window.setPalette(palette_);
}

void ApplicationStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Child widgets are skipped because they inherit the palette from their window.
    if (widget && widget->isWindow()) applyPalette(*widget);
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Outside a marked window the widget's own palette counts, so a custom one is respected.
    const QPalette& pal = inThemedWindow(widget) ? palette_ : option->palette;
    const bool on = option->state & State_On;
    const bool partial = option->state & State_NoChange;
    const bool enabled = option->state & State_Enabled;
    // Half a pixel in on each side, so the 1-pixel outline falls on whole pixels. A 20 by 16
    // rectangle at the origin gives a box of 19 by 15, and below it a centred square of side 15
    // with its left edge at 2.5.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const double side = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The active group is named because the disabled highlight is the border colour. A disabled
    // checked box keeps its accent and is faded by the halved alpha below instead.
    QColor fill = (on || partial) ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base);
    QColor edge = (on || partial) ? fill : pal.color(QPalette::Mid);
    QColor mark = pal.color(QPalette::Active, QPalette::HighlightedText);
    if (!enabled) {
        for (QColor* c : {&fill, &edge, &mark}) c->setAlphaF(c->alphaF() * 0.5f);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(r, 3, 3);
    // The stroke grows with the box: a side of 15 gives about 2.1, and below 10.5 the minimum of
    // 1.5 holds.
    QPen pen(mark, std::max(1.5, side / 7));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (on) {
        QPainterPath tick;
        // The points are fractions of the side, so the tick scales with the box. With side 15 and
        // a corner at 0.5, 0.5 it runs from (4.1, 8.3) through (6.95, 11.15) to (12.05, 5.15).
        tick.moveTo(r.left() + side * 0.24, r.top() + side * 0.52);
        tick.lineTo(r.left() + side * 0.43, r.top() + side * 0.71);
        tick.lineTo(r.left() + side * 0.77, r.top() + side * 0.31);
        painter->drawPath(tick);
    } else if (partial) {
        painter->drawLine(QPointF(r.left() + side * 0.27, r.center().y()), QPointF(r.right() - side * 0.27, r.center().y()));
    }
    // The painter belongs to the caller, so its pen, brush and hints are put back.
    painter->restore();
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    // The cast gives null for a missing option or one of another kind, and the base style then
    // draws the control.
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !slider || !inThemedWindow(widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The option is const and the caller's, so the palette is swapped in a copy; Fusion still
    // draws the scroll bar's shape.
    QStyleOptionSlider themed = *slider;
    themed.palette = palette_;
    QProxyStyle::drawComplexControl(control, &themed, painter, widget);
}

int ApplicationStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    // Turns off the etched and dithered looks for disabled text, leaving it in the palette's plain
    // disabled colour.
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace tavrix
