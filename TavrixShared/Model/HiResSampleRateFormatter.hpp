#pragma once
// The kilohertz badge shown for sample rates above 48 kHz.

#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix::HiResSampleRateFormatter {

/// The rate in whole kHz (halves away from zero) for a finite rate above 48,000.5 Hz; none
/// otherwise, and none for a rate whose kHz figure does not fit 64 bits.
std::optional<int64_t> kilohertzBadgeValue(double sampleRate);
/// The localized badge for that figure, none under the same condition.
std::optional<std::string> badgeText(double sampleRate, AppLanguage lang);

} // namespace tavrix::HiResSampleRateFormatter
