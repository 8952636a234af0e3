#pragma once
// The mixer popover's rules without drawing: the status dot's colour, the heights it gives the
// two application lists, which applications the compact list shows, the master volume's
// percentage, symbol, tooltips and readout. Computed from the store on every rebuild.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/Model/AppRowParts.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Protocol/SettingsTab.hpp"
#include "TavrixShared/Localization/L10nKey.hpp"

#include <functional>
#include <optional>

#include <string>
#include <vector>

namespace tavrix::MixerPopoverModel {

constexpr double popoverWidth(PopoverLayoutMode mode) { return mode == PopoverLayoutMode::compact ? 344 : 428; }

PaletteColor statusDotColor(const EngineState& state, const ThemePalette& palette);

/// Room for the compact rows, between 50 and the screen's cap.
double compactListHeight(size_t appCount, double screenVisibleHeight);
/// Room for the full rows within the budget the screen and the sections below leave.
double expandedListHeight(const EQStore& store, double screenVisibleHeight);

/// The applications the compact list keeps, in store order.
std::vector<AudioAppInfo> compactVisibleApps(const EQStore& store);
/// The rows' order while they are held in place: the keys still wanted keep the order `shown`
/// gives them, and new ones follow in the order `wanted` gives them.
std::vector<std::string> heldRowOrder(const std::vector<std::string>& shown,
                                      const std::vector<std::string>& wanted);

/// 0 while muted, else the volume as a whole percentage (halves up).
int masterPercentage(const EQStore& store);
std::string masterVolumeIcon(const EQStore& store);

struct MasterReadout {
    /// Before the text while the volume is applied in software.
    std::optional<RowBadge> softwareBadge;
    std::string text;
    PaletteColor ink;
    std::string tooltip;
};
MasterReadout masterReadout(const EQStore& store, int percentage, const ThemePalette& palette);
std::string masterTrackTooltip(const EQStore& store);
/// The track's reset: unmute first when muted, then 100 % when the volume is the software one.
void resetMasterVolume(EQStore& store);
void toggleMasterMute(EQStore& store);

/// What the popover can open; unset ones are left out of the gear menu.
struct PopoverCallbacks {
    std::function<void()> onOpenEQ;
    std::function<void(SettingsTab)> onOpenSettings;
    std::function<void()> onOpenAutoScenes;
    std::function<void()> onOpenDiagnostics;
    std::function<void(int64_t initialStep, bool isRecovery)> onOpenOnboarding;
    std::function<void()> onOpenAbout;
};

/// The hi-res badge, only in the expanded layout.
std::optional<std::string> deviceBadgeText(const EQStore& store, bool compact);
std::string deviceTooltip(const EQStore& store);
/// One item per device, the current one checked, choosing it sends its command unmarked; a
/// note after them when there is no other to choose.
std::vector<PillMenuItem> deviceMenuItems(EQStore& store, const std::vector<AudioDeviceInfo>& devices, uint32_t currentID,
                                          const std::function<std::string(const AudioDeviceInfo&)>& symbol,
                                          void (EQStore::*select)(uint32_t), L10nKey onlyOneNote);
std::vector<PillMenuItem> outputDeviceMenuItems(EQStore& store);

bool hasCustomizedRules(const EQStore& store);
/// `settingsShortcut` is the settings key as the toolkit names it in the UI's language ("Strg+,"
/// in German); empty shows none.
std::vector<PillMenuItem> gearMenuItems(EQStore& store, const PopoverCallbacks& callbacks,
                                        const std::string& settingsShortcut = {});

/// The banner names: the soloed application's, and the focused one's only without a solo.
std::optional<std::string> soloedAppName(const EQStore& store);
std::optional<std::string> focusedAppName(const EQStore& store);
enum class BannerSlot { none, solo, focus };
BannerSlot bannerSlot(const EQStore& store);

/// With the equalizer on the capsule flips the mixer; with it off it brings processing back and
/// never turns the mixer off.
void toggleMixerAction(EQStore& store);
bool isMixerActive(const EQStore& store);

struct DuckingBadge {
    std::string text;
    PaletteColor ink, fill, stroke;
};
std::optional<DuckingBadge> duckingBadge(const EQStore& store, const ThemePalette& palette);
bool showsResetAll(const EQStore& store);
bool showsPausedBanner(const EQStore& store);

} // namespace tavrix::MixerPopoverModel
