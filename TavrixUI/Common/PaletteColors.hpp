#pragma once
// The palette's colours for Qt painting, the colour scheme a widget's surroundings report, and
// fonts at the sizes the views give. Qt 6.4 has no colour-scheme query, so the scheme is read
// from the lightness of the widget's window colour. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QColor>
#include <QFont>

class QWidget;

namespace tavrix {

QColor toQColor(const PaletteColor& color);
/// Dark when the widget's window colour is darker than mid grey.
ColorScheme colorSchemeOf(const QWidget& widget);
/// The system font at `size` pixels (fractional sizes kept) and weight.
QFont uiFont(double size, QFont::Weight weight = QFont::Normal);
/// The monospaced stand-in at `size` pixels and weight.
QFont uiMonoFont(double size, QFont::Weight weight = QFont::Normal);

} // namespace tavrix
