#pragma once
// The palette's colours for Qt painting and the colour scheme a widget's surroundings report.
// Qt 6.4 has no colour-scheme query, so the scheme is read from the lightness of the widget's
// window colour. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QColor>

class QWidget;

namespace tavrix {

QColor toQColor(const PaletteColor& color);
/// Dark when the widget's window colour is darker than mid grey.
ColorScheme colorSchemeOf(const QWidget& widget);

} // namespace tavrix
