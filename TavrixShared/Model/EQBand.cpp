#include "TavrixShared/Model/EQBand.hpp"

#include "TavrixShared/Support/Json.hpp"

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

EQBand json::Codec<EQBand>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    EQBand b;
    b.id = r.required<UUID>("id");
    b.name = r.required<std::string>("name");
    b.type = r.required<FilterType>("type");
    b.freq = r.required<double>("freq");
    b.q = r.required<double>("q");
    b.gain = r.required<double>("gain");
    b.enabled = r.required<bool>("enabled");
    b.dynamicRangeDB = r.optional<double>("dynamicRangeDB");
    b.dynamicThresholdDB = r.optional<double>("dynamicThresholdDB");
    return b;
}

json::Value json::Codec<EQBand>::encode(const EQBand& b, const Path& p) {
    ObjectWriter w(p);
    w.set("id", b.id).set("name", b.name).set("type", b.type).set("freq", b.freq).set("q", b.q).set("gain", b.gain);
    w.set("enabled", b.enabled).set("dynamicRangeDB", b.dynamicRangeDB).set("dynamicThresholdDB", b.dynamicThresholdDB);
    return w.take();
}

} // namespace tavrix
