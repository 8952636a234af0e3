/*
 * Builds button looks and draws them. A look is a plain value put together by the factories and
 * the chained setters; the widget takes it whole through setLook(), or from a stored maker that
 * restyle() runs again. Layouts then read sizeHint() and minimumSizeHint(), hitButton() tests
 * clicks, and paintEvent() hands over to one of two painters by the look's fit. Measuring and
 * painting add up the same pieces with the same gaps, so a change to one needs the same change in
 * the other, or the content drifts off centre or gets cut.
 */
#include "TavrixUI/Common/DrawnButton.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrix {

namespace {

QFont detailFont(const ButtonDetail& d) {
    const auto weight = static_cast<QFont::Weight>(d.weight);
    return d.monospaced ? uiMonoFont(d.size, weight) : uiFont(d.size, weight);
}

/// The detail's width with the space before it; 0 without one.
double detailWidth(const ButtonLook& look) {
    if (!look.detail) return 0;
    // The gap is part of the result, so callers add no spacing of their own: with a spacing of 3
    // and a text 20 wide this gives 23.
    return look.spacing + QFontMetricsF(detailFont(*look.detail)).horizontalAdvance(look.detail->text);
}

/// The leading symbol and the trailing one, each with the space after or before it.
double symbolsWidth(const ButtonLook& look) {
    return (look.symbol.empty() ? 0 : look.symbolSize + look.spacing) +
           (look.trailingSymbol.empty() ? 0 : look.trailingSymbolSize + look.spacing);
}

QBrush fillBrush(const QRectF& shape, const QColor& fill, const ButtonLook& look) {
    if (!look.fillEnd) return fill;
    // From corner to corner along the top edge, so the colour changes only horizontally, whatever
    // the shape's height.
    QLinearGradient g(shape.topLeft(), shape.topRight());
    g.setColorAt(0, fill);
    g.setColorAt(1, toQColor(*look.fillEnd));
    return g;
}

} // namespace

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

ButtonLook ButtonLook::boxed(QSize size) {
    ButtonLook l;
    l.fit = ButtonFit::box;
    l.symbolSize = 11;
    l.font = uiFont(9.5, QFont::DemiBold);
    l.spacing = 3;
    l.strokeWidth = 0.8;
    l.size = size;
    l.padH = 0;
    l.padV = 0;
    return l;
}

ButtonLook ButtonLook::toggleCapsule(const std::string& symbol, double symbolSize, const QString& text,
                                     const PaletteColor& ink, const PaletteColor& fill, const PaletteColor& stroke,
                                     double paddingX) {
    // A width of 0 is a marker for sizeHint(), which works out the real width from the text as
    // long as the padding is above 0.
    ButtonLook l = boxed(QSize(0, 19));
    l.symbol = symbol;
    l.symbolSize = symbolSize;
    l.text = text;
    l.ink = ink;
    l.fill = fill;
    l.stroke = stroke;
    l.strokeWidth = 0.7;
    l.padH = paddingX;
    return l;
}

ButtonLook ButtonLook::textCapsule(QString text, double textSize, const PaletteColor& ink, const PaletteColor& fill,
                                   double paddingX, int height) {
    ButtonLook l = boxed(QSize(0, height));
    l.text = std::move(text);
    l.font = uiFont(textSize, QFont::DemiBold);
    l.ink = ink;
    l.fill = fill;
    l.padH = paddingX;
    return l;
}

ButtonLook ButtonLook::faceless() {
    ButtonLook l;
    l.hit = ButtonHit::frame;
    // Without steady() a press would lay a faint shade over the clear fill, since no pressed fill
    // is set.
    return l.steady();
}

ButtonLook ButtonLook::capsuleAction(const std::string& text, double textSize, const PaletteColor& ink,
                                     double paddingX, int height) {
    return textCapsule(QString::fromStdString(text), textSize, ink, ink.opacity(0.14), paddingX, height);
}

