/*
 * Masks an opaque window to its rounded surface through a polygon of whole-pixel points, so the
 * cut edge has no antialiasing.
 */
#include "TavrixUI/Common/RoundedWindowForm.hpp"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace tavrix {

void applyRoundedWindowForm(QWidget& window, const QRectF& surface, double radius, bool opaqueWindow) {
    if (!opaqueWindow) {
        window.clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(surface, radius, radius);
    window.setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace tavrix
