#pragma once
// The Controls tab: the global hot-key card (reset, master switch, warning banner, one row per
// action with its checkbox and shortcut chip), the volume-key card and the URL automation card
// with its example chips. Shown, it asks the core to re-read the accessibility trust; left, it
// ends a recording. Main thread only.

#include "TavrixUI/Settings/SettingsPage.hpp"

#include <QAbstractButton>

#include <string>
#include <vector>

namespace tavrix {

class HotKeysViewModel;

/// A shortcut chip or an example URL chip: a rounded label that is wholly its hit area.
class SettingsChip final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Shape { shortcut, capsule };
    SettingsChip(const ThemePalette& look, Shape shape, QWidget* parent = nullptr);
    /// Fill, outline (none: clear) and text colour.
    void setLook(PaletteRole fill, PaletteRole stroke, PaletteRole ink);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    const ThemePalette& look_;
    Shape shape_;
    PaletteRole fill_, stroke_, ink_;
};

/// Equal columns at least 122 points wide, 6 points apart, as many as fit.
class ChipGrid final : public QWidget {
    Q_OBJECT

public:
    explicit ChipGrid(QWidget* parent = nullptr);
    void addChip(QWidget* chip);
    static int columnsFor(int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> chips_;
};

/// The eight example automation URLs, in order.
std::vector<std::string> automationURLExamples();
/// The first three work even while external automation is off.
bool isAlwaysAvailableURL(const std::string& url);

SettingsPage* makeControlsTab(const SettingsContext& c, HotKeysViewModel& hotKeys);

} // namespace tavrix