ButtonLook& ButtonLook::padded(double horizontal, double vertical, std::optional<double> radius) {
    padH = horizontal;
    padV = vertical;
    // Assigned even when no radius is passed, so a radius set earlier in the chain is dropped and
    // the shape is a capsule again.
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
    // Ink, stroke and width come from raised(); its fill has to be replaced after the call, not
    // before.
    raised(palette, width);
    fill = palette.controlFill();
    return *this;
}

ButtonLook& ButtonLook::accented(const ThemePalette& palette, const PaletteColor& accent) {
    ink = palette.onAccentForeground();
    fill = accent;
    return *this;
}

// Copies the fill and ink as they are at this moment, so it belongs after raised(),
// onControlFill() or accented() in a chain. Hovered and disabled fills are left alone.
ButtonLook& ButtonLook::steady() {
    pressedFill = fill;
    disabledInk = ink;
    return *this;
}

DrawnButton::DrawnButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // onPress is looked up at each click, so it may be set, replaced or emptied at any time after
    // construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPress) onPress();
    });
}

DrawnButton::~DrawnButton() = default;

// Stores a new look and brings cursor, spoken text, spinner, geometry and picture in line with it.
// An equal look returns at once, which keeps repeated restyle() calls from causing layouts and
// repaints.
void DrawnButton::setLook(const ButtonLook& look) {
    if (look == look_) return;
    const bool resized = look.fit != look_.fit || look.size != look_.size || look.text != look_.text ||
                         look.padH != look_.padH || look.detail != look_.detail;
    // Touched only when the fit changes, so a cursor set from outside survives other changes of
    // look. The test needs the old look and so stands before the assignment.
    if (look.fit != look_.fit) setCursor(look.fit == ButtonFit::box ? Qt::ArrowCursor : Qt::PointingHandCursor);
    look_ = look;
    if (isBox()) {
        // Read without the chevrons and dots that only mark a state the toggle already says.
        QString spoken = look.text;
        for (const char16_t mark : {u'\u02C4', u'\u02C5', u'\u25CF', u'\u2022'}) spoken.remove(QChar(mark));
        setAccessibleDrawnText(*this, spoken.simplified());
    } else {
        setText(look.text);
    }
    // The animation exists exactly while the look asks for a spinner: it is made on the first such
    // look, kept running through later ones and deleted when the spinner goes. It runs from 0 to
    // 360 degrees in 900 ms without end, and each step only asks for a repaint; the painter reads
    // the angle itself.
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
    // A padded button's size depends on fonts, dots, symbols and paddings alike, so any changed
    // look of that fit asks for a new layout.
    if (resized || !isBox()) updateGeometry();
    update();
}

// Applies the maker's look at once. An empty function leaves the present look in place and turns
// later restyle() calls into no-ops.
void DrawnButton::setLookMaker(std::function<ButtonLook()> make) {
    makeLook_ = std::move(make);
    restyle();
}

void DrawnButton::restyle() {
    if (makeLook_) setLook(makeLook_());
}

void DrawnButton::keyPressEvent(QKeyEvent* event) {
    if (isBox() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // click() runs the whole press, signals included. Returning without the base class leaves
        // the event accepted, so it does not travel on to a parent that would act on Return too.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DrawnButton::enterEvent(QEnterEvent* event) {
    // Recorded even when no hovered fill is set, so a look that brings one while the pointer is
    // already inside is painted right. The repaint is asked for only if the picture can change.
    hovered_ = true;
    if (look_.hoveredFill) update();
    QAbstractButton::enterEvent(event);
}

void DrawnButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    if (look_.hoveredFill) update();
    QAbstractButton::leaveEvent(event);
}

