/*
 * Turns a sample rate into a rounded kHz figure and, only where that figure exists, into localized
 * badge text.
 */
#include "TavrixShared/Model/HiResSampleRateFormatter.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <cmath>

namespace tavrix::HiResSampleRateFormatter {

std::optional<int64_t> kilohertzBadgeValue(double sampleRate) {
    if (!std::isfinite(sampleRate) || !(sampleRate > 48000.5)) return std::nullopt;
    // 88200 Hz gives 88.2 and so 88, while 48001 Hz passes the limit and still reads 48.
    const double khz = std::round(sampleRate / 1000);
    // 2^63 is exactly representable; anything at or above it would overflow the conversion.
    if (khz >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(khz);
}

std::optional<std::string> badgeText(double sampleRate, AppLanguage lang) {
    const auto khz = kilohertzBadgeValue(sampleRate);
    if (!khz) return std::nullopt;
    return formatLocalized(L10nKey::hiResBadgeFormat, lang, *khz);
}

} // namespace tavrix::HiResSampleRateFormatter
