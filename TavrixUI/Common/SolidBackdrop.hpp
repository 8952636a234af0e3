#pragma once
// What lies beneath a live view when the widgets under it paint only solid fills there. Given it,
// the view paints those fills itself and can be opaque, so its frames repaint none of the widgets
// beneath it. Main thread only.

#include <QColor>
#include <QRect>

#include <optional>
#include <vector>

class QWidget;

namespace tavrix {

/// A widget that can tell what its own painting puts under an area of itself.
class SolidBackdrop {
public:
    /// The solid fills its paint event puts over every pixel of `area` (its own coordinates),
    /// bottom first, empty when it paints nothing there; none when it paints anything else there.
    virtual std::optional<std::vector<QColor>> fillsUnder(const QRect& area) const = 0;

protected:
    ~SolidBackdrop() = default;
};

/// The fills `widget`'s ancestors paint beneath it, bottom first, from the topmost opaque one up,
/// which hides whatever lies further down. None unless every ancestor down to that fill tells what
/// it paints there, none of them has a background of its own or an effect, and no sibling lower
/// in the stacking order overlaps the way up.
std::optional<std::vector<QColor>> solidBackdropOf(const QWidget& widget);

} // namespace tavrix
