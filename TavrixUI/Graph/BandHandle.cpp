/*
 * Draws one equalizer band as a round, numbered dot on the graph and turns mouse, keyboard and
 * accessibility input into edits of that band in the store. `layOut` hands it the band, its index
 * and the plot's frame, and the other methods work from these copies. Input does not change the
 * copies: it goes to the store, and the handle moves with the next `layOut`. The picture is cached
 * under a key of everything that alters it, so moving the handle alone does not redraw the dot.
 */
#include "TavrixUI/Graph/BandHandle.hpp"

#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PopulateMenu.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/FilterShapeGlyphView.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "Platform/Dispatch/Clock.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace tavrix {

BandHandle::BandHandle(EQStore& store, const UUID& bandID, std::function<double(double)> dbAtFreq,
                       HapticPlayer& haptics, QWidget* parent)
    : QWidget(parent), store_(store), haptics_(haptics),
      drag_(store, bandID, std::move(dbAtFreq), haptics, [] { return dispatch::uptime(); }) {
    resize(size, size);
    // The corners outside the circle neither paint nor take the mouse, so a press there reaches
    // what lies below.
    setMask(QRegion(rect(), QRegion::Ellipse));
    // A tab stop; the focus a window gives on opening does not select (see focusInEvent).
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
}

QString BandHandle::accessibleSliderLabel() const {
    return QString::fromStdString(BandEdits::accessibilityLabel(band_, index_, store_.language()));
}

QString BandHandle::accessibleSliderValue() const {
    // Each layout of every handle announces its value; a drag step changes one band's text.
    const AppLanguage lang = store_.language();
    const AppLanguage shown = resolved(lang);
    // The text is made again only if the band, the language setting or the language it resolves to
    // has changed; the last is compared too because it can differ under the same setting.
    if (!spoken_ || !(spoken_->band == band_) || spoken_->lang != lang || spoken_->resolved != shown)
        spoken_ = SpokenValue{band_, lang, shown, QString::fromStdString(BandEdits::accessibilityValue(band_, lang))};
    return spoken_->text;
}

void BandHandle::accessibleSliderStep(int direction) {
    BandEdits::nudge(store_, bandID(), BandEdits::accessibilityNudge(direction > 0, band_.type));
}

AccessibleSliderRange BandHandle::accessibleSliderRange() const {
    const BandEdits::BandAccessibleRange r = BandEdits::accessibilityRange(band_);
    return {r.current, r.minimum, r.maximum, r.step};
}

void BandHandle::accessibleSliderSetValue(double value) { BandEdits::setAccessibilityValue(store_, bandID(), value); }

void BandHandle::openMenu(const QPoint& globalPosition) {
    // The band is selected even when no menu follows, for want of a presenter or of items.
    store_.selectBand(bandID());
    if (!menus_) return;
    const std::vector<PillMenuItem> items = BandEdits::contextMenu(
        store_, bandID(), haptics_, [] { return dispatch::uptime(); },
        [](FilterType type) {
            return std::optional<PillMenuImage>(pillMenuImage(FilterShapeGlyphView::menuImage(type), true));
        });
    if (items.empty()) return;
    PillMenu menu;
    populateMenu(menu, items);
    menus_->exec(menu, globalPosition);
}

void BandHandle::layOut(const EQBand& band, size_t index, const PlotFrame& plot) {
    // A step of one band's drag lays out every handle: the others, where and as they were, leave
    // the layers under them unpainted.
    const bool changed = band != band_ || index != index_ || plot != plot_;
    band_ = band;
    index_ = index;
    plot_ = plot;
    const double x = GraphAxis::x(band.freq, plot.padL, plot.plotW);
    // Only the drawn position is limited: a gain of 30 sits at the height of 26, while `band_`
    // keeps 30. Types without a gain lie on the 0 dB line.
    const double g = BandDragMath::isGainType(band.type) ? std::clamp(band.gain, -26.0, 26.0) : 0.0;
    const double y = GraphAxis::y(g, plot.padT, plot.plotH);
    // `move` takes the top left corner, so half the size is taken off to put the centre on the
    // curve's point, rounded to whole coordinates.
    move(int(std::lround(x - size / 2.0)), int(std::lround(y - size / 2.0)));
    const LookKey look = lookKey();
    // A selection, hover or focus change alters the look without moving the band, so the key is
    // compared as well.
    if (changed || laidOutKey_ != look) update();
    laidOutKey_ = look;
    announceAccessibleValue();
}

