#pragma once
// What a HUD toast shows: a message (symbol, text, tint) or the volume HUD, the observable state
// the toast's view draws from, and the values the volume layout derives from its reading.
// Main thread only (the state); the rest are plain values.

#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Protocol/HUDTintName.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace tavrix {

struct HUDToastContent {
    struct Message {
        std::string icon;
        std::string text;
        PaletteColor tint;
        bool operator==(const Message&) const = default;
    };
    struct Volume {
        /// Nominally 0 to 1; not clamped here.
        float level = 0;
        std::string dbText;
        bool muted = false;
        std::string deviceName;
        std::string deviceSymbol;
        bool isSoftware = false;
        bool eqActive = false;
        std::string swMasterLabel;
        std::string activeEQLabel;
        bool operator==(const Volume&) const = default;
    };
    std::variant<Message, Volume> value;

    bool isVolume() const { return std::holds_alternative<Volume>(value); }
    bool operator==(const HUDToastContent&) const = default;
};

/// The colour a message toast's tint names.
PaletteColor hudTintColor(HUDTintName tint);

class HUDToastState {
public:
    HUDToastState() = default;
    HUDToastState(const HUDToastState&) = delete;
    HUDToastState& operator=(const HUDToastState&) = delete;

    ChangeNotifier notifier;
    Published<HUDToastContent> content{notifier, HUDToastContent{HUDToastContent::Message{"speaker.wave.2", "", StandardColors::cyan}}};
    Published<AppThemeMode> themeMode{notifier, AppThemeMode::system};
    /// Bumped when the system's appearance changed: every bump redraws the toast.
    Published<uint64_t> appearanceRevision{notifier, 0};
};

/// What the volume layout derives from its reading.
struct HUDVolumeLook {
    static constexpr double barWidth = 176;
    static constexpr double barHeight = 5.5;

    /// 0 when muted; else the level within 0 to 1, a level that is not a number counting as 1.
    double clampedLevel = 0;
    /// The clamped level in per cent, halves away from zero.
    int64_t percentage = 0;
    bool muted = false;
    /// The muted speaker when muted, else the device's symbol.
    std::string iconSymbol;
    /// 5 above a clamped level of 0.004, else 0: a tiny level still shows, silence does not.
    double minimumFill = 0;

    static HUDVolumeLook of(const HUDToastContent::Volume& volume);
    /// Red when muted, else the palette's blue.
    PaletteColor accent(const ThemePalette& palette) const;
    double fillWidth(double width = barWidth) const;
    /// "42%".
    std::string percentText() const;
};

} // namespace tavrix
