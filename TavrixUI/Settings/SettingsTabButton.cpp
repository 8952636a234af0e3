/*
 * Paints one tab tile and turns pointer, keyboard and focus events into repaints and clicks. The
 * setters store a flag and ask for a repaint; paintEvent then derives the colours from both flags
 * through colors(). A click does not select the tile by itself: SettingsView reacts to it and
 * calls setSelected on its buttons.
 */
#include "TavrixUI/Settings/SettingsTabButton.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {
// Shared by sizeHint, hitButton and paintEvent, so the size asked for, the clickable shape and the
// drawing stay in step.
constexpr double symbolSize = 14, titleSize = 10, gap = 3.5, padV = 7, padH = 6, radius = 9;
}

SettingsTabButton::SettingsTabButton(const ThemePalette& look, std::string icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent), look_(look), icon_(std::move(icon)) {
    setTitle(title);
    // A tab stop of its own: the arrow keys move along the bar.
    setFocusPolicy(kSettingsFocusPolicy);
    setAccessibleTab(*this, false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsTabButton::setTitle(const QString& title) {
    setText(title);
    setToolTip(title);
    update();
}

void SettingsTabButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleTab(*this, selected);
    update();
}

void SettingsTabButton::setHovered(bool hovered) {
    if (hovered == hover_.isHovered) return;
    hover_.isHovered = hovered;
    update();
}

// The idle fill has opacity 0 and the idle border is clear, so paintEvent's alpha test skips the
// border stroke. With both flags set, the selected colours are returned.
SettingsTabButton::Colors SettingsTabButton::colors(const ThemePalette& p, bool selected, bool hovered) {
    const PaletteColor heading = p.adaptiveInk(0.06, 0.075, 0.105);
    if (selected)
        return {p.accentBlue(), heading, p.accentBlue().opacity(p.isLightAppearance() ? 0.14 : 0.18),
                p.accentBlue().opacity(0.42)};
    if (hovered) return {heading, p.primaryInk(), p.controlFill().opacity(0.85), p.controlStroke().opacity(0.75)};
    return {p.labelInk(), p.mutedInk(), p.controlFill().opacity(0), PaletteColor::clear()};
}

QSize SettingsTabButton::sizeHint() const {
    // Measured in DemiBold, the weight of the selected title, so the hint does not change with the
    // selection. The height is 14 + 3.5 + 14 plus the font height: a font 13 high gives 44.5,
    // rounded up to 45.
    const QFontMetricsF fm(uiFont(titleSize, QFont::DemiBold));
    return {int(std::ceil(fm.horizontalAdvance(text()) + padH * 2)),
            int(std::ceil(symbolSize + gap + fm.height() + padV * 2))};
}

void SettingsTabButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void SettingsTabButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SettingsTabButton::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? +1 : 0;
    // The neighbours are the tiles directly under the same parent, in the order they were added to
    // it.
    const QList<SettingsTabButton*> row = parentWidget() ? parentWidget()->findChildren<SettingsTabButton*>(Qt::FindDirectChildrenOnly)
                                                         : QList<SettingsTabButton*>{};
    const qsizetype at = row.indexOf(this);
    if (step == 0 || at < 0 || event->modifiers() & Qt::ControlModifier) return QAbstractButton::keyPressEvent(event);
    // value() yields null past either end, so the row does not wrap; the key is still accepted
    // there and goes no further.
    SettingsTabButton* next = row.value(at + step);
    if (next) {
        // Selected first, so the tab that takes the focus already reads as selected.
        next->click();
        next->setFocus(Qt::TabFocusReason);
    }
    event->accept();
}

void SettingsTabButton::focusInEvent(QFocusEvent* event) {
    update();
    QAbstractButton::focusInEvent(event);
}

void SettingsTabButton::focusOutEvent(QFocusEvent* event) {
    update();
    QAbstractButton::focusOutEvent(event);
}

// A press in the cut-off corners lies outside the rounded shape and does not count as a click.
bool SettingsTabButton::hitButton(const QPoint& pos) const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    return path.contains(QPointF(pos));
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Colors c = colors(look_, selected_, hover_.isHovered);
    QPainterPath shape;
    // Inset by half of the 0.9 border pen, so that stroke is not clipped at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.45, 0.45, -0.45, -0.45), radius, radius);
    p.fillPath(shape, toQColor(c.fill));
    if (c.border.alpha > 0) p.strokePath(shape, QPen(toQColor(c.border), 0.9));
    if (hasFocus()) p.strokePath(shape, QPen(toQColor(look_.accentBlue()), 2));

    QFont font = uiFont(titleSize, selected_ ? QFont::DemiBold : QFont::Medium);
    const QFontMetricsF fm(font);
    // One line, shrinking to 0.8 of its size before it is cut.
    const double room = width() - padH * 2;
    const double natural = fm.horizontalAdvance(text());
    // With room for 90 of a natural 100, the font scales by 0.9; with room for 60 it stops at 0.8
    // and elidedText cuts the rest.
    if (natural > room) font.setPointSizeF(font.pointSizeF() * std::max(0.8, room / natural));
    const double contentH = symbolSize + gap + QFontMetricsF(font).height();
    const double top = (height() - contentH) / 2;
    SymbolCatalog::paint(p, QRectF((width() - symbolSize) / 2, top, symbolSize, symbolSize), icon_, toQColor(c.symbol));
    p.setFont(font);
    p.setPen(toQColor(c.title));
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room);
    p.drawText(QRectF(padH, top + symbolSize + gap, room, QFontMetricsF(font).height()), Qt::AlignCenter, shown);
}

} // namespace tavrix
