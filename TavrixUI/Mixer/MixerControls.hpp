#pragma once
// Small plain controls the mixer's rows and popover are built from: a button that draws a symbol
// or a short text on an optional filled shape, and a text readout that answers a double-click.
// Neither draws the platform focus ring; a focused button shows the mixer's own outline, and
// Space or Return press it. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Services/AppLanguage.hpp"
#include "TavrixShared/Services/L10nKey.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace tavrix {

/// A second text after a button's text in a type of its own (a value beside its title).
struct PlainButtonDetail {
    QString text;
    double size = 9;
    int weight = 700;
    bool monospaced = false;
    double opacity = 1;
    bool operator==(const PlainButtonDetail&) const = default;
};

struct PlainButtonLook {
    std::string symbol;
    QString text;
    std::optional<PlainButtonDetail> detail;
    double symbolSize = 11;
    /// The symbol after the text instead of before it.
    bool symbolTrailing = false;
    /// A 5.5-point dot before everything else.
    std::optional<PaletteColor> dot;
    double spacing = 3;
    double textSize = 9.5;
    int textWeight = 600;
    PaletteColor ink;
    /// The symbol in its own colour instead of `ink`.
    std::optional<PaletteColor> symbolInk;
    std::optional<PaletteColor> fill;
    /// A leading-to-trailing gradient from `fill` when set.
    std::optional<PaletteColor> fillEnd;
    std::optional<PaletteColor> outline;
    double outlineWidth = 0.8;
    /// 0 is a capsule; otherwise the corner radius.
    double cornerRadius = 0;
    bool circle = false;
    double opacity = 1;
    QSize size{22, 18};
    /// Horizontal padding when the button sizes itself to a text.
    double paddingX = 0;
    bool operator==(const PlainButtonLook&) const = default;
};

/// A symbol and a 9.5-point text on a 19-point capsule with a 0.7 outline: the small toggles.
PlainButtonLook toggleCapsuleLook(const std::string& symbol, double symbolSize, const QString& text,
                                  const PaletteColor& ink, const PaletteColor& fill, const PaletteColor& stroke,
                                  double paddingX);
/// A short text on a capsule tinted with its own colour at 0.14: the small action buttons.
PlainButtonLook capsuleActionLook(const std::string& text, double textSize, const PaletteColor& ink, double paddingX,
                                  int height);

class PlainButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainButton(QWidget* parent = nullptr);

    void setLook(const PlainButtonLook& look);
    const PlainButtonLook& look() const { return look_; }
    /// The outline shown while the button has the keyboard focus.
    void setFocusOutline(const PaletteColor& color) { focusOutline_ = color; }
    std::function<void()> onPress;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PlainButtonLook look_;
    PaletteColor focusOutline_{0.26, 0.80, 1.0, 0.75};
};

/// One line of text at a given size and weight, elided at the end when it does not fit, that
/// can answer a double-click.
class TextLine final : public QWidget {
public:
    explicit TextLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStyle(double size, int weight, const PaletteColor& ink, bool monospaced = false);
    void setAlignment(Qt::Alignment alignment);
    /// Shrinks down to this fraction of the size before eliding.
    void setMinimumScale(double scale) { minimumScale_ = scale; }
    QString text() const { return text_; }
    PaletteColor ink() const { return ink_; }
    std::function<void()> onDoubleClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont font(double scale = 1) const;

    QString text_;
    double size_ = 11;
    int weight_ = 500;
    bool monospaced_ = false;
    PaletteColor ink_ = PaletteColor::white();
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    double minimumScale_ = 1;
};

/// Shows or hides a section that enters with a fade and leaves at once (the fade of its
/// insertion transition); the duration is 0 in tests.
namespace SectionReveal {
inline double fadeSeconds = 0.2;
void setShown(QWidget& section, bool shown);
/// The same for a section that slides down from its top edge as it fades in, and slides back
/// up as it fades out before it is hidden; the slide takes `fadeSeconds`, reversed mid-way
/// when the section is wanted back.
void setShownSliding(QWidget& section, bool shown);
/// How far a sliding section is in while it moves (0 out, 1 in); none when it stands still.
std::optional<double> slideProgress(const QWidget& section);
} // namespace SectionReveal

/// A rounded card behind a section: fill, outline and corner radius set by its owner.
class CardFrame final : public QWidget {
public:
    explicit CardFrame(QWidget* parent = nullptr) : QWidget(parent) {}
    void setCard(const PaletteColor& fill, const PaletteColor& stroke, double strokeWidth, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColor fill_ = PaletteColor::clear();
    PaletteColor stroke_ = PaletteColor::clear();
    double strokeWidth_ = 0.85;
    double radius_ = 12;
};

} // namespace tavrix
