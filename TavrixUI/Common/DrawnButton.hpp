#pragma once
// The UI's drawn button: a symbol and a text (either may be absent; a second symbol may follow
// the text, a dot or a spinner may lead) on a capsule, a rounded rectangle or a circle with a
// fill and a stroke. It fits in one of two ways: the mixer's small buttons are a box of a given
// size (or height, as wide as their content), the banners', windows' and library's are their
// content padded. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QAbstractButton>
#include <QFont>

#include <functional>
#include <optional>
#include <string>

class QVariantAnimation;

namespace tavrix {

/// A second text after a button's text in a type of its own (a value beside its title).
struct ButtonDetail {
    QString text;
    double size = 9;
    int weight = 700;
    bool monospaced = false;
    double opacity = 1;
    bool operator==(const ButtonDetail&) const = default;
};

enum class ButtonFit {
    /// `size`, or `size`'s height and as wide as the content and `padH` when `padH` is set; the
    /// shape half a point in, the content centred even past the edges, the focus outline shown,
    /// Return presses it, the drawn text is what a screen reader reads.
    box,
    /// The content and the padding; the shape inside its stroke and the hit area, a pressed
    /// fill darker, a disabled ink fainter, a text too long shrunk to `minimumScale` and then cut.
    content,
};

/// Where a click counts.
enum class ButtonHit {
    /// A box anywhere in its frame, a padded button inside its shape.
    byFit,
    frame,
    /// The circle inscribed in the frame.
    circle,
};

struct ButtonLook {
    ButtonFit fit = ButtonFit::content;
    std::string symbol;
    double symbolSize = 10;
    /// A second symbol after the text ("arrow.up.right" of a link).
    std::string trailingSymbol;
    double trailingSymbolSize = 8;
    /// A dot before everything else, 5.5 points on a box.
    std::optional<PaletteColor> dot;
    /// The leading dot's size on a padded button.
    double dotSize = 5.5;
    /// A dot after everything else on a padded button.
    std::optional<PaletteColor> trailingDot;
    double trailingDotSize = 5;
    QString text;
    QFont font;
    std::optional<ButtonDetail> detail;
    double spacing = 4;
    PaletteColor ink;
    /// The symbols in their own colour instead of `ink`.
    std::optional<PaletteColor> symbolInk;
    PaletteColor fill = PaletteColor::clear();
    /// With a value, the fill runs from `fill` at the leading edge to this at the trailing one.
    std::optional<PaletteColor> fillEnd;
    PaletteColor stroke = PaletteColor::clear();
    double strokeWidth = 0;
    /// None: a capsule.
    std::optional<double> cornerRadius;
    /// An ellipse in the frame instead.
    bool circle = false;
    double opacity = 1;
    /// The box of a `box` button; a width of 0 leaves it to the content.
    QSize size{22, 18};
    double padH = 8;
    double padV = 4;
    /// A padded button's width and height whatever its content's.
    std::optional<int> width;
    std::optional<int> height;
    /// A padded button is at least this wide.
    int minimumWidth = 0;
    /// A small spinner replaces the symbol.
    bool spinner = false;
    double spinnerSize = 10;
    double minimumScale = 1;

    // What a padded button shows in its states and where it is hit.
    /// The content starts at the leading padding instead of in the middle.
    bool leading = false;
    /// The content starts at the leading padding, the trailing symbol and dot end at the trailing
    /// one and the text is centred in the room between them.
    bool spread = false;
    /// The symbol centred `padV` from the top and the text `spacing` below it, centred in the room
    /// above the bottom padding.
    bool stacked = false;
    /// The fill while pressed; without one a press darkens the fill by `pressDarker` (as
    /// `QColor::darker`) and shades a clear one.
    std::optional<PaletteColor> pressedFill;
    int pressDarker = 112;
    std::optional<PaletteColor> hoveredFill;
    std::optional<PaletteColor> disabledFill;
    /// Without one a disabled ink is fainter.
    std::optional<PaletteColor> disabledInk;
    std::optional<PaletteColor> disabledStroke;
    /// A 1.5-point ring with 6-point corners just inside the edge while the button has focus.
    std::optional<PaletteColor> focusRing;
    /// The fill and stroke follow the shape's path, the corner radius that of the shape inside
    /// the stroke, as a box draws its own.
    bool tracedOutline = false;
    /// How far inside the frame the traced shape lies; without one, half the stroke.
    std::optional<double> outlineInset;
    /// A 1.5-point stroke along the traced shape while the button has focus.
    std::optional<PaletteColor> focusStroke;
    ButtonHit hit = ButtonHit::byFit;
    bool operator==(const ButtonLook&) const = default;

    static ButtonLook labelled(QString text, QFont font);
    static ButtonLook labelled(std::string symbol, double symbolSize, QString text, QFont font);
    /// A box of `size`: an 11-point symbol, a 9.5-point semibold text 3 points after it, a
    /// 0.8 stroke when one is given.
    static ButtonLook boxed(QSize size = {22, 18});
    /// A symbol and a 9.5-point text on a 19-point capsule with a 0.7 outline: the small toggles.
    static ButtonLook toggleCapsule(const std::string& symbol, double symbolSize, const QString& text,
                                    const PaletteColor& ink, const PaletteColor& fill, const PaletteColor& stroke,
                                    double paddingX);
    /// A short semibold text on a filled capsule `height` high.
    static ButtonLook textCapsule(QString text, double textSize, const PaletteColor& ink, const PaletteColor& fill,
                                  double paddingX, int height);
    /// Nothing drawn, hit anywhere in its frame: a button over a face its owner paints.
    static ButtonLook faceless();
    /// A short text on a capsule tinted with its own colour at 0.14: the small action buttons.
    static ButtonLook capsuleAction(const std::string& text, double textSize, const PaletteColor& ink,
                                    double paddingX, int height);

    /// Without a corner radius the shape is a capsule.
    ButtonLook& padded(double horizontal, double vertical, std::optional<double> radius = std::nullopt);
    /// The primary ink on the raised fill inside the control stroke: a secondary button.
    ButtonLook& raised(const ThemePalette& palette, double width);
    /// The primary ink on the plain control fill inside the control stroke.
    ButtonLook& onControlFill(const ThemePalette& palette, double width);
    /// The on-accent ink on a solid fill: the button that goes ahead.
    ButtonLook& accented(const ThemePalette& palette, const PaletteColor& accent);
    /// The fill as it is while pressed and the ink while disabled: a button that shows no state.
    ButtonLook& steady();
};

class DrawnButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit DrawnButton(QWidget* parent = nullptr);
    ~DrawnButton() override;

    void setLook(const ButtonLook& look);
    const ButtonLook& look() const { return look_; }
    /// Takes the look `make` gives now and again on each `restyle`, as when the palette it
    /// reads has changed.
    void setLookMaker(std::function<ButtonLook()> make);
    void restyle();
    std::function<void()> onPress;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool isBox() const { return look_.fit == ButtonFit::box; }
    QSizeF contentSize(double scale) const;
    /// A padded button's size with its content at `scale`, unless its look fixes a side.
    QSize paddedSize(double scale) const;
    double radius() const;
    void paintBoxContent(QPainter& painter);
    void paintPaddedContent(QPainter& painter);
    void paintStackedContent(QPainter& painter, const QFont& font, const QColor& ink);
    PaletteColor paddedFill() const;

    ButtonLook look_;
    std::function<ButtonLook()> makeLook_;
    bool hovered_ = false;
    PaletteColor focusOutline_{0.26, 0.80, 1.0, 0.75};
    QVariantAnimation* spin_ = nullptr;
};

} // namespace tavrix