// The bare size of a padded button's content, without padding. The scale applies to the font
// alone; symbols, dots, spinner and gaps keep their size.
QSizeF DrawnButton::contentSize(double scale) const {
    QFont font = look_.font;
    if (scale < 1) font.setPointSizeF(font.pointSizeF() * scale);
    const QFontMetricsF fm(font);
    // Stacked content is as wide as the wider of symbol and text, and its height is symbol, gap
    // and line added up.
    if (look_.stacked)
        return {std::max(look_.symbolSize, fm.horizontalAdvance(look_.text)),
                look_.symbolSize + look_.spacing + fm.height()};
    double w = 0, h = 0;
    int pieces = 0;
    if (look_.dot) {
        w += look_.dotSize;
        h = look_.dotSize;
        ++pieces;
    }
    const bool hasLeading = look_.spinner || !look_.symbol.empty();
    if (hasLeading) {
        // The spinner takes the symbol's place, so the two never count as two pieces.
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
    if (look_.trailingDot) {
        w += look_.trailingDotSize;
        h = std::max(h, look_.trailingDotSize);
        ++pieces;
    }
    // Gaps lie only between pieces. A symbol of 10, a text of 40 and a trailing symbol of 8 with a
    // spacing of 4 make 58 + 2 * 4 = 66.
    if (pieces > 1) w += look_.spacing * (pieces - 1);
    return {w, h};
}

QSize DrawnButton::sizeHint() const {
    if (isBox()) {
        // Without a text or without padding a box keeps its given size, even a width of 0.
        if (look_.text.isEmpty() || look_.padH <= 0) return look_.size;
        // 5.5 is the dot's fixed size on a box and has to match the one in paintBoxContent();
        // `dotSize` counts only for padded buttons.
        const double dotWidth = look_.dot ? 5.5 + look_.spacing : 0;
        const double content = QFontMetricsF(look_.font).horizontalAdvance(look_.text) + detailWidth(look_) +
                               symbolsWidth(look_) + dotWidth;
        // Rounded up so the content always fits: a symbol of 9 with its gap of 3, a text of 30.4
        // and a padding of 6 give 42.4 + 12 = 54.4, so 55.
        return {static_cast<int>(std::ceil(content + 2 * look_.padH)), look_.size.height()};
    }
    return paddedSize(1);
}

QSize DrawnButton::minimumSizeHint() const {
    if (isBox()) return QAbstractButton::minimumSizeHint();
    // Measured with the text at its smallest allowed scale, so a layout may squeeze the button as
    // far as the painter can shrink the text. With a minimum scale of 1 this equals the size hint.
    return paddedSize(look_.minimumScale);
}

// A fixed side wins over everything. Otherwise a content 54.2 wide with a padding of 8 gives 70.2,
// rounded up to 71, or 80 if the minimum width is 80.
QSize DrawnButton::paddedSize(double scale) const {
    const QSizeF c = contentSize(scale);
    return {look_.width.value_or(std::max(look_.minimumWidth, int(std::ceil(c.width() + 2 * look_.padH)))),
            look_.height.value_or(int(std::ceil(c.height() + 2 * look_.padV)))};
}

// The corner radius of the frame, never more than half the height: a radius of 14 on a button 20
// high becomes 10, a capsule. Shared by the hit test and the untraced shape, so both follow the
// same corners.
double DrawnButton::radius() const {
    return look_.cornerRadius ? std::min(*look_.cornerRadius, height() / 2.0) : height() / 2.0;
}

// The base class asks this on a press and while the pointer is dragged, so leaving the shape also
// lets the button up.
bool DrawnButton::hitButton(const QPoint& pos) const {
    if (look_.hit == ButtonHit::circle) {
        // Squared distances avoid a root. In a 30 by 20 frame the radius is 10, so a click at (4,
        // 10) lies 11 from the centre and misses.
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        const double r = std::min(width(), height()) / 2.0;
        return d.x() * d.x() + d.y() * d.y() <= r * r;
    }
    if (isBox() || look_.hit == ButtonHit::frame) return QAbstractButton::hitButton(pos);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius(), radius());
    return path.contains(QPointF(pos));
}

void DrawnButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isBox())
        paintBoxContent(p);
    else
        paintPaddedContent(p);
}

void DrawnButton::paintBoxContent(QPainter& p) {
    // Set on the painter first, so it fades the fill, stroke, focus outline and content alike.
    p.setOpacity(look_.opacity);
    // The half point leaves room for the outer half of the stroke, which is centred on the path:
    // 0.4 for a stroke of 0.8.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // An empty optional compares below 0, so an unset radius takes the capsule branch, as a radius
    // of 0 does.
    if (look_.circle)
        shape.addEllipse(r);
    else
        shape = look_.cornerRadius > 0 ? roundedPath(r, *look_.cornerRadius) : capsulePath(r, CapsuleEnds::halfHeight);
    p.fillPath(shape, fillBrush(r, toQColor(look_.fill), look_));
    if (look_.strokeWidth > 0) p.strokePath(shape, QPen(toQColor(look_.stroke), look_.strokeWidth));
    if (hasFocus()) p.strokePath(shape, QPen(toQColor(focusOutline_), 1.5));

    const QColor ink = toQColor(look_.ink);
    const QColor symbolInk = look_.symbolInk ? toQColor(*look_.symbolInk) : ink;
    const double s = look_.symbolSize;
    // Without a text only the symbol is drawn, centred; dot, detail and trailing symbol are
    // skipped.
    if (look_.text.isEmpty()) {
        SymbolCatalog::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), look_.symbol, symbolInk);
        return;
    }
    // Dot, symbol, text, detail and trailing symbol as one run centred in the button.
    const double textWidth = QFontMetricsF(look_.font).horizontalAdvance(look_.text);
    const double dotWidth = look_.dot ? 5.5 + look_.spacing : 0;
    const double detail = detailWidth(look_);
    // The same sum as in sizeHint(). At the hinted width of 55 a content of 42.4 starts at 6.3; a
    // content wider than the button gives a negative start and runs over both edges equally.
    double x = (width() - (dotWidth + symbolsWidth(look_) + textWidth + detail)) / 2;
    if (look_.dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(*look_.dot));
        p.drawEllipse(QRectF(x, (height() - 5.5) / 2, 5.5, 5.5));
        x += dotWidth;
    }
    if (!look_.symbol.empty()) {
        SymbolCatalog::paint(p, QRectF(x, (height() - s) / 2, s, s), look_.symbol, symbolInk);
        x += s + look_.spacing;
    }
    p.setFont(look_.font);
    p.setPen(ink);
    // The extra point keeps a rounding difference between measuring and drawing from clipping the
    // last letter.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, look_.text);
    x += textWidth + look_.spacing;
    if (look_.detail) {
        const ButtonDetail& d = *look_.detail;
        p.save();
        // setOpacity() replaces the value, so the look's own is multiplied in: 0.5 with a detail
        // at 0.8 gives 0.4. The restore brings back the look's opacity for the trailing symbol.
        p.setOpacity(p.opacity() * d.opacity);
        p.setFont(detailFont(d));
        p.drawText(QRectF(x, 0, detail, height()), Qt::AlignLeft | Qt::AlignVCenter, d.text);
        p.restore();
        // x already stands one gap past the text and `detail` holds a gap too, so this lands one
        // gap past the detail's end, where the trailing symbol begins.
        x += detail;
    }
    if (!look_.trailingSymbol.empty()) {
        const double t = look_.trailingSymbolSize;
        SymbolCatalog::paint(p, QRectF(x, (height() - t) / 2, t, t), look_.trailingSymbol, symbolInk);
    }
}

// The first state that applies and has its own fill wins: disabled, then pressed, then hovered. A
// state without one falls through, so a pressed button may get its hovered fill here, which the
// painter then darkens.
PaletteColor DrawnButton::paddedFill() const {
    if (!isEnabled() && look_.disabledFill) return *look_.disabledFill;
    if (isDown() && look_.pressedFill) return *look_.pressedFill;
    if (hovered_ && look_.hoveredFill) return *look_.hoveredFill;
    return look_.fill;
}

