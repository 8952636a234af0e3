#pragma once
// What a shown window has put on its screen so far, partial repaints included: the check that a
// view which repaints only a changed region leaves the same pixels as a full repaint would.

#include <QImage>

class QWidget;

namespace tavrix::test {

/// Delivers the pending repaints, then reads the window's pixels back from its screen, in the
/// coordinates of `widget`.
QImage screenPixels(QWidget& widget);

} // namespace tavrix::test
