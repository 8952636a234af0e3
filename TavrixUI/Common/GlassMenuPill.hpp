#pragma once
// The pill-shaped button that pops up a menu right beneath itself: a caller's label on a tinted
// rounded surface with hover, menu-open and keyboard-focus states. The menu is built from the
// caller's items each time it opens. Widgets has no glass material, so the tinted surface is
// drawn whatever the caller's glass wish. Main thread only.

#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"
#include "TavrixUI/Common/Model/PillMenuState.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QAbstractButton>
#include <QPoint>

#include <functional>
#include <string>
#include <vector>

namespace tavrix {

/// What a pill needs of the owner of the mixer panel: the panel while it is shown, and the
/// controller's closing of it.
class MixerPanelLink {
public:
    virtual ~MixerPanelLink() = default;
    /// The shown mixer panel, or null.
    virtual QWidget* activeMixerPanel() const = 0;
    virtual void closeMixerPanel() = 0;
};

/// Where pills present their menus; the program's pills share one, tests give their own.
struct PillMenuEnvironment {
    /// Null: QMenu::exec.
    MenuPresenter* presenter = nullptr;
    PillMenuState* state = &PillMenuState::shared();
    /// Null: no mixer panel is known.
    MixerPanelLink* mixer = nullptr;
    /// Null: QCursor::pos().
    std::function<QPoint()> cursorPosition;

    static PillMenuEnvironment& shared();
};

struct MenuAnchorBox {
    bool isHovered = false;
    bool isMenuOpen = false;
};

class GlassMenuPill : public QAbstractButton {
    Q_OBJECT

public:
    explicit GlassMenuPill(QWidget* parent = nullptr);

    void setBackground(const PaletteColor& color);
    void setBorder(const PaletteColor& color);
    void setCornerRadius(double radius);
    void setUseLiquidGlass(bool use) { useLiquidGlass_ = use; }
    bool useLiquidGlass() const { return useLiquidGlass_; }
    /// Empty: the `accessibilityMenuFallback` text of the system language is read instead.
    void setAccessibilityLabel(const std::string& label);
    /// The visible content; the pill takes it and lets its clicks through.
    void setLabel(QWidget* label);
    QWidget* label() const { return label_; }
    void setItems(std::function<std::vector<PillMenuItem>()> items) { items_ = std::move(items); }
    void setEnvironment(PillMenuEnvironment* environment) { environment_ = environment; }

    static bool isGlassMaterialAvailable() { return false; }
    const MenuAnchorBox& anchorBox() const { return anchorBox_; }
    /// The dark look follows the colour scheme of the pill's surroundings.
    bool isDarkLook() const;

    /// The pill's action: builds the menu and tracks it beneath the pill.
    void presentMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The rounded surface is the hit shape.
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHovered(bool hovered);

    PaletteColor background_;
    PaletteColor border_;
    double cornerRadius_ = 8;
    bool useLiquidGlass_ = false;
    QWidget* label_ = nullptr;
    std::function<std::vector<PillMenuItem>()> items_;
    PillMenuEnvironment* environment_ = &PillMenuEnvironment::shared();
    MenuAnchorBox anchorBox_;
};

} // namespace tavrix