void DrawnButton::paintPaddedContent(QPainter& p) {
    // Half the stroke, so the stroke's outer edge meets the frame instead of being cut by it. A
    // given outline inset counts only for a traced shape.
    const double inset =
        look_.tracedOutline ? look_.outlineInset.value_or(look_.strokeWidth / 2) : look_.strokeWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor fill = toQColor(paddedFill());
    QColor ink = toQColor(!isEnabled() && look_.disabledInk ? *look_.disabledInk : look_.ink);
    // Scales the ink's own alpha, so an ink at 0.8 ends at 0.44 and not at 0.55.
    if (!isEnabled() && !look_.disabledInk) ink.setAlphaF(ink.alphaF() * 0.55f);
    const QColor stroke =
        toQColor(!isEnabled() && look_.disabledStroke ? *look_.disabledStroke : look_.stroke);
    // darker(112) divides the brightness by 1.12, so 224 becomes 200. A fully clear fill would
    // stay invisible that way and gets a thin black shade instead. A disabled fill is left as it
    // is.
    if (isDown() && !look_.pressedFill && !(!isEnabled() && look_.disabledFill))
        fill = fill.alpha() ? fill.darker(look_.pressDarker) : QColor(0, 0, 0, 20);
    if (look_.tracedOutline) {
        const QPainterPath path = look_.cornerRadius ? roundedPath(shape, *look_.cornerRadius)
                                                     : capsulePath(shape, CapsuleEnds::halfHeight);
        p.fillPath(path, fillBrush(shape, fill, look_));
        if (look_.strokeWidth > 0) p.strokePath(path, QPen(stroke, look_.strokeWidth));
        if (look_.focusStroke && hasFocus()) p.strokePath(path, QPen(toQColor(*look_.focusStroke), 1.5));
    } else {
        // The radius belongs to the frame here, and taking off the inset keeps both corners
        // concentric: 8 with a stroke of 2 gives 7. A traced shape uses its radius unreduced.
        const double r = std::max(0.0, radius() - inset);
        // A pen of width 0 would still draw a line one pixel wide, hence no pen at all.
        p.setPen(look_.strokeWidth > 0 ? QPen(stroke, look_.strokeWidth) : Qt::NoPen);
        p.setBrush(fillBrush(shape, fill, look_));
        if (look_.circle)
            p.drawEllipse(shape);
        else
            p.drawRoundedRect(shape, r, r);
    }
    if (look_.focusRing && hasFocus())
        p.strokePath(roundedPath(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6),
                     QPen(toQColor(*look_.focusRing), 1.5));

    // Shrink the text down to the minimum scale before cutting it.
    const double available = width() - 2 * look_.padH;
    double scale = 1;
    if (contentSize(1).width() > available && look_.minimumScale < 1) {
        const double full = contentSize(1).width();
        // A content of 75 in 60 asks for 0.8, but a minimum scale of 0.85 stops it there. As only
        // the text shrinks, the run can still be too wide; the cut further down takes up the rest.
        scale = std::max(look_.minimumScale, available / std::max(1.0, full));
    }
    QFont font = look_.font;
    if (scale < 1) font.setPointSizeF(font.pointSizeF() * scale);
    if (look_.stacked) {
        paintStackedContent(p, font, ink);
        return;
    }
    const QFontMetricsF fm(font);
    const QSizeF content = contentSize(scale);
    // Centred content never starts before the padding, so an overflow goes to the trailing side,
    // where the text is cut. In a width of 60, a content of 54 with a padding of 8 starts at 8,
    // not at 3.
    double x =
        look_.leading || look_.spread ? look_.padH : std::max(look_.padH, (width() - content.width()) / 2);
    const double cy = height() / 2.0;
    if (look_.dot) {
        const double d = look_.dotSize;
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(*look_.dot));
        p.drawEllipse(QRectF(x, cy - d / 2, d, d));
        x += d + look_.spacing;
    }
    const bool hasLeading = look_.spinner || !look_.symbol.empty();
    if (hasLeading) {
        const double s = look_.spinner ? look_.spinnerSize : look_.symbolSize;
        const QRectF box(x, cy - s / 2, s, s);
        if (look_.spinner) {
            p.save();
            // The origin moves to the spinner's centre so that it turns in place; the restore
            // undoes this for the pieces after it.
            p.translate(box.center());
            p.rotate(spin_ ? spin_->currentValue().toDouble() : 0);
            QPen pen(ink, std::max(1.2, s / 7));
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // One point inside the box leaves room for half the pen's width: for a size of 10 the
            // pen is about 1.4 wide.
            const QRectF arc(-s / 2 + 1, -s / 2 + 1, s - 2, s - 2);
            // Qt counts arc angles in sixteenths of a degree, so this is three quarters of a
            // circle.
            p.drawArc(arc, 0, 270 * 16);
            p.restore();
        } else {
            SymbolCatalog::paint(p, box, look_.symbol, ink);
        }
        x += s + look_.spacing;
    }
    if (!look_.text.isEmpty()) {
        const double trailing = (look_.trailingSymbol.empty() ? 0 : look_.trailingSymbolSize + look_.spacing) +
                                (look_.trailingDot ? look_.trailingDotSize + look_.spacing : 0);
        // Trailing pieces are taken off first, so the text is cut before they are pushed out. In a
        // width of 100 with a padding of 8, text starting at 22 and a trailing symbol of 8 with a
        // gap of 4, the room is 100 - 8 - 22 - 12 = 58.
        const double room = std::max(0.0, width() - look_.padH - x - trailing);
        p.setFont(font);
        p.setPen(ink);
        if (look_.spread) {
            p.drawText(QRectF(x, 0, room, height()), Qt::AlignCenter,
                       fm.elidedText(look_.text, Qt::ElideRight, room));
            // Moves past the whole room, not just the text, which puts the trailing pieces against
            // the padding: 22 + 58 + 4 = 84, and a symbol of 8 ends at 92 of 100.
            x += room + look_.spacing;
        } else {
            const double textWidth = std::min(fm.horizontalAdvance(look_.text), room);
            // The half point of tolerance keeps a text that fits exactly from being elided over a
            // rounding difference.
            const QString shown = fm.elidedText(look_.text, Qt::ElideRight, textWidth + 0.5);
            p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
            x += textWidth + look_.spacing;
        }
    }
    if (!look_.trailingSymbol.empty()) {
        const double s = look_.trailingSymbolSize;
        SymbolCatalog::paint(p, QRectF(x, cy - s / 2, s, s), look_.trailingSymbol, ink);
        x += s + look_.spacing;
    }
    if (look_.trailingDot) {
        const double d = look_.trailingDotSize;
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(*look_.trailingDot));
        p.drawEllipse(QRectF(x, cy - d / 2, d, d));
    }
}

void DrawnButton::paintStackedContent(QPainter& p, const QFont& font, const QColor& ink) {
    const double s = look_.symbolSize;
    SymbolCatalog::paint(p, QRectF((width() - s) / 2.0, look_.padV, s, s), look_.symbol,
                         look_.symbolInk ? toQColor(*look_.symbolInk) : ink);
    // With a top padding of 4, a symbol of 16 and a spacing of 4 the text area starts at 24; in a
    // height of 48 it is 20 high and ends above the bottom padding.
    const double top = look_.padV + s + look_.spacing;
    const double room = width() - 2 * look_.padH;
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(look_.padH, top, room, height() - top - look_.padV), Qt::AlignCenter,
               QFontMetricsF(font).elidedText(look_.text, Qt::ElideRight, room));
}

} // namespace tavrix
