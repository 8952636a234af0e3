#include "TavrixUI/Mixer/MixerControls.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QPropertyAnimation>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

QFont::Weight qtWeight(int weight) { return static_cast<QFont::Weight>(weight); }

QFont detailFont(const PlainButtonDetail& d) {
    return d.monospaced ? uiMonoFont(d.size, qtWeight(d.weight)) : uiFont(d.size, qtWeight(d.weight));
}

/// The detail's width with the space before it; 0 without one.
double detailWidth(const PlainButtonLook& look) {
    if (!look.detail) return 0;
    return look.spacing + QFontMetricsF(detailFont(*look.detail)).horizontalAdvance(look.detail->text);
}

} // namespace

PlainButtonLook toggleCapsuleLook(const std::string& symbol, double symbolSize, const QString& text,
                                  const PaletteColor& ink, const PaletteColor& fill, const PaletteColor& stroke,
                                  double paddingX) {
    PlainButtonLook l;
    l.symbol = symbol;
    l.symbolSize = symbolSize;
    l.text = text;
    l.textSize = 9.5;
    l.ink = ink;
    l.fill = fill;
    l.outline = stroke;
    l.outlineWidth = 0.7;
    l.paddingX = paddingX;
    l.size = QSize(0, 19);
    return l;
}

PlainButtonLook capsuleActionLook(const std::string& text, double textSize, const PaletteColor& ink, double paddingX,
                                  int height) {
    PlainButtonLook l;
    l.text = QString::fromStdString(text);
    l.textSize = textSize;
    l.ink = ink;
    l.fill = ink.opacity(0.14);
    l.paddingX = paddingX;
    l.size = QSize(0, height);
    return l;
}

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPress) onPress();
    });
}

void PlainButton::setLook(const PlainButtonLook& look) {
    if (look == look_) return;
    const bool resized = look.size != look_.size || look.text != look_.text || look.paddingX != look_.paddingX ||
                         look.detail != look_.detail;
    look_ = look;
    setToolTip(toolTip());
    // Read without the chevrons and dots that only mark a state the toggle already says.
    QString spoken = look.text;
    for (const char16_t mark : {u'\u02C4', u'\u02C5', u'\u25CF', u'\u2022'}) spoken.remove(QChar(mark));
    setAccessibleDrawnText(*this, spoken.simplified());
    if (resized) updateGeometry();
    update();
}

QSize PlainButton::sizeHint() const {
    if (look_.text.isEmpty() || look_.paddingX <= 0) return look_.size;
    const QFontMetricsF fm(uiFont(look_.textSize, qtWeight(look_.textWeight)));
    const double symbolWidth = look_.symbol.empty() ? 0 : look_.symbolSize + look_.spacing;
    const double dotWidth = look_.dot ? 5.5 + look_.spacing : 0;
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(look_.text) + detailWidth(look_) + symbolWidth + dotWidth +
                                       2 * look_.paddingX)),
            look_.size.height()};
}

void PlainButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look_.opacity);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (look_.circle)
        shape.addEllipse(r);
    else
        shape = look_.cornerRadius > 0 ? roundedPath(r, look_.cornerRadius) : capsulePath(r, CapsuleEnds::halfHeight);
    if (look_.fill && look_.fillEnd) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, toQColor(*look_.fill));
        g.setColorAt(1, toQColor(*look_.fillEnd));
        p.fillPath(shape, g);
    } else if (look_.fill) {
        p.fillPath(shape, toQColor(*look_.fill));
    }
    if (look_.outline) p.strokePath(shape, QPen(toQColor(*look_.outline), look_.outlineWidth));
    if (hasFocus()) p.strokePath(shape, QPen(toQColor(focusOutline_), 1.5));

    const QColor ink = toQColor(look_.ink);
    const QColor symbolInk = look_.symbolInk ? toQColor(*look_.symbolInk) : ink;
    const QFont font = uiFont(look_.textSize, qtWeight(look_.textWeight));
    const double s = look_.symbolSize;
    if (look_.text.isEmpty()) {
        SymbolCatalog::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), look_.symbol, symbolInk);
        return;
    }
    // Dot, symbol, text and detail (or text, detail and symbol) as one run centred in the button.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(look_.text);
    const double symbolWidth = look_.symbol.empty() ? 0 : s + look_.spacing;
    const double dotWidth = look_.dot ? 5.5 + look_.spacing : 0;
    const double detail = detailWidth(look_);
    double x = (width() - (dotWidth + symbolWidth + textWidth + detail)) / 2;
    if (look_.dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(*look_.dot));
        p.drawEllipse(QRectF(x, (height() - 5.5) / 2, 5.5, 5.5));
        x += dotWidth;
    }
    if (!look_.symbol.empty() && !look_.symbolTrailing) {
        SymbolCatalog::paint(p, QRectF(x, (height() - s) / 2, s, s), look_.symbol, symbolInk);
        x += symbolWidth;
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, look_.text);
    x += textWidth + look_.spacing;
    if (look_.detail) {
        const PlainButtonDetail& d = *look_.detail;
        p.save();
        p.setOpacity(p.opacity() * d.opacity);
        p.setFont(detailFont(d));
        p.drawText(QRectF(x, 0, detail, height()), Qt::AlignLeft | Qt::AlignVCenter, d.text);
        p.restore();
        x += detail;
    }
    if (!look_.symbol.empty() && look_.symbolTrailing)
        SymbolCatalog::paint(p, QRectF(x, (height() - s) / 2, s, s), look_.symbol, symbolInk);
}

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
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1, static_cast<int>(std::ceil(fm.height()))};
}

QSize TextLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TextLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    const double full = QFontMetricsF(f).horizontalAdvance(text_);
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
    QWidget::mouseDoubleClickEvent(event);
}

void SectionReveal::setShown(QWidget& section, bool shown) {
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
    double progress = 0;
    bool leaving = false;
    QPointer<QVariantAnimation> animation;

    void setProgress(double p) {
        progress = p;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull()) return;
        painter->save();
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
        effect->progress = shown ? 0 : 1;
        section.setGraphicsEffect(effect);
    }
    effect->leaving = !shown;
    if (effect->animation) effect->animation->stop();
    section.setVisible(true);
    auto* slide = new QVariantAnimation(&section);
    effect->animation = slide;
    const double target = shown ? 1 : 0;
    slide->setDuration(static_cast<int>(std::lround(fadeSeconds * 1000 * std::abs(target - effect->progress))));
    slide->setStartValue(effect->progress);
    slide->setEndValue(target);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(slide, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& v) { effect->setProgress(v.toDouble()); });
    QObject::connect(slide, &QVariantAnimation::finished, &section, [s = &section, effect] {
        if (effect->leaving) s->hide();
        s->setGraphicsEffect(nullptr);
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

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

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = strokeWidth_ / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
    p.fillPath(shape, toQColor(fill_));
    p.strokePath(shape, QPen(toQColor(stroke_), strokeWidth_));
}

} // namespace tavrix
