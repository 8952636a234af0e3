#pragma once
// The one style of the program: the toolkit's own drawing in the theme's colours. Every window
// (the program's, its dialogs and sheets, menus, combo box lists, tool tips) takes the theme's
// palette when it is polished and again when the colours change, unless its owner gave it a
// palette of its own; check boxes, scroll bars and combo box lists in those windows take the
// theme's colours even under a style sheet or where the toolkit reaches for the application's
// menu palette. A check box shows a tick on the accent; disabled text is drawn flat, not
// etched. The application palette is left alone: it is where the system's light or dark is read.
// Main thread only.

#include "TavrixUI/Shell/Model/SurfaceTheme.hpp"

#include <QPalette>
#include <QProxyStyle>

#include <optional>

namespace tavrix {

QPalette controlPalette(const ControlColors& colors);

class ApplicationStyle final : public QProxyStyle {
    Q_OBJECT

public:
    ApplicationStyle();

    /// The program's style, once installed as the application's.
    static ApplicationStyle* current();
    /// Makes a new one the application's style (which owns it) and returns it.
    static ApplicationStyle* install();

    /// Gives every window the new colours; nothing happens when they are the ones in use.
    void setColors(const ControlColors& colors);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    void applyPalette(QWidget& window) const;

    std::optional<ControlColors> colors_;
    QPalette palette_;
};

} // namespace tavrix
