/*
 * Translates reference profiles between their compact JSON form, their typed values and what the
 * user sees. Decoding reads a filter by array position and encoding writes it back in the same
 * order, both using one table of type codes. A preset is built by walking the filters in order,
 * naming each band by its type, frequency and position, and sanitizing the whole at the end.
 * Titles, search words and category filters are plain mappings that have to stay in step with the
 * category enum.
 */
#include "TavrixShared/Presets/ReferenceProfile.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <utility>

namespace tavrix {

namespace {

// Both codes must be in lower case, because the text read is lower-cased before it is compared:
// "PK" is found as "pk".
struct FilterCode {
    FilterType type;
    std::string_view shortCode;
    std::string_view longCode;
};

// Used in both directions, so a new filter type needs a row here. Without one no text decodes to
// it, and it would be written as "pk", the fallback of shortCode.
constexpr std::array filterCodes = {
    FilterCode{FilterType::lowshelf, "ls", "lowshelf"},   FilterCode{FilterType::peaking, "pk", "peaking"},
    FilterCode{FilterType::highshelf, "hs", "highshelf"}, FilterCode{FilterType::highpass, "hp", "highpass"},
    FilterCode{FilterType::lowpass, "lp", "lowpass"},     FilterCode{FilterType::notch, "no", "notch"},
    FilterCode{FilterType::bandpass, "bp", "bandpass"},   FilterCode{FilterType::allpass, "ap", "allpass"},
};

FilterType filterType(const std::string& code, const json::Path& p) {
    const std::string lower = unicodeLowercased(code);
    for (const FilterCode& c : filterCodes)
        if (lower == c.shortCode || lower == c.longCode) return c.type;
    // Nothing is returned after the loop, so this call must not come back.
    json::fail(p, "Unknown ReferenceProfile filter type code '" + code + "'");
}

std::string_view shortCode(FilterType type) {
    for (const FilterCode& c : filterCodes)
        if (c.type == type) return c.shortCode;
    return "pk";
}

// The peaking bands by the lowest frequency of their range, highest first.
constexpr std::array<std::pair<double, L10nKey>, 7> peakingBandNames = {{
    {7500, L10nKey::refBandTreble},
    {4200, L10nKey::refBandBrilliance},
    {1600, L10nKey::refBandPresence},
    {500, L10nKey::refBandMidrange},
    {220, L10nKey::refBandLowMid},
    {90, L10nKey::refBandBass},
    {0, L10nKey::refBandSubBass},
}};

} // namespace

// Pairs appleAudio with the Starter title and listening with the Studio title; searchWord uses the
// same pairs, so change both together. The return after the switch serves values outside the enum.
std::string localizedTitle(ReferenceProfileCategory category, AppLanguage lang) {
    switch (category) {
    case ReferenceProfileCategory::macbook: return L10n::tr(L10nKey::refCatMacBook, lang);
    case ReferenceProfileCategory::display: return L10n::tr(L10nKey::refCatDisplay, lang);
    case ReferenceProfileCategory::appleAudio: return L10n::tr(L10nKey::refCatStarter, lang);
    case ReferenceProfileCategory::listening: return L10n::tr(L10nKey::refCatStudio, lang);
    }
    return L10n::tr(L10nKey::refCatStudio, lang);
}

std::string_view searchWord(ReferenceProfileCategory category) {
    switch (category) {
    case ReferenceProfileCategory::macbook: return "MacBook";
    case ReferenceProfileCategory::display: return "Display";
    case ReferenceProfileCategory::appleAudio: return "Starter";
    case ReferenceProfileCategory::listening: return "Studio";
    }
    return "Studio";
}

// macHardware is the one choice that spans two categories. A filter value outside the enum admits
// nothing.
bool admits(ReferenceProfileCategoryFilter filter, ReferenceProfileCategory category) {
    switch (filter) {
    case ReferenceProfileCategoryFilter::all: return true;
    case ReferenceProfileCategoryFilter::macHardware:
        return category == ReferenceProfileCategory::macbook || category == ReferenceProfileCategory::display;
    case ReferenceProfileCategoryFilter::appleAudio: return category == ReferenceProfileCategory::appleAudio;
    case ReferenceProfileCategoryFilter::listening: return category == ReferenceProfileCategory::listening;
    }
    return false;
}

ReferenceProfileFilter json::Codec<ReferenceProfileFilter>::decode(const Value& v, const Path& p) {
    expectArray(v, p);
    ReferenceProfileFilter f;
    // Counts every element, including those past the sixth that the default case ignores, and so
    // doubles as the length for the check below. ["pk", 1000, 1.2] stops at 3 and fails, while a
    // fourth element makes it valid.
    size_t index = 0;
    forEachElement(v, p, [&](const Value& e, const Path& ep) {
        switch (index++) {
        case 0: f.type = filterType(Codec<std::string>::decode(e, ep), ep); break;
        case 1: f.freq = Codec<double>::decode(e, ep); break;
        case 2: f.q = Codec<double>::decode(e, ep); break;
        case 3: f.gain = Codec<double>::decode(e, ep); break;
        case 4: f.dynamicRangeDB = Codec<std::optional<double>>::decode(e, ep); break;
        case 5: f.dynamicThresholdDB = Codec<std::optional<double>>::decode(e, ep); break;
        default: break;
        }
    });
    if (index < 4) fail(p, "A filter needs a type code, a frequency, a Q and a gain.");
    // Waits until the loop has ended, since the dynamic values come after the type and would
    // otherwise be set again. The gain stays as it was read.
    if (!usesGain(f.type)) {
        f.dynamicRangeDB.reset();
        f.dynamicThresholdDB.reset();
    }
    return f;
}

json::Value json::Codec<ReferenceProfileFilter>::encode(const ReferenceProfileFilter& f, const Path& p) {
    Value out = Value::array();
    // The short form is written whatever was read: "peaking" comes back as "pk".
    out.push_back(std::string(shortCode(f.type)));
    out.push_back(Codec<double>::encode(f.freq, p.index(1)));
    out.push_back(Codec<double>::encode(f.q, p.index(2)));
    out.push_back(Codec<double>::encode(f.gain, p.index(3)));
    // Meaning depends on position, so a threshold without a range still needs a placeholder before
    // it: a threshold of -30 alone is written as null, -30.
    if (f.dynamicRangeDB || f.dynamicThresholdDB)
        out.push_back(Codec<std::optional<double>>::encode(f.dynamicRangeDB, p.index(4)));
    if (f.dynamicThresholdDB) out.push_back(Codec<double>::encode(*f.dynamicThresholdDB, p.index(5)));
    return out;
}

// Air, notch, band-pass and all-pass names carry the position, which tells several such bands of
// one preset apart.
std::string referenceProfileBandName(const ReferenceProfileFilter& filter, int position, AppLanguage lang) {
    switch (filter.type) {
    case FilterType::peaking:
        // Has to come before the table, whose first row would also accept these frequencies and
        // give them the unnumbered treble name.
        if (filter.freq >= 11500) return formatLocalized(L10nKey::refBandAirFormat, lang, position);
        // The first row whose lower bound is reached wins, hence the descending order. 1000 Hz
        // fails 7500, 4200 and 1600 and stops at 500, the midrange.
        for (const auto& [lowestHz, key] : peakingBandNames)
            if (filter.freq >= lowestHz) return L10n::tr(key, lang);
        // Reached by a negative or NaN frequency, as the last row begins at 0.
        return L10n::tr(L10nKey::refBandSubBass, lang);
    case FilterType::lowshelf: return L10n::tr(L10nKey::refBandLowShelf, lang);
    case FilterType::highshelf: return L10n::tr(L10nKey::refBandAirShelf, lang);
    case FilterType::highpass: return L10n::tr(L10nKey::refBandSubGuard, lang);
    case FilterType::lowpass: return L10n::tr(L10nKey::refBandHighCut, lang);
    case FilterType::notch: return formatLocalized(L10nKey::refBandNotchFormat, lang, position);
    case FilterType::bandpass: return formatLocalized(L10nKey::refBandBandPassFormat, lang, position);
    case FilterType::allpass: return formatLocalized(L10nKey::refBandAllPassFormat, lang, position);
    }
    return L10n::tr(L10nKey::refBandMidrange, lang);
}

std::string ReferenceProfileEntry::displayName(AppLanguage lang) const {
    std::string name = L10n::localizedProfileName(id, model, lang);
    // The comparison is exact: a brand that differs in case or spacing is put before the name.
    if (brand == studioBrand || brand == listeningBrand) return name;
    return brand + " " + name;
}

EQPreset ReferenceProfileEntry::makePreset(AppLanguage lang) const {
    EQPreset preset;
    preset.preamp = preamp;
    preset.bands.reserve(filters.size());
    int position = 0;
    for (const ReferenceProfileFilter& f : filters) {
        // Counts filters of every type, so a notch that comes third is numbered 3 even if it is
        // the only notch.
        ++position;
        EQBand band;
        // Two presets made from the same entry therefore don't share band ids.
        band.id = UUID::random();
        band.name = referenceProfileBandName(f, position, lang);
        band.type = f.type;
        band.freq = f.freq;
        band.q = f.q;
        band.enabled = true;
        // For types without gain the band keeps its own defaults, even if the filter carries a
        // gain.
        if (usesGain(f.type)) {
            band.gain = f.gain;
            band.dynamicRangeDB = f.dynamicRangeDB;
            band.dynamicThresholdDB = f.dynamicThresholdDB;
        }
        preset.bands.push_back(std::move(band));
    }
    preset.limiterEnabled = true;
    preset.crossfeed = CrossfeedMode::off;
    preset.balance = 0;
    // The three number pairs equal the limits to which the catalogue store clamps preamp, gain and
    // Q. Keep them equal, or a cleaned entry could change again here.
    return InputSanitizer::sanitizePreset(preset, -24, 12, -24, 24, 0.1, 20);
}

} // namespace tavrix
