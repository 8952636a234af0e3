#pragma once
// A frameless window that draws a rounded surface on a transparent background is blended over
// black where the display has no translucency (no compositor), so its corners and margins show
// black. Cut to its surface there, it shows only what it draws opaque; where translucency works
// the cut is lifted, keeping the surface's soft edge and shadow. Main thread only.

class QRectF;
class QWidget;

namespace tavrix {

/// Cuts the window to the rounded rectangle (in the window's coordinates) when it shows no
/// translucency, and lifts any cut when it does.
void applyRoundedWindowForm(QWidget& window, const QRectF& surface, double radius, bool opaqueWindow);

} // namespace tavrix
