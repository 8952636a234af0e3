#pragma once
// The pieces inside the application rows, each drawing what its model description says: the
// status badge, the three hover buttons (focusable, without the platform ring; Space and
// Return press them), the trailing action cluster with its route pill, and the title line.
// Rebuilt by their row on every store change. Main thread only.

#include "TavrixUI/Mixer/Model/AppRowParts.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace tavrix {

class GlassMenuPill;
class TextLine;

class RowBadgeView final : public QWidget {
public:
    explicit RowBadgeView(QWidget* parent = nullptr);
    void setBadge(const std::optional<RowBadge>& badge);
    const std::optional<RowBadge>& badge() const { return badge_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<RowBadge> badge_;
};

/// One hover button drawn from its look; the row gives it the look anew on each rebuild.
class AppHoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AppHoverButton(QWidget* parent = nullptr);
    void setLook(const HoverButtonLook& look);
    const HoverButtonLook& look() const { return look_; }
    std::function<void()> onPress;
    /// Called when the keyboard focus comes or goes, so the owner rebuilds the look.
    std::function<void()> onFocusChanged;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    HoverButtonLook look_;
};

class AppToneHoverButton final : public AppHoverButton {
    Q_OBJECT
public:
    using AppHoverButton::AppHoverButton;
};
class AppFocusHoverButton final : public AppHoverButton {
    Q_OBJECT
public:
    using AppHoverButton::AppHoverButton;
};
class AppSoloHoverButton final : public AppHoverButton {
    Q_OBJECT
public:
    using AppHoverButton::AppHoverButton;
};

/// Tone, focus and solo buttons and the route pill with the row's menu.
class AppRowTrailingActionCluster final : public QWidget {
public:
    AppRowTrailingActionCluster(EQStore& store, QWidget* parent = nullptr);

    void setRow(const AudioAppInfo& app, const std::string& title, const AppRowValues& values, const ThemePalette& palette);
    AppToneHoverButton* toneButton() const { return tone_; }
    AppFocusHoverButton* focusButton() const { return focus_; }
    AppSoloHoverButton* soloButton() const { return solo_; }
    GlassMenuPill* routePill() const { return pill_; }
    std::vector<PillMenuItem> menuItems();

private:
    void rebuild();

    EQStore& store_;
    AudioAppInfo app_;
    std::string title_;
    AppRowValues values_;
    ThemePalette palette_;
    AppToneHoverButton* tone_;
    AppFocusHoverButton* focus_;
    AppSoloHoverButton* solo_;
    GlassMenuPill* pill_;
    QWidget* pillLabel_;
    RoutePillLook routeLook_;
};

/// The pin symbol a row shows beside the name.
class PinMark final : public QWidget {
public:
    PinMark(double size, QWidget* parent);
    void setInk(const PaletteColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    PaletteColor ink_;
};

/// A row's name with its pin mark and badge right after it, placed by placeTitleRun; the
/// line it stands in puts its gap after the run. The row sets the three, then calls refit().
class TitleRun final : public QWidget {
public:
    TitleRun(double spacing, double pinSize, QWidget* parent);

    TextLine* name() const { return name_; }
    PinMark* pinMark() const { return pin_; }
    RowBadgeView* badge() const { return badge_; }
    /// Measures and places the three anew after they changed.
    void refit();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TitleRunPlacement placement(double available) const;

    double spacing_;
    TextLine* name_;
    PinMark* pin_;
    RowBadgeView* badge_;
    QSize measuredHint_, measuredLeast_;
};

/// Name, pin mark, status badge, a gap and the trailing cluster.
class AppRowTitleLine final : public QWidget {
public:
    AppRowTitleLine(EQStore& store, QWidget* parent = nullptr);

    void setRow(const AudioAppInfo& app, const std::string& title, const AppRowValues& values, const ThemePalette& palette);
    TextLine* name() const { return run_->name(); }
    RowBadgeView* badge() const { return run_->badge(); }
    QWidget* pinMark() const { return run_->pinMark(); }
    AppRowTrailingActionCluster* cluster() const { return cluster_; }

private:
    EQStore& store_;
    TitleRun* run_;
    AppRowTrailingActionCluster* cluster_;
};

} // namespace tavrix
