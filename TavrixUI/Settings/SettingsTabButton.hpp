#pragma once
// One tile of the settings tab bar: a symbol over a title, highlighted while its tab is
// selected and lit while the pointer rests on it (selection wins over hover). Main thread only.

#include "TavrixUI/Settings/SettingsKit.hpp"

#include <QAbstractButton>

#include <string>

namespace tavrix {

/// The pointer-over state of one tile, kept for the tile's lifetime.
struct SettingsTabHoverState {
    bool isHovered = false;
};

class SettingsTabButton final : public QAbstractButton {
    Q_OBJECT

public:
    SettingsTabButton(const ThemePalette& look, std::string icon, const QString& title, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setTitle(const QString& title);
    const SettingsTabHoverState& hoverState() const { return hover_; }
    void setHovered(bool hovered);

    struct Colors {
        PaletteColor symbol, title, fill, border;
    };
    /// The first matching state decides: selected, then pointer over, then idle.
    static Colors colors(const ThemePalette& palette, bool selected, bool hovered);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const ThemePalette& look_;
    std::string icon_;
    bool selected_ = false;
    SettingsTabHoverState hover_;
};

} // namespace tavrix
