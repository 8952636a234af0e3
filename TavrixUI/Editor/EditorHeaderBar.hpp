#pragma once
// The editor's header row: the engine status tile with the automatic scene's badge, the
// output-device selector, the preset toolbar group (preset menu, profile library, import and
// export), a flexible space, the compare group's slot, the power button and the window buttons.
// When the row is short of width the device pill gives width first, then the preset group; the
// other elements keep their size. Every control acts through the store. Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Protocol/SettingsTab.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix {

class EQEditorLocalState;
class EQStore;
class EQStoreBridge;
class GlassMenuPill;

class EditorHeaderBar final : public QWidget {
    Q_OBJECT

public:
    EditorHeaderBar(EQStore& store, EQEditorLocalState& local, QWidget* parent = nullptr);
    ~EditorHeaderBar() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    /// The host's callbacks; an unset one leaves its button out.
    void setCallbacks(std::function<void()> openMixer, std::function<void(SettingsTab)> openSettings,
                      std::function<void()> openAutoScenes);

    QWidget* statusTile() const { return status_; }
    QWidget* sceneBadge() const { return scene_; }
    GlassMenuPill* devicePill() const { return device_; }
    QWidget* presetGroup() const { return presetGroup_; }
    GlassMenuPill* presetPill() const { return presetPill_; }
    GlassMenuPill* importExportPill() const { return importExport_; }
    DrawnButton* powerButton() const { return power_; }
    DrawnButton* mixerButton() const { return mixer_; }
    DrawnButton* pinButton() const { return pin_; }
    DrawnButton* settingsButton() const { return settings_; }
    /// The compare group's place between the space and the power button.
    QWidget* compareSlot() const { return compare_; }
    void setCompareGroup(QWidget* group);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct HeaderInputs {
        std::string tileTooltip;
        PaletteColor dot;
        std::optional<std::string> scene;
        std::string deviceSymbol, deviceName, deviceTooltip, presetName;
        bool autoProfiles, audible, pinned;
        AppThemeMode themeMode;
        AppLanguage lang;
        ColorScheme scheme;
        bool reduceTransparency, hasMixer, hasSettings;
        bool operator==(const HeaderInputs&) const = default;
    };

    void refresh();
    void layoutRow();
    ThemePalette palette() const;

    EQStore& store_;
    EQEditorLocalState& local_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::function<void()> openMixer_;
    std::function<void(SettingsTab)> openSettings_;
    std::function<void()> openAutoScenes_;
    QWidget* status_;
    QWidget* scene_;
    GlassMenuPill* device_;
    QWidget* deviceLabel_;
    QWidget* presetGroup_;
    GlassMenuPill* presetPill_;
    QWidget* presetLabel_;
    DrawnButton* library_;
    GlassMenuPill* importExport_;
    QWidget* compare_ = nullptr;
    std::optional<HeaderInputs> shownInputs_;
    DrawnButton* power_;
    DrawnButton* mixer_;
    DrawnButton* pin_;
    DrawnButton* settings_;
};

} // namespace tavrix
