#include "TavrixShared/Model/EQBand.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

double EQBand::effectiveDynamicRangeDB() const {
    if (!usesGain(type) || !dynamicRangeDB || !std::isfinite(*dynamicRangeDB)) return 0;
    const double r = std::clamp(*dynamicRangeDB, -24.0, 24.0);
    return std::fabs(r) < dynamicRangeActivationEpsilon ? 0 : r;
}

double EQBand::effectiveDynamicThresholdDB() const {
    if (!dynamicThresholdDB || !std::isfinite(*dynamicThresholdDB)) return defaultDynamicThresholdDB;
    return std::clamp(*dynamicThresholdDB, -60.0, 0.0);
}

bool EQBand::isDynamicActive() const {
    return enabled && usesGain(type) && std::isfinite(freq) && std::isfinite(q) && std::isfinite(gain) &&
           std::fabs(effectiveDynamicRangeDB()) >= dynamicRangeActivationEpsilon;
}

namespace {
constexpr auto bandFields = [](auto& b, auto&& f) {
    f("id", b.id);
    f("name", b.name);
    f("type", b.type);
    f("freq", b.freq);
    f("q", b.q);
    f("gain", b.gain);
    f("enabled", b.enabled);
    f("dynamicRangeDB", b.dynamicRangeDB);
    f("dynamicThresholdDB", b.dynamicThresholdDB);
};
} // namespace

EQBand json::Codec<EQBand>::decode(const Value& v, const Path& p) {
    return decodeFields<EQBand>(v, p, bandFields);
}

json::Value json::Codec<EQBand>::encode(const EQBand& b, const Path& p) {
    return encodeFields(b, p, bandFields);
}

} // namespace tavrix
