/*
 * Builds the shapes, fonts and hover animation that widgets paint with. Capsules, cards and tinted
 * capsules all come down to one rounded path, filled first and then stroked. A separate test tells
 * when a repaint may skip that path and fill plain rectangles. HoverFade keeps a progress value
 * and calls its owner's callback after each change.
 */
#include "TavrixUI/Common/PaintingKit.hpp"

#include "TavrixShared/Services/ScriptFontFallback.hpp"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace tavrix {

QPainterPath capsulePath(const QRectF& rect, CapsuleEnds ends) {
    // For a 20 by 60 rectangle the shorter side gives radius 10, a true capsule. Half the height
    // gives 30, which Qt caps at 10 across but not down, hence an ellipse.
    const double radius = ends == CapsuleEnds::halfHeight ? rect.height() / 2 : std::min(rect.width(), rect.height()) / 2;
    return roundedPath(rect, radius);
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintRoundedCard(QPainter& p, const QRectF& rect, double radius, const QColor& fill, const QColor& stroke,
                      double lineWidth) {
    // A pen is centred on its path, so half its width would spill outside the rectangle without
    // this inset.
    const double inset = lineWidth / 2;
    const QPainterPath shape = roundedPath(rect.adjusted(inset, inset, -inset, -inset), radius);
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(stroke, lineWidth));
}

bool liesInsideRounded(const QRegion& region, const QRectF& rect, double radius, double edge) {
    // A radius below the edge would make radius - edge negative, and squaring it below would hide
    // that.
    if (region.isEmpty() || radius < edge) return false;
    const QRectF centres = rect.adjusted(radius, radius, -radius, -radius);
    // The shape is convex: a rectangle lies inside when its four corners do.
    const auto inside = [&](double x, double y) {
        if (x < rect.left() + edge || x > rect.right() - edge || y < rect.top() + edge || y > rect.bottom() - edge) return false;
        const double dx = x - std::clamp(x, centres.left(), centres.right());
        const double dy = y - std::clamp(y, centres.top(), centres.bottom());
        // With radius 10 and edge 2 the limit is 64: a point 5 in from both sides gives 25 + 25
        // and passes, one 4 in gives 36 + 36 and fails.
        return dx * dx + dy * dy <= (radius - edge) * (radius - edge);
    };
    for (const QRect& r : region) {
        // QRect::right() is left + width - 1, so the far edges are computed from the size instead.
        const double l = r.left(), t = r.top(), right = l + r.width(), b = t + r.height();
        if (!inside(l, t) || !inside(right, t) || !inside(l, b) || !inside(right, b)) return false;
    }
    return true;
}

void fillRegion(QPainter& p, const QRegion& region, const QColor& fill) {
    for (const QRect& r : region) p.fillRect(r, fill);
}

void paintTintedCapsule(QPainter& p, const QRectF& rect, const QColor& tint, double fillOpacity, double strokeOpacity,
                        double lineWidth) {
    const QPainterPath shape = capsulePath(rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2));
    QColor fill = tint, stroke = tint;
    // Multiplies the tint's own alpha: 0.8 at fill opacity 0.25 gives 0.2.
    fill.setAlphaF(float(tint.alphaF() * fillOpacity));
    stroke.setAlphaF(float(tint.alphaF() * strokeOpacity));
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(stroke, lineWidth));
}

QString uiFontFamily(bool monospaced) {
    const std::string_view family = uiFontFamilies[monospaced ? 1 : 0];
    return QString::fromUtf8(family.data(), qsizetype(family.size()));
}

QFont uiFont(double size, QFont::Weight weight) {
    QFont f(uiFontFamily());
    // Point sizes at the 96 dpi Qt assumes for pixels, so fractional sizes survive.
    f.setPointSizeF(size * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

QFont uiMonoFont(double size, QFont::Weight weight) {
    QFont f = uiFont(size, weight);
    f.setFamily(uiFontFamily(true));
    return f;
}

QFont uiPixelFont(int pixels, bool monospaced, QFont::Weight weight) {
    QFont f(uiFontFamily(monospaced));
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// The owner must outlive the fade, and stepped must be callable, since it is called unchecked.
HoverFade::HoverFade(QObject& owner, std::function<void()> stepped, QEasingCurve::Type ease)
    : owner_(owner), stepped_(std::move(stepped)), ease_(ease) {}

// The animation goes with the fade, so no step reaches a fade already gone.
HoverFade::~HoverFade() { delete animation_; }

void HoverFade::fadeTo(double target, double seconds) {
    // Stopped first, or a running fade would overwrite the new progress.
    if (animation_) animation_->stop();
    if (seconds <= 0) {
        progress_ = target;
        stepped_();
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(&owner_);
        animation_->setEasingCurve(ease_);
        QObject::connect(animation_, &QVariantAnimation::valueChanged, &owner_, [this](const QVariant& v) {
            progress_ = v.toDouble();
            stepped_();
        });
    }
    animation_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    // Starts from the current progress, so a fade reversed at 0.4 continues from there without a
    // jump.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

} // namespace tavrix
