#pragma once
// The small drawn buttons of the banner, the diagnostics, about and legal views: a symbol and a
// text (either may be absent; a second symbol may follow the text) padded on a rounded
// rectangle or a capsule with a fill and a stroke, or a spinner in place of the symbol. A text
// too long for the width it gets shrinks to its minimum scale before it is cut. The rounded
// shape is the hit area. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QAbstractButton>
#include <QFont>

#include <optional>

#include <string>

class QVariantAnimation;

namespace tavrix {

struct ButtonLook {
    std::string symbol;
    double symbolSize = 10;
    /// A second symbol after the text ("arrow.up.right" of a link).
    std::string trailingSymbol;
    double trailingSymbolSize = 8;
    QString text;
    QFont font;
    double spacing = 4;
    double padH = 8;
    double padV = 4;
    /// Negative: a capsule.
    double cornerRadius = -1;
    PaletteColor ink;
    PaletteColor fill = PaletteColor::clear();
    /// With a value, the fill runs from `fill` at the leading edge to this at the trailing one.
    std::optional<PaletteColor> fillEnd;
    PaletteColor stroke = PaletteColor::clear();
    double strokeWidth = 0;
    /// A small spinner replaces the symbol.
    bool spinner = false;
    double spinnerSize = 10;
    double minimumScale = 1;

    static ButtonLook labelled(QString text, QFont font);
    static ButtonLook labelled(std::string symbol, double symbolSize, QString text, QFont font);
    /// Without a corner radius, or with a negative one, the shape is a capsule.
    ButtonLook& padded(double horizontal, double vertical, double radius = -1);
    /// The primary ink on the raised fill inside the control stroke: a secondary button.
    ButtonLook& raised(const ThemePalette& palette, double width);
    /// The primary ink on the plain control fill inside the control stroke.
    ButtonLook& onControlFill(const ThemePalette& palette, double width);
    /// The on-accent ink on a solid fill: the button that goes ahead.
    ButtonLook& accented(const ThemePalette& palette, const PaletteColor& accent);
};

class DrawnButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit DrawnButton(QWidget* parent = nullptr);
    ~DrawnButton() override;

    void setLook(const ButtonLook& look);
    const ButtonLook& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF contentSize(double scale) const;
    double radius() const;

    ButtonLook look_;
    QVariantAnimation* spin_ = nullptr;
};

} // namespace tavrix
