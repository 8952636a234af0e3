#pragma once
// The backing of a window's or the panel's root view: fills itself with the colour its resolver
// gives at each paint, so an appearance change needs only a repaint, and clips to rounded corners
// when masked (the panel). Opaque or translucent is fixed per surface: switching replaces the
// surface and keeps the root view. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavrix {

class WindowSurface final : public QWidget {
    Q_OBJECT

public:
    WindowSurface(QWidget* content, bool opaque, bool maskToCornerRadius, double cornerRadius);

    /// The colour of the surface now; unset: the palette's window colour.
    std::function<PaletteColor()> resolveSurfaceColor;

    bool isOpaque() const { return opaque_; }
    bool maskToCornerRadius() const { return masked_; }
    double cornerRadiusValue() const { return radius_; }
    void setCorner(bool masked, double radius);
    QWidget* content() const { return content_; }
    /// Hands the root view over to a new owner.
    QWidget* takeContent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> content_;
    bool opaque_;
    bool masked_;
    double radius_;
};

} // namespace tavrix
