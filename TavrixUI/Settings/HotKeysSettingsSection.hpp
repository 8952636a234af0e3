#pragma once
// The Controls tab: the global hot-key card (reset, master switch, warning banner, one row per
// action with its checkbox and shortcut chip), the volume-key card and the URL automation card
// with its example chips. Shown, it asks the core to re-read the accessibility trust; left, it
// ends a recording. Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Settings/SettingsPage.hpp"

#include <string>
#include <vector>

namespace tavrix {

class HotKeysViewModel;

/// A shortcut chip or an example URL chip: a rounded label that is wholly its hit area.
enum class SettingsChipShape { shortcut, capsule };
DrawnButton* settingsChip(SettingsChipShape shape, QWidget* parent);
/// The chip shows `text` in its fill, outline (none: clear) and ink (none: the primary ink), all
/// fainter while disabled, made again on `refreshSettingsLook`.
void setSettingsChipLook(DrawnButton& chip, const ThemePalette& look, SettingsChipShape shape,
                         const QString& text, PaletteRole fill, PaletteRole stroke, PaletteRole ink);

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
