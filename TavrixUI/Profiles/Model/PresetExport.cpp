/*
 * Writes a preset as EqualizerAPO filter lines or as a JSON document. Both exports work on a
 * cleaned copy, leaving the caller's preset unchanged, and pass the name through the sanitizer
 * with the same fallback.
 */
#include "TavrixUI/Profiles/Model/PresetExport.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <cmath>

namespace tavrix::AutoEQParser {

namespace {

constexpr std::string_view fallbackName = "Preset";

EQPreset cleaned(const EQPreset& preset) {
    using namespace InputSanitizer;
    return sanitizePreset(preset, hardMinPreampDB, hardMaxPreampDB, hardMinGainDB, hardMaxGainDB, hardMinQ,
                          hardMaxQ);
}

std::string_view typeToken(FilterType type) {
    switch (type) {
    case FilterType::lowshelf:
        return "LSC";
    case FilterType::peaking:
        return "PK";
    case FilterType::highshelf:
        return "HSC";
    case FilterType::highpass:
        return "HPQ";
    case FilterType::lowpass:
        return "LPQ";
    case FilterType::notch:
        return "NO";
    case FilterType::bandpass:
        return "BP";
    case FilterType::allpass:
        return "AP";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new filter type has no token.
    return "PK";
}

// Whole within 0.05 Hz reads back whole; anything else keeps its tenth.
std::string frequencyText(double freq) {
    // For example, 1000.04 lies 0.04 from 1000 and gives "1000", while 31.5 lies 0.5 from 32 and
    // gives "31.5".
    const double whole = roundHalfAwayFromZero(freq);
    return std::fabs(freq - whole) < 0.05 ? fixedText(whole, 0) : fixedText(freq, 1);
}

} // namespace

std::string exportEqualizerAPOText(const EQPreset& preset, std::string_view name) {
    const EQPreset p = cleaned(preset);
    std::string out = "# " + std::string(AppIdentity::appName) + " " + AppIdentity::version() +
                      " Parametric EQ Preset: " + InputSanitizer::sanitizePresetName(name, fallbackName) +
                      "\n";
    out += "Preamp: " + fixedText(p.preamp, 1) + " dB\n";
    int number = 0;
    for (const EQBand& band : p.bands) {
        // Disabled bands are written too, as OFF, and use up a number, so the number is the band's
        // position in the cleaned preset, counted from 1.
        out += "Filter " + std::to_string(++number) + ": " + (band.enabled ? "ON " : "OFF ") +
               std::string(typeToken(band.type)) + " Fc " + frequencyText(band.freq) + " Hz";
        // Types without a gain leave the field out altogether instead of writing a zero; Q follows
        // for every type.
        if (usesGain(band.type)) out += " Gain " + fixedText(band.gain, 1) + " dB";
        out += " Q " + fixedText(band.q, 2) + "\n";
    }
    return out;
}

std::optional<std::string> exportJSON(const EQPreset& preset, std::string_view name) {
    NamedPreset shared;
    // The random part makes the output differ between exports of the same preset, so two documents
    // cannot be compared byte for byte.
    shared.id = "shared_" + UUID::random().string().substr(0, 8);
    shared.name = InputSanitizer::sanitizePresetName(name, fallbackName);
    shared.isBuiltIn = false;
    shared.preset = cleaned(preset);
    const auto compact = json::encode(shared);
    if (!compact) return std::nullopt;
    return json::sortedPretty(*compact);
}

} // namespace tavrix::AutoEQParser