BandHandle::LookKey BandHandle::lookKey() const {
    // The order matters: `lookDrawing` unpacks these fields by position, and swapping two flags
    // would still compile.
    return {index_, band_.enabled, store_.selectedBandID() == bandID(), isDragging(), hasFocus(), isHighlighted()};
}

bool BandHandle::isDragging() const {
    return store_.bandInteraction().draggingBandID() == bandID();
}

bool BandHandle::isHighlighted() const {
    return isDragging() || hasFocus() || store_.selectedBandID() == bandID() ||
           store_.bandInteraction().hoveredBandID() == bandID();
}

void BandHandle::paintEvent(QPaintEvent* event) {
    // With this flag set, a resting handle leaves its picture to a caller of `paintLook` and
    // paints itself only once highlighted.
    if (drawnBelowWhileResting_ && !isHighlighted()) return;
    if (!inks(event->region())) return;
    QPainter p(this);
    // The handle's round mask leaves a region of a rectangle a row.
    look_.paintInOneDraw(p, event->region(), QWidget::size(), devicePixelRatioF(), lookDrawing());
}

LayerImageCache::Draw BandHandle::lookDrawing() {
    const LookKey key = lookKey();
    if (lookKey_ != key) {
        lookKey_ = key;
        // The cached image belongs to the old key and must go before the new drawing is handed
        // out.
        look_.invalidate();
    }
    const auto [index, enabled, selected, dragging, focused, highlighted] = key;
    // The closure holds `this` and reads the band and index through `draw`, so it must not outlive
    // the handle.
    return [=, this](QPainter& q) { draw(q, selected, dragging, focused, highlighted); };
}

void BandHandle::paintLook(QPainter& p, const QRegion& exposed) {
    look_.paint(p, exposed, QWidget::size(), devicePixelRatioF(), lookDrawing());
}

bool BandHandle::inks(const QRegion& exposed) {
    return look_.inks(exposed, QWidget::size(), devicePixelRatioF(), lookDrawing());
}

void BandHandle::draw(QPainter& p, bool selected, bool dragging, bool focused, bool highlighted) const {
    p.setRenderHint(QPainter::Antialiasing);
    const PaletteColor color = bandColor(index_);
    const QPointF c(size / 2.0, size / 2.0);
    if (highlighted) {
        // Focus wins over the other states with a thicker, nearly white ring; otherwise the ring
        // has the band's colour, stronger during a drag.
        const QColor ring = focused ? QColor::fromRgbF(1, 1, 1, 0.92) : toQColor(color.opacity(dragging ? 0.72 : 0.45));
        p.setPen(QPen(ring, focused ? 2.2 : 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 12, 12);
    }
    // Hovering alone adds the ring but does not enlarge the dot: its radius stays 5.5, against 7
    // when selected, dragged or focused.
    const bool large = selected || dragging || focused;
    const double radius = (large ? 14 : 11) / 2.0;
    // A soft shadow: two faint discs under the dot.
    const PaletteColor shadow = band_.enabled ? color.opacity(0.45) : PaletteColor{0, 0, 0, 0.18};
    p.setPen(Qt::NoPen);
    // The wider disc comes first and the narrower one over it, so the shadow is denser near the
    // dot; for a large dot the radii are 9.5 and 8.2.
    for (double spread : {2.5, 1.2}) {
        p.setBrush(toQColor(shadow.opacity(0.35)));
        p.drawEllipse(c + QPointF(0, 0.5), radius + spread, radius + spread);
    }
    p.setBrush(band_.enabled ? toQColor(color) : QColor::fromRgbF(0.5, 0.5, 0.5, 0.42));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, large ? 0.96 : 0.78), 1.5));
    p.drawEllipse(c, radius, radius);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.85));
    p.setFont(uiPixelFont(8, false, QFont::Bold));
    // Indices start at 0 and labels at 1, so the band at index 0 reads "1".
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::number(qlonglong(index_ + 1)));
}

