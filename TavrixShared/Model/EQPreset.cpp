#include "TavrixShared/Model/EQPreset.hpp"

#include "TavrixShared/Support/Json.hpp"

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

EQPreset json::Codec<EQPreset>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    EQPreset e;
    e.preamp = r.required<double>("preamp");
    e.bands = r.required<std::vector<EQBand>>("bands");
    e.limiterEnabled = r.optional<bool>("limiterEnabled");
    e.crossfeed = r.optional<CrossfeedMode>("crossfeed");
    e.balance = r.optional<double>("balance");
    e.bassMagicAmount = r.optional<double>("bassMagicAmount");
    e.bassMagicCutoffHz = r.optional<double>("bassMagicCutoffHz");
    return e;
}

json::Value json::Codec<EQPreset>::encode(const EQPreset& e, const Path& p) {
    ObjectWriter w(p);
    w.set("preamp", e.preamp).set("bands", e.bands).set("limiterEnabled", e.limiterEnabled);
    w.set("crossfeed", e.crossfeed).set("balance", e.balance).set("bassMagicAmount", e.bassMagicAmount);
    w.set("bassMagicCutoffHz", e.bassMagicCutoffHz);
    return w.take();
}

} // namespace tavrix
