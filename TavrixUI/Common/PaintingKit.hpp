#pragma once
// What the windows draw with: capsule and rounded paths, outlined cards and tinted capsules, the
// UI's typefaces, and the fade a piece eases through as the pointer enters and leaves it. Main
// thread only (Qt painting).

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QString>

#include <functional>

class QObject;
class QPainter;
class QVariantAnimation;

namespace tavrix {

/// How a capsule rounds its ends.
enum class CapsuleEnds {
    /// Half the shorter side: round ends whichever way the capsule lies.
    shorterSide,
    /// Half the height: round ends on a wide capsule, an ellipse on a tall one.
    halfHeight,
};

QPainterPath capsulePath(const QRectF& rect, CapsuleEnds ends = CapsuleEnds::shorterSide);
QPainterPath roundedPath(const QRectF& rect, double radius);
/// A rounded rectangle filled and outlined, its outline inside `rect`.
void paintRoundedCard(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& stroke,
                      double lineWidth);
/// Whether every pixel of `region` lies at least `edge` inside a rounded rectangle, its round
/// corners included: there a filled and outlined shape is its fill alone, so a repaint that
/// stays inside can fill its rectangles instead of rasterizing the shape.
bool liesInsideRounded(const QRegion& region, const QRectF& rect, double radius, double edge);
/// Fills each rectangle of `region` with `fill`, as a filled shape covering them gives them.
void fillRegion(QPainter& painter, const QRegion& region, const QColor& fill);
/// A capsule filled and outlined in one colour at two opacities.
void paintTintedCapsule(QPainter& painter, const QRectF& rect, const QColor& tint, double fillOpacity,
                        double strokeOpacity, double lineWidth);

/// The family of the UI's font or of its monospaced stand-in.
QString uiFontFamily(bool monospaced = false);
/// The UI's font at `size` pixels (fractional sizes kept) and weight.
QFont uiFont(double size, QFont::Weight weight = QFont::Normal);
/// The monospaced stand-in at `size` pixels and weight.
QFont uiMonoFont(double size, QFont::Weight weight = QFont::Normal);
/// The UI's font or its monospaced stand-in at a whole pixel size (the graph's labels).
QFont uiPixelFont(int pixels, bool monospaced, QFont::Weight weight = QFont::Medium);

/// Whether two palettes draw alike, so a piece given the same again need not repaint.
inline bool samePalette(const ThemePalette& a, const ThemePalette& b) {
    return a.scheme == b.scheme && a.themeMode == b.themeMode && a.reduceTransparency == b.reduceTransparency;
}

/// A progress from 0 to 1 that eases to where it is sent (at once for no time) and reports each
/// step; its animation is a child of the owner, made at the first fade that takes time.
class HoverFade {
public:
    HoverFade(QObject& owner, std::function<void()> stepped, QEasingCurve::Type ease = QEasingCurve::Linear);
    ~HoverFade();
    HoverFade(const HoverFade&) = delete;
    HoverFade& operator=(const HoverFade&) = delete;

    void fadeTo(double target, double seconds);
    double progress() const { return progress_; }

private:
    QObject& owner_;
    std::function<void()> stepped_;
    QEasingCurve::Type ease_;
    QVariantAnimation* animation_ = nullptr;
    double progress_ = 0;
};

} // namespace tavrix