void BandHandle::enterEvent(QEnterEvent*) {
    if (store_.bandInteraction().hoveredBandID() != bandID())
        store_.bandInteraction().hoveredBandID.set(bandID());
}

void BandHandle::leaveEvent(QEvent*) {
    // Cleared only while the hover is still this band's, so that leaving does not wipe out a hover
    // another handle has set.
    if (store_.bandInteraction().hoveredBandID() == bandID())
        store_.bandInteraction().hoveredBandID.set(std::nullopt);
}

GraphPoint BandHandle::graphPoint(const QPointF& local) const {
    // The plot's frame is in the parent's coordinates. The handle also moves during a drag, so its
    // own coordinates would shift under the pointer.
    const QPointF inParent = mapToParent(local);
    return {inParent.x(), inParent.y()};
}

void BandHandle::mousePressEvent(QMouseEvent* event) {
    // On macOS Qt reports the Control key as MetaModifier, which makes a Control-click open the
    // menu as a right click does.
    if (event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::MetaModifier))) {
        // Forgets any earlier press, so that moves after the menu cannot turn into a drag.
        pressedAt_.reset();
        openMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressedAt_ = event->position();
    dragStarted_ = false;
}

void BandHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    const QPointF delta = event->position() - *pressedAt_;
    // A shift of (1, 1) is about 1.4 long and still counts as a click; (2, 0) starts the drag.
    // Once started, the drag follows even when the pointer returns to where it was pressed.
    if (!dragStarted_ && std::hypot(delta.x(), delta.y()) < 2) return;
    dragStarted_ = true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    drag_.move(graphPoint(event->position()), {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier)}, plot_);
}

void BandHandle::mouseReleaseEvent(QMouseEvent* event) {
    // No press is on record after the menu or a double click, so their release neither selects nor
    // ends a drag.
    if (!pressedAt_ || event->button() != Qt::LeftButton) return;
    pressedAt_.reset();
    if (dragStarted_) {
        dragStarted_ = false;
        drag_.end(graphPoint(event->position()), plot_);
    } else {
        store_.selectBand(bandID());
    }
}

void BandHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || event->modifiers().testFlag(Qt::MetaModifier)) return;
    // The second press of a double click comes here instead of to `mousePressEvent`; clearing the
    // record keeps its moves from dragging the band.
    pressedAt_.reset();
    BandEdits::resetOrToggle(store_, bandID(), haptics_, dispatch::uptime());
}

void BandHandle::keyPressEvent(QKeyEvent* event) {
    const bool along = event->modifiers().testFlag(Qt::ControlModifier) &&
                       (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right);
    // Handled before the plain arrows, so that stepping to a neighbour never nudges the band too.
    // The key is used up even if no callback is set.
    if (along) {
        if (onStepToNeighbour) onStepToNeighbour(event->key() == Qt::Key_Left ? -1 : +1);
        return;
    }
    NudgeKey key;
    switch (event->key()) {
    case Qt::Key_Up: key = NudgeKey::up; break;
    case Qt::Key_Down: key = NudgeKey::down; break;
    case Qt::Key_Left: key = NudgeKey::left; break;
    case Qt::Key_Right: key = NudgeKey::right; break;
    // Other keys are passed on to the parent.
    default: event->ignore(); return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool fine = mods.testFlag(Qt::ShiftModifier) || mods.testFlag(Qt::AltModifier);
    BandEdits::nudge(store_, bandID(), BandEdits::keyNudge(key, fine, band_.type));
}

void BandHandle::focusInEvent(QFocusEvent* event) {
    // Only a focus the person moved here selects: a window opening or coming back to the front
    // hands out focus by itself.
    const Qt::FocusReason reason = event->reason();
    // Selecting on other reasons would change the person's selection whenever the window is
    // activated.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
        store_.selectBand(bandID());
    // Focus alters the ring and the dot's size even when the selection stays as it was.
    update();
}

void BandHandle::focusOutEvent(QFocusEvent*) { update(); }

} // namespace tavrix
