#include "TavrixUI/Common/DrawnButton.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrix {

ButtonLook ButtonLook::labelled(QString text, QFont font) {
    ButtonLook look;
    look.text = std::move(text);
    look.font = std::move(font);
    return look;
}

ButtonLook ButtonLook::labelled(std::string symbol, double symbolSize, QString text, QFont font) {
    ButtonLook look = labelled(std::move(text), std::move(font));
    look.symbol = std::move(symbol);
    look.symbolSize = symbolSize;
    return look;
}

ButtonLook& ButtonLook::padded(double horizontal, double vertical, double radius) {
    padH = horizontal;
    padV = vertical;
    cornerRadius = radius;
    return *this;
}

ButtonLook& ButtonLook::raised(const ThemePalette& palette, double width) {
    ink = palette.primaryInk();
    fill = palette.raisedFill();
    stroke = palette.controlStroke();
    strokeWidth = width;
    return *this;
}

ButtonLook& ButtonLook::onControlFill(const ThemePalette& palette, double width) {
    raised(palette, width);
    fill = palette.controlFill();
    return *this;
}

ButtonLook& ButtonLook::accented(const ThemePalette& palette, const PaletteColor& accent) {
    ink = palette.onAccentForeground();
    fill = accent;
    return *this;
}

DrawnButton::DrawnButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

DrawnButton::~DrawnButton() = default;

void DrawnButton::setLook(const ButtonLook& look) {
    look_ = look;
    setText(look.text);
    if (look_.spinner && !spin_) {
        spin_ = new QVariantAnimation(this);
        spin_->setStartValue(0.0);
        spin_->setEndValue(360.0);
        spin_->setDuration(900);
        spin_->setLoopCount(-1);
        QObject::connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        spin_->start();
    } else if (!look_.spinner && spin_) {
        spin_->stop();
        delete spin_;
        spin_ = nullptr;
    }
    updateGeometry();
    update();
}

QSizeF DrawnButton::contentSize(double scale) const {
    QFont font = look_.font;
    if (scale < 1) font.setPointSizeF(font.pointSizeF() * scale);
    const QFontMetricsF fm(font);
    double w = 0, h = 0;
    int pieces = 0;
    const bool hasLeading = look_.spinner || !look_.symbol.empty();
    if (hasLeading) {
        const double s = look_.spinner ? look_.spinnerSize : look_.symbolSize;
        w += s;
        h = std::max(h, s);
        ++pieces;
    }
    if (!look_.text.isEmpty()) {
        w += fm.horizontalAdvance(look_.text);
        h = std::max(h, fm.height());
        ++pieces;
    }
    if (!look_.trailingSymbol.empty()) {
        w += look_.trailingSymbolSize;
        h = std::max(h, look_.trailingSymbolSize);
        ++pieces;
    }
    if (pieces > 1) w += look_.spacing * (pieces - 1);
    return {w, h};
}

QSize DrawnButton::sizeHint() const {
    const QSizeF c = contentSize(1);
    return {int(std::ceil(c.width() + 2 * look_.padH)), int(std::ceil(c.height() + 2 * look_.padV))};
}

QSize DrawnButton::minimumSizeHint() const {
    const QSizeF c = contentSize(look_.minimumScale);
    return {int(std::ceil(c.width() + 2 * look_.padH)), int(std::ceil(c.height() + 2 * look_.padV))};
}

double DrawnButton::radius() const {
    return look_.cornerRadius < 0 ? height() / 2.0 : std::min(look_.cornerRadius, height() / 2.0);
}

bool DrawnButton::hitButton(const QPoint& pos) const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius(), radius());
    return path.contains(QPointF(pos));
}

void DrawnButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = look_.strokeWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double r = std::max(0.0, radius() - inset);
    QColor fill = toQColor(look_.fill);
    QColor ink = toQColor(look_.ink);
    if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.55f);
    if (isDown()) fill = fill.alpha() ? fill.darker(112) : QColor(0, 0, 0, 20);
    p.setPen(look_.strokeWidth > 0 ? QPen(toQColor(look_.stroke), look_.strokeWidth) : Qt::NoPen);
    if (look_.fillEnd) {
        QLinearGradient g(shape.topLeft(), shape.topRight());
        g.setColorAt(0, fill);
        g.setColorAt(1, toQColor(*look_.fillEnd));
        p.setBrush(g);
    } else {
        p.setBrush(fill);
    }
    p.drawRoundedRect(shape, r, r);

    // Shrink the text down to the minimum scale before cutting it.
    const double available = width() - 2 * look_.padH;
    double scale = 1;
    if (contentSize(1).width() > available && look_.minimumScale < 1) {
        const double full = contentSize(1).width();
        scale = std::max(look_.minimumScale, available / std::max(1.0, full));
    }
    QFont font = look_.font;
    if (scale < 1) font.setPointSizeF(font.pointSizeF() * scale);
    const QFontMetricsF fm(font);
    const QSizeF content = contentSize(scale);
    double x = std::max(look_.padH, (width() - content.width()) / 2);
    const double cy = height() / 2.0;
    const bool hasLeading = look_.spinner || !look_.symbol.empty();
    if (hasLeading) {
        const double s = look_.spinner ? look_.spinnerSize : look_.symbolSize;
        const QRectF box(x, cy - s / 2, s, s);
        if (look_.spinner) {
            p.save();
            p.translate(box.center());
            p.rotate(spin_ ? spin_->currentValue().toDouble() : 0);
            QPen pen(ink, std::max(1.2, s / 7));
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QRectF arc(-s / 2 + 1, -s / 2 + 1, s - 2, s - 2);
            p.drawArc(arc, 0, 270 * 16);
            p.restore();
        } else {
            SymbolCatalog::paint(p, box, look_.symbol, ink);
        }
        x += s + look_.spacing;
    }
    if (!look_.text.isEmpty()) {
        const double trailing = look_.trailingSymbol.empty() ? 0 : look_.trailingSymbolSize + look_.spacing;
        const double textWidth = std::max(0.0, std::min(fm.horizontalAdvance(look_.text), width() - look_.padH - x - trailing));
        const QString shown = fm.elidedText(look_.text, Qt::ElideRight, textWidth + 0.5);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += textWidth + look_.spacing;
    }
    if (!look_.trailingSymbol.empty()) {
        const double s = look_.trailingSymbolSize;
        SymbolCatalog::paint(p, QRectF(x, cy - s / 2, s, s), look_.trailingSymbol, ink);
    }
}

} // namespace tavrix
