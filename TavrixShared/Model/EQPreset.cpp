#include "TavrixShared/Model/EQPreset.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavrix {

namespace {
bool finite(const std::optional<double>& x) { return x && std::isfinite(*x); }
double clampCutoff(double hz) { return std::clamp(hz, 55.0, 130.0); }
} // namespace

double EQPreset::effectiveBalance() const { return finite(balance) ? std::clamp(*balance, -1.0, 1.0) : 0; }

double EQPreset::effectiveBassMagicAmount() const {
    if (!finite(bassMagicAmount)) return 0;
    const double a = std::clamp(*bassMagicAmount, 0.0, 1.0);
    return a <= bassMagicActivationThreshold ? 0 : a;
}

double EQPreset::effectiveBassMagicCutoffHz() const {
    return finite(bassMagicCutoffHz) ? clampCutoff(*bassMagicCutoffHz) : defaultBassMagicCutoffHz;
}

bool EQPreset::hasAnyDynamicBand() const {
    return std::any_of(bands.begin(), bands.end(), [](const EQBand& b) { return b.isDynamicActive(); });
}

double EQPreset::adaptiveBassMagicCutoffHz(std::optional<double> explicitCutoffHz, std::string_view deviceName,
                                           bool isBuiltIn, bool isHeadphones) {
    if (finite(explicitCutoffHz)) return clampCutoff(*explicitCutoffHz);
    if (isHeadphones) return 74;
    if (!isBuiltIn) return defaultBassMagicCutoffHz;
    std::string lower(deviceName);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("air") != std::string::npos ? 106 : defaultBassMagicCutoffHz;
}

namespace {
constexpr auto presetFields = [](auto& e, auto&& f) {
    f("preamp", e.preamp);
    f("bands", e.bands);
    f("limiterEnabled", e.limiterEnabled);
    f("crossfeed", e.crossfeed);
    f("balance", e.balance);
    f("bassMagicAmount", e.bassMagicAmount);
    f("bassMagicCutoffHz", e.bassMagicCutoffHz);
};
} // namespace

EQPreset json::Codec<EQPreset>::decode(const Value& v, const Path& p) {
    return decodeFields<EQPreset>(v, p, presetFields);
}

json::Value json::Codec<EQPreset>::encode(const EQPreset& e, const Path& p) {
    return encodeFields(e, p, presetFields);
}

} // namespace tavrix
