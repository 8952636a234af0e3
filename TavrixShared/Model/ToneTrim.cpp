/*
 * Holds the arithmetic of the three-zone tone controls. Quick EQ offsets become filter bands,
 * while app trims are built from named modes, compared with them and edited zone by zone. Both
 * rely on normalizeTrimDB for their gains, and both use one field list for JSON, which copies the
 * stored numbers without normalizing them here.
 */
#include "TavrixShared/Model/ToneTrim.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

double normalizeTrimDB(double x) {
    // This has to come first: clamp would pass a NaN through and turn an infinity into a full 12
    // dB trim.
    if (!std::isfinite(x)) return 0;
    const double c = std::clamp(x, -12.0, 12.0);
    // The result is either 0 or at least 0.1 in magnitude: 0.04 gives 0, 0.05 gives 0.1 and 3.14
    // gives 3.1.
    if (std::fabs(c) < 0.05) return 0;
    return std::round(c * 10) / 10;
}

std::vector<EQBand> QuickEQOffset::activeBands() const {
    // Constant ids give a zone's band the same identity on each call, whichever other zones are
    // active.
    static const UUID bassID = UUID::fromLiteral("11111111-1111-4111-8111-000000000001");
    static const UUID midID = UUID::fromLiteral("11111111-1111-4111-8111-000000000002");
    static const UUID trebleID = UUID::fromLiteral("11111111-1111-4111-8111-000000000003");
    std::vector<EQBand> out;
    auto add = [&](double raw, const UUID& id, const char* name, FilterType type, double freq, double q) {
        const double g = normalizeTrimDB(raw);
        // After normalization this test drops just the zones that became 0, so a flat offset
        // returns an empty vector.
        if (std::fabs(g) > 0.05) out.push_back(EQBand{id, name, type, freq, q, g, true, std::nullopt, std::nullopt});
    };
    add(bassDB, bassID, "Quick Bass", FilterType::lowshelf, bassFreqHz, bassQ);
    add(midDB, midID, "Quick Mid", FilterType::peaking, midFreqHz, midQ);
    add(trebleDB, trebleID, "Quick Air", FilterType::highshelf, trebleFreqHz, trebleQ);
    return out;
}

std::string localizedLabel(AppToneMode m, AppLanguage lang) {
    // Indexed by the enum value, so the order must match AppToneMode here and in the badge table
    // below; a new mode needs an entry in both.
    static constexpr L10nKey keys[] = {L10nKey::appToneFlat, L10nKey::appToneVoiceClarity, L10nKey::appToneBassCut,
                                       L10nKey::appToneWarm, L10nKey::appToneCustom};
    return L10n::tr(keys[static_cast<int>(m)], lang);
}

std::string localizedShortBadge(AppToneMode m, AppLanguage lang) {
    static constexpr L10nKey keys[] = {L10nKey::appToneFlat, L10nKey::appToneVoiceShort, L10nKey::appToneBassCutShort,
                                       L10nKey::appToneWarm, L10nKey::appToneCustomShort};
    return L10n::tr(keys[static_cast<int>(m)], lang);
}

AppToneTrim AppToneTrim::preset(AppToneMode mode) {
    switch (mode) {
    case AppToneMode::voiceClarity: return voiceClarity();
    case AppToneMode::bassCut: return bassCut();
    case AppToneMode::warm: return warm();
    case AppToneMode::flat:
    // Custom has no stored trim, so preset(matchedMode()) does not give back a custom trim.
    case AppToneMode::custom: break;
    }
    return flat();
}

bool AppToneTrim::isFlat() const {
    return std::fabs(bassDB) <= 0.05 && std::fabs(midDB) <= 0.05 && std::fabs(trebleDB) <= 0.05;
}

bool AppToneTrim::hasBoost() const { return bassDB > 0.05 || midDB > 0.05 || trebleDB > 0.05; }

bool AppToneTrim::isApproximatelyEqual(const AppToneTrim& o, double tol) const {
    return std::fabs(bassDB - o.bassDB) <= tol && std::fabs(midDB - o.midDB) <= tol &&
           std::fabs(trebleDB - o.trebleDB) <= tol;
}

AppToneMode AppToneTrim::matchedMode() const {
    if (isFlat()) return AppToneMode::flat;
    // A difference of exactly 0.12 dB still matches; compare with a hair of slack so that
    // binary representation of the decimal inputs does not decide the boundary.
    constexpr double tol = 0.12 + 1e-9;
    // All three zones must be within tolerance. Bass -4.1 with mid 4.5 and treble 2 still matches
    // voiceClarity; bass -4.2 makes it custom. The named trims lie much further apart than the
    // tolerance, so the order of these tests does not affect the result.
    if (isApproximatelyEqual(voiceClarity(), tol)) return AppToneMode::voiceClarity;
    if (isApproximatelyEqual(bassCut(), tol)) return AppToneMode::bassCut;
    if (isApproximatelyEqual(warm(), tol)) return AppToneMode::warm;
    return AppToneMode::custom;
}

AppToneTrim AppToneTrim::sanitized() const {
    return {normalizeTrimDB(bassDB), normalizeTrimDB(midDB), normalizeTrimDB(trebleDB)};
}

double AppToneTrim::gain(QuickEQZone zone) const {
    switch (zone) {
    case QuickEQZone::bass: return bassDB;
    case QuickEQZone::mid: return midDB;
    case QuickEQZone::treble: return trebleDB;
    }
    return 0;
}

void AppToneTrim::setGain(double db, QuickEQZone zone) {
    // Normalizing on entry covers this path only; fields assigned directly keep their raw value
    // until sanitized() is called.
    const double g = normalizeTrimDB(db);
    switch (zone) {
    case QuickEQZone::bass: bassDB = g; break;
    case QuickEQZone::mid: midDB = g; break;
    case QuickEQZone::treble: trebleDB = g; break;
    }
}

namespace {
// The quick offsets and an app's trim are written alike.
constexpr auto zoneFields = [](auto& t, auto&& f) {
    f("bassDB", t.bassDB);
    f("midDB", t.midDB);
    f("trebleDB", t.trebleDB);
};
} // namespace

QuickEQOffset json::Codec<QuickEQOffset>::decode(const Value& v, const Path& p) {
    return decodeFields<QuickEQOffset>(v, p, zoneFields);
}
json::Value json::Codec<QuickEQOffset>::encode(const QuickEQOffset& o, const Path& p) {
    return encodeFields(o, p, zoneFields);
}
AppToneTrim json::Codec<AppToneTrim>::decode(const Value& v, const Path& p) {
    return decodeFields<AppToneTrim>(v, p, zoneFields);
}
json::Value json::Codec<AppToneTrim>::encode(const AppToneTrim& t, const Path& p) {
    return encodeFields(t, p, zoneFields);
}

} // namespace tavrix
