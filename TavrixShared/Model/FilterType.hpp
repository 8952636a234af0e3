#pragma once
// The eight filter shapes of an equalizer band.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <string>
#include <string_view>

namespace tavrix {

enum class FilterType { lowshelf, peaking, highshelf, highpass, lowpass, notch, bandpass, allpass };

template <> struct json::EnumCases<FilterType> {
    static constexpr std::array cases = {
        std::pair{FilterType::lowshelf, std::string_view("Lowshelf")},
        std::pair{FilterType::peaking, std::string_view("Peaking")},
        std::pair{FilterType::highshelf, std::string_view("Highshelf")},
        std::pair{FilterType::highpass, std::string_view("Highpass")},
        std::pair{FilterType::lowpass, std::string_view("Lowpass")},
        std::pair{FilterType::notch, std::string_view("Notch")},
        std::pair{FilterType::bandpass, std::string_view("Bandpass")},
        std::pair{FilterType::allpass, std::string_view("Allpass")},
    };
};

/// Only the shelves and the peaking filter use a band's gain, and only they can be dynamic.
constexpr bool usesGain(FilterType t) {
    return t == FilterType::lowshelf || t == FilterType::peaking || t == FilterType::highshelf;
}

std::string_view label(FilterType t);
std::string_view shortLabel(FilterType t);
std::string localizedLabel(FilterType t, AppLanguage lang);
std::string localizedShortLabel(FilterType t, AppLanguage lang);
/// The Q a newly created band of this type starts with.
double defaultCreationQ(FilterType t);
/// The type offered for a new band placed at a frequency.
FilterType recommendedType(double frequencyHz);

} // namespace tavrix
