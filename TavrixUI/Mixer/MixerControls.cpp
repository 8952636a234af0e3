/*
 * Paints a single line of text and a rounded card, and reveals sections by fading or sliding them.
 * The reveals work through the section's graphics effect, of which a widget has just one, and
 * remove it at the end so that the section paints directly again. Showing or hiding is immediate
 * when fadeSeconds is zero or the window is not visible.
 */
#include "TavrixUI/Mixer/MixerControls.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QPropertyAnimation>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// In Qt 6 the enum uses the 100 to 900 scale, so 500 becomes Medium.
QFont::Weight qtWeight(int weight) { return static_cast<QFont::Weight>(weight); }

} // namespace

// The height is fixed to the hint, while the width may grow or shrink with the row.
TextLine::TextLine(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

void TextLine::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void TextLine::setStyle(double size, int weight, const PaletteColor& ink, bool monospaced) {
    size_ = size;
    weight_ = weight;
    ink_ = ink;
    monospaced_ = monospaced;
    // Size, weight and family all change the hint, so the layout has to ask again; an alignment
    // does not, which is why setAlignment merely repaints.
    updateGeometry();
    update();
}

void TextLine::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont TextLine::font(double scale) const {
    return monospaced_ ? uiMonoFont(size_ * scale, qtWeight(weight_)) : uiFont(size_ * scale, qtWeight(weight_));
}

QSize TextLine::sizeHint() const {
    const QFontMetricsF fm(font());
    // The extra 1 keeps rounding from eliding a text that has its full width: 40.2 becomes 42.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1, static_cast<int>(std::ceil(fm.height()))};
}

// A least width of zero lets a tight layout squeeze the line, which then shrinks and elides in
// paintEvent.
QSize TextLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TextLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    const double full = QFontMetricsF(f).horizontalAdvance(text_);
    // With a least scale of 0.8, a text 120 wide in 100 shrinks to 0.83 and fits. In 90 it would
    // need 0.75, so it stops at 0.8, is still 96 wide and gets elided.
    if (full > width() && minimumScale_ < 1) f = font(std::max(minimumScale_, width() / full));
    p.setFont(f);
    p.setPen(toQColor(ink_));
    const QString shown = QFontMetricsF(f).elidedText(text_, Qt::ElideRight, width());
    p.drawText(rect(), static_cast<int>(alignment_), shown);
}

void TextLine::mouseDoubleClickEvent(QMouseEvent* event) {
    if (onDoubleClick && event->button() == Qt::LeftButton) {
        onDoubleClick();
        event->accept();
        return;
    }
    // Other buttons, or a line without a handler, keep QWidget's ordinary treatment.
    QWidget::mouseDoubleClickEvent(event);
}

void SectionReveal::setShown(QWidget& section, bool shown) {
    // Read before setVisible, and relative to the parent, so a section inside a hidden window
    // still counts as shown. Only a real appearance fades; hiding is immediate.
    const bool was = section.isVisibleTo(section.parentWidget());
    section.setVisible(shown);
    if (!shown || was || fadeSeconds <= 0 || !section.window()->isVisible()) return;
    auto* effect = new QGraphicsOpacityEffect(&section);
    effect->setOpacity(0);
    section.setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", &section);
    fade->setDuration(static_cast<int>(std::lround(fadeSeconds * 1000)));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, &section, [s = &section] { s->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace {

/// Draws its widget moved up by the part of its height not yet in, clipped to its own frame,
/// at the opacity of that part.
class SlideFadeEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    // 0 is fully out, 1 fully in.
    double progress = 0;
    // A section sliding out is still visible, so visibility alone cannot tell that it is on its
    // way to hidden.
    bool leaving = false;
    // The animation deletes itself when stopped, and this pointer then turns null instead of
    // dangling.
    QPointer<QVariantAnimation> animation;

    void setProgress(double p) {
        progress = p;
        update();
    }

protected:
    // At progress 0.25 a section 40 high is drawn 30 higher at a quarter of its opacity, and the
    // clip leaves its lowest 10 rows at the top of the frame.
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull()) return;
        painter->save();
        // The pixmap and its offset are in device coordinates, so the painter's own transform must
        // not be applied to them again.
        painter->setWorldTransform(QTransform());
        const QRectF frame(offset, pixmap.deviceIndependentSize());
        painter->setClipRect(frame);
        painter->setOpacity(painter->opacity() * progress);
        painter->drawPixmap(frame.topLeft() - QPointF(0, (1 - progress) * frame.height()), pixmap);
        painter->restore();
    }
};

} // namespace

void SectionReveal::setShownSliding(QWidget& section, bool shown) {
    auto* effect = dynamic_cast<SlideFadeEffect*>(section.graphicsEffect());
    // A section on its way out counts as hidden, so asking to show it reverses the slide, while
    // asking again to hide it changes nothing.
    const bool was = section.isVisibleTo(section.parentWidget()) && !(effect && effect->leaving);
    if (shown == was) return;
    if (fadeSeconds <= 0 || !section.window()->isVisible()) {
        if (effect) {
            if (effect->animation) effect->animation->stop();
            section.setGraphicsEffect(nullptr);
        }
        section.setVisible(shown);
        return;
    }
    if (!effect) {
        effect = new SlideFadeEffect(&section);
        // A new effect starts at the end it leaves from; one reused in a reversal keeps its
        // progress, so the picture does not jump.
        effect->progress = shown ? 0 : 1;
        section.setGraphicsEffect(effect);
    }
    effect->leaving = !shown;
    // An animation stopped before its end does not emit finished, so the old slide's cleanup
    // cannot remove the effect the new one uses.
    if (effect->animation) effect->animation->stop();
    // Also when hiding, since the section must stay visible until the slide out has ended.
    section.setVisible(true);
    auto* slide = new QVariantAnimation(&section);
    effect->animation = slide;
    const double target = shown ? 1 : 0;
    // The time is scaled by the distance left: hiding a section that is a quarter in takes a
    // quarter of fadeSeconds.
    slide->setDuration(static_cast<int>(std::lround(fadeSeconds * 1000 * std::abs(target - effect->progress))));
    slide->setStartValue(effect->progress);
    slide->setEndValue(target);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(slide, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& v) { effect->setProgress(v.toDouble()); });
    QObject::connect(slide, &QVariantAnimation::finished, &section, [s = &section, effect] {
        // The flag has to be read before the next line, which deletes the effect.
        if (effect->leaving) s->hide();
        s->setGraphicsEffect(nullptr);
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Empty when no slide is under way, which differs from a progress of 0.
std::optional<double> SectionReveal::slideProgress(const QWidget& section) {
    const auto* effect = dynamic_cast<const SlideFadeEffect*>(section.graphicsEffect());
    if (!effect) return std::nullopt;
    return effect->progress;
}

void CardFrame::setCard(const PaletteColor& fill, const PaletteColor& stroke, double strokeWidth, double radius) {
    fill_ = fill;
    stroke_ = stroke;
    strokeWidth_ = strokeWidth;
    radius_ = radius;
    update();
}

void CardFrame::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // With a stroke 1 wide the outline is inset by 0.5 and the repainted region must keep 1.5
    // clear of it; a region nearer the edge takes the full antialiased path.
    const double inset = strokeWidth_ / 2;
    // The master shimmer's frames repaint a few rows inside the card, where it is its fill alone.
    if (liesInsideRounded(event->region(), QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, inset + 1)) {
        fillRegion(p, event->region(), toQColor(fill_));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedCard(p, QRectF(rect()), radius_, toQColor(fill_), toQColor(stroke_), strokeWidth_);
}

} // namespace tavrix
