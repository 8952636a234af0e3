#pragma once
// Ready-made corrections that ship with the application: one entry per product or listening
// style, each a preamp and a short list of filters, turned into a preset and a display name in
// the user's language. Immutable values: any thread.

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/FilterType.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// Listed in this order.
enum class ReferenceProfileCategory { macbook, display, appleAudio, listening };

template <> struct json::EnumCases<ReferenceProfileCategory> {
    static constexpr std::array cases = {
        std::pair{ReferenceProfileCategory::macbook, std::string_view("macbook")},
        std::pair{ReferenceProfileCategory::display, std::string_view("display")},
        std::pair{ReferenceProfileCategory::appleAudio, std::string_view("apple_audio")},
        std::pair{ReferenceProfileCategory::listening, std::string_view("listening")},
    };
};

/// The text of the category's title key, else the key's name.
std::string localizedTitle(ReferenceProfileCategory category, AppLanguage lang);
/// The English word under which a search finds the category.
std::string_view searchWord(ReferenceProfileCategory category);

/// The library's category choices; the values are the case names.
enum class ReferenceProfileCategoryFilter { all, macHardware, appleAudio, listening };

template <> struct json::EnumCases<ReferenceProfileCategoryFilter> {
    static constexpr std::array cases = {
        std::pair{ReferenceProfileCategoryFilter::all, std::string_view("all")},
        std::pair{ReferenceProfileCategoryFilter::macHardware, std::string_view("macHardware")},
        std::pair{ReferenceProfileCategoryFilter::appleAudio, std::string_view("appleAudio")},
        std::pair{ReferenceProfileCategoryFilter::listening, std::string_view("listening")},
    };
};

bool admits(ReferenceProfileCategoryFilter filter, ReferenceProfileCategory category);

struct ReferenceProfileFilter {
    FilterType type = FilterType::peaking;
    double freq = 1000;
    double q = 1;
    double gain = 0;
    std::optional<double> dynamicRangeDB;
    std::optional<double> dynamicThresholdDB;

    bool operator==(const ReferenceProfileFilter&) const = default;
};

/// A filter is the array [type code, Hz, Q, dB] with an optional range and then threshold,
/// each a number or null. Codes compare in lower case, short or long ("pk", "peaking", ...);
/// types without gain drop both dynamic values while decoding.
template <> struct json::Codec<ReferenceProfileFilter> {
    static ReferenceProfileFilter decode(const Value& v, const Path& p);
    static Value encode(const ReferenceProfileFilter& f, const Path& p);
};

struct ReferenceProfileEntry {
    static constexpr std::string_view defaultSummary = "Tavrix Reference Profile";
    /// The brands of our own profiles, whose display names leave the brand out.
    static constexpr std::string_view studioBrand = "Tavrix Studio";
    static constexpr std::string_view listeningBrand = "Tavrix Listening";

    /// Also the key of the localized name and summary.
    std::string id;
    std::string brand;
    std::string model;
    ReferenceProfileCategory category = ReferenceProfileCategory::listening;
    std::string summary;
    double preamp = 0;
    std::vector<ReferenceProfileFilter> filters;
    std::vector<std::string> matchKeywords;
    /// Lower case: brand, model, category word, summary and keywords.
    std::string searchHaystack;
    std::string normalizedFullName;
    std::string normalizedModelName;

    /// The localized model name (the model when there is none), after the brand unless the
    /// brand is one of our own.
    std::string displayName(AppLanguage lang) const;
    /// One enabled band per filter with fresh ids and localized names, limiter on, crossfeed
    /// off, centred, no bass enhancement, sanitized.
    EQPreset makePreset(AppLanguage lang) const;

    bool operator==(const ReferenceProfileEntry&) const = default;
};

struct ReferenceProfileCatalogIndex {
    int version = 2;
    std::string catalogTitle = "Tavrix Reference Profiles";
    std::vector<ReferenceProfileEntry> entries;

    /// What every failure to read the catalogue yields.
    static ReferenceProfileCatalogIndex fallback() { return {}; }

    bool operator==(const ReferenceProfileCatalogIndex&) const = default;
};

/// The localized name a band made from the filter gets; `position` counts from 1.
std::string referenceProfileBandName(const ReferenceProfileFilter& filter, int position, AppLanguage lang);

} // namespace tavrix
