/*
 * Lays one content widget edge to edge over a painted background, either a plain rectangle or a
 * rounded shape with transparent corners.
 */
#include "TavrixUI/Shell/WindowSurface.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavrix {

WindowSurface::WindowSurface(QWidget* content, bool opaque, bool maskToCornerRadius, double cornerRadius)
    : content_(content), opaque_(opaque), masked_(maskToCornerRadius), radius_(cornerRadius) {
    setObjectName("windowSurface");
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes the surface the content's parent, so the content is deleted with it unless
    // takeContent is called first.
    if (content) layout->addWidget(content);
}

void WindowSurface::setCorner(bool masked, double radius) {
    masked_ = masked;
    radius_ = radius;
    update();
}

QWidget* WindowSurface::takeContent() {
    QWidget* c = content_;
    if (c) {
        layout()->removeWidget(c);
        // Without a parent the content survives the surface's deletion. Qt also hides it, so the
        // new owner has to show it again.
        c->setParent(nullptr);
    }
    content_ = nullptr;
    return c;
}

void WindowSurface::paintEvent(QPaintEvent* event) {
    const QColor fill = resolveSurfaceColor ? toQColor(resolveSurfaceColor()) : palette().window().color();
    QPainter p(this);
    if (!masked_) {
        p.fillRect(rect(), fill);
        return;
    }
    // Source mode replaces pixels and does not blend, so a translucent fill does not grow denser
    // with repeated paints.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The panel's live meters repaint areas clear of the round corners, where the surface is its fill alone.
    if (liesInsideRounded(event->region(), QRectF(rect()), radius_, 1)) {
        fillRegion(p, event->region(), fill);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Clears the corners first; the smoothed edge pixels then mix with transparency and not with
    // what was painted before.
    p.fillRect(rect(), Qt::transparent);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, fill);
}

void WindowSurface::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) update();
}

} // namespace tavrix
