#pragma once
// Headphone crossfeed modes and the gains the crossfeed stage uses for each.

#include "Platform/RealtimeAnnotations.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <string>

namespace tavrix {

enum class CrossfeedMode { off, gentle, studio };

template <> struct json::EnumCases<CrossfeedMode> {
    static constexpr std::array cases = {std::pair{CrossfeedMode::off, std::string_view("off")},
                                         std::pair{CrossfeedMode::gentle, std::string_view("gentle")},
                                         std::pair{CrossfeedMode::studio, std::string_view("studio")}};
};

std::string localizedLabel(CrossfeedMode m, AppLanguage lang);
/// Share of each channel fed to the other side. These three are read on the audio thread.
double bleedGain(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING;
double directGain(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING;
/// Direct gain above the crossfeed's low-pass corner.
double directHighGain(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING;

/// The mode actually applied: with automatic headphone crossfeed on, anything but headphones
/// gets `off`; otherwise the preset's mode as it is.
constexpr CrossfeedMode effectiveMode(CrossfeedMode presetMode, bool autoHeadphoneCrossfeed, bool isHeadphones) {
    return autoHeadphoneCrossfeed && !isHeadphones ? CrossfeedMode::off : presetMode;
}

} // namespace tavrix
