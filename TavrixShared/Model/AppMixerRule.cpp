#include "TavrixShared/Model/AppMixerRule.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <cmath>

namespace tavrix {

namespace {
bool volumeDiffersFromUnity(double v) { return std::fabs(v - 1) > 0.005; }
} // namespace

AppToneTrim AppMixerRule::effectiveToneTrim() const {
    return toneTrim ? toneTrim->sanitized() : AppToneTrim::flat();
}

bool AppMixerRule::hasActiveToneTrim() const {
    if (isExcludedFromProcessing == true) return false;
    return effectiveToneTrim().isActive();
}

bool AppMixerRule::hasActiveAudioRule() const {
    if (isExcludedFromProcessing == true) return false;
    if (isMuted || volumeDiffersFromUnity(volume) || outputDeviceUID) return true;
    return effectiveToneTrim().isActive();
}

bool AppMixerRule::isCustomized() const {
    if (isMuted || volumeDiffersFromUnity(volume) || outputDeviceUID || isExcludedFromProcessing == true ||
        effectiveToneTrim().isActive())
        return true;
    return effectivePinned();
}

float AppMixerRule::effectiveLinearGain() const {
    if (isMuted) return 0;
    double v = volume;
    if (!std::isfinite(v) || v <= 0.001) return 0;
    if (v >= 2) v = 2;
    if (v <= 1) return static_cast<float>(v * v * (5.0 / 3.0 - 2.0 * v / 3.0));
    const double x = v - 1;
    return static_cast<float>(1 + (4.0 / 3.0) * x - (1.0 / 3.0) * x * x);
}

AppMixerRule json::Codec<AppMixerRule>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    AppMixerRule m;
    m.appKey = r.required<std::string>("appKey");
    m.displayName = r.required<std::string>("displayName");
    m.volume = r.required<double>("volume");
    m.isMuted = r.required<bool>("isMuted");
    m.outputDeviceUID = r.optional<std::string>("outputDeviceUID");
    m.isExcludedFromProcessing = r.optional<bool>("isExcludedFromProcessing");
    m.toneTrim = r.optional<AppToneTrim>("toneTrim");
    m.isPinned = r.optional<bool>("isPinned");
    return m;
}

json::Value json::Codec<AppMixerRule>::encode(const AppMixerRule& m, const Path& p) {
    ObjectWriter w(p);
    w.set("appKey", m.appKey).set("displayName", m.displayName).set("volume", m.volume).set("isMuted", m.isMuted);
    w.set("outputDeviceUID", m.outputDeviceUID).set("isExcludedFromProcessing", m.isExcludedFromProcessing);
    w.set("toneTrim", m.toneTrim).set("isPinned", m.isPinned);
    return w.take();
}

} // namespace tavrix
