#pragma once
// The settings window's controls and building blocks, drawn with the window's palette: texts
// and symbols in palette roles, switches and checkboxes, segmented pickers, a radio group,
// capsule and bordered buttons, dividers, the section card and the status row. Each piece
// reads the palette of the view that owns it (held by reference, its look) when it paints, so a
// theme change is a repaint (texts re-read their colour and buttons remake their look through
// `refreshSettingsLook`). Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace tavrix {

using PaletteRole = std::function<PaletteColor(const ThemePalette&)>;

/// Controls take focus from Tab and from a click; the window's own keys (Ctrl+W) still reach
/// the shell from a focused control, which passes on every key it does not use.
inline constexpr Qt::FocusPolicy kSettingsFocusPolicy = Qt::StrongFocus;

/// After the palette the pieces under `root` read has changed: texts re-read their colours,
/// buttons remake their looks and every piece repaints.
void refreshSettingsLook(QWidget& root);

class SettingsText final : public QLabel {
    Q_OBJECT

public:
    SettingsText(const ThemePalette& look, const QString& text, double size, QFont::Weight weight, PaletteRole role,
                 bool wraps = false, QWidget* parent = nullptr);
    void setRole(PaletteRole role);
    void applyColor();

private:
    const ThemePalette& look_;
    PaletteRole role_;
};

class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(const ThemePalette& look, std::string symbol, double size, PaletteRole role, QWidget* parent = nullptr);
    void setSymbol(std::string symbol);
    void setRole(PaletteRole role);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ThemePalette& look_;
    std::string symbol_;
    double size_;
    PaletteRole role_;
};

/// A switch or a checkbox with its label; `toggledByUser` carries the value the control reports.
class SettingsToggle final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { switchStyle, checkbox };
    SettingsToggle(const ThemePalette& look, Style style, const QString& label, double labelSize,
                   QFont::Weight weight, QWidget* parent = nullptr);
    /// Shows the value without reporting it.
    void setValue(bool on);
    Style style() const { return style_; }
    QSize sizeHint() const override;
    QRect indicatorRect() const;

signals:
    void toggledByUser(bool newValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    const ThemePalette& look_;
    Style style_;
    QFont font_;
};

/// One choice among texts: the selection, and a left release on another choice reports it;
/// choosing the selected one reports nothing.
class ChoicePicker : public QWidget {
    Q_OBJECT

public:
    void setSelected(int index);
    int selected() const { return selected_; }

signals:
    void chosen(int index);

protected:
    ChoicePicker(const ThemePalette& look, std::vector<QString> choices, QWidget* parent);
    /// Where choice `index` lies.
    virtual QRect choiceRect(int index) const = 0;
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// The arrow keys choose the next or the previous choice.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

public:
    int choiceCount() const { return int(choices_.size()); }
    const QString& choiceText(int index) const { return choices_[size_t(index)]; }
    QRect choiceArea(int index) const { return choiceRect(index); }
    /// What a click on the choice does.
    void choose(int index);

protected:

    const ThemePalette& look_;
    std::vector<QString> choices_;
    int selected_ = -1;
};

/// Segments side by side in a capsule.
class SegmentedPicker final : public ChoicePicker {
    Q_OBJECT

public:
    SegmentedPicker(const ThemePalette& look, std::vector<QString> segments, QWidget* parent = nullptr);
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;

protected:
    QRect choiceRect(int index) const override { return segmentRect(index); }
    void paintEvent(QPaintEvent* event) override;
};

/// Radio buttons one below the other.
class RadioGroup final : public ChoicePicker {
    Q_OBJECT

public:
    RadioGroup(const ThemePalette& look, std::vector<QString> options, QWidget* parent = nullptr);
    QRect optionRect(int index) const;
    QSize sizeHint() const override;

protected:
    QRect choiceRect(int index) const override { return optionRect(index); }
    void paintEvent(QPaintEvent* event) override;
};

/// What a settings button shows: a symbol and a text on the orange capsule label, a bordered
/// small button, or a plain one without chrome. Its colours are palette roles, so the look it
/// makes follows a theme change.
struct SettingsButtonFace {
    enum class Style { capsule, bordered, plain };
    Style style = Style::bordered;
    std::string symbol;
    QString text;
    QFont font;
    double symbolSize = 11;
    double padH = 10;
    double padV = 4;
    /// A small symbol after the text, as on links that leave the program.
    std::string trailingSymbol;
    double trailingSymbolSize = 0;
    /// The ink of the symbols and the text; none: the primary ink, the on-accent ink on a capsule.
    PaletteRole ink;
    /// None: the orange of a capsule, the raised fill of a bordered button, none on a plain one.
    PaletteRole fill;

    /// The style's padding (9 × 4 on a capsule, 10 × 4 bordered, none plain) and a symbol as
    /// large as the text.
    static SettingsButtonFace of(Style style, std::string symbol, const QString& text, double textSize,
                                 QFont::Weight weight);
    SettingsButtonFace& padded(double horizontal, double vertical);
    SettingsButtonFace& inked(PaletteRole role);
    SettingsButtonFace& filled(PaletteRole role);
    /// The same face with other content.
    SettingsButtonFace showing(std::string newSymbol, const QString& newText) const;
    ButtonLook look(const ThemePalette& palette) const;
};

/// A drawn button showing `face` in the look's colours, made again on `refreshSettingsLook`.
DrawnButton* settingsButton(const ThemePalette& look, const SettingsButtonFace& face, QWidget* parent = nullptr);
/// The button shows `face` from now on.
void setSettingsButtonFace(DrawnButton& button, const ThemePalette& look, const SettingsButtonFace& face);

/// The orange capsule label of small action buttons.
DrawnButton* capsuleButtonLabel(const ThemePalette& look, std::string symbol, const QString& text,
                                double verticalPadding, QWidget* parent = nullptr);

class SettingsDivider final : public QWidget {
    Q_OBJECT

public:
    SettingsDivider(const ThemePalette& look, double darkOpacity, double lightOpacity, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {10, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ThemePalette& look_;
    double darkOpacity_;
    double lightOpacity_;
};

/// A rounded fill with an optional outline around a column of content; a negative radius makes
/// a capsule.
class RoundedPanel final : public QWidget {
    Q_OBJECT

public:
    RoundedPanel(const ThemePalette& look, double radius, PaletteRole fill, PaletteRole stroke = nullptr,
                 double strokeWidth = 0.8, QMargins margins = {}, int spacing = 0, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    void setFill(PaletteRole fill);
    void setStroke(PaletteRole stroke);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ThemePalette& look_;
    double radius_;
    PaletteRole fill_, stroke_;
    double strokeWidth_;
    QVBoxLayout* column_;
};

/// A rounded panel: the symbol-and-title header, then the content's items 8 points apart.
class SectionCard final : public QWidget {
    Q_OBJECT

public:
    SectionCard(const ThemePalette& look, std::string symbol, const QString& title, std::optional<PaletteRole> tint,
                QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    void addRow(QWidget* widget);
    void addRow(QLayout* layout);
    void setTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ThemePalette& look_;
    SettingsText* title_;
    QVBoxLayout* content_;
};

/// The status line of the settings window: a symbol and a wrapping message on a tinted fill.
class StatusMessageRow final : public QWidget {
    Q_OBJECT

public:
    StatusMessageRow(const ThemePalette& look, QWidget* parent = nullptr);
    void setMessage(const QString& message, bool isError);
    bool isError() const { return isError_; }
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ThemePalette& look_;
    SymbolView* symbol_;
    SettingsText* text_;
    bool isError_ = false;
};

/// A horizontal row; `stretch` adds flexible space after the items.
QHBoxLayout* settingsRow(std::initializer_list<QWidget*> items, bool stretch, int spacing = 6);

} // namespace tavrix
