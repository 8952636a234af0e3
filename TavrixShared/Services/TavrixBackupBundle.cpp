#include "TavrixShared/Services/TavrixBackupBundle.hpp"

namespace tavrix {

TavrixBackupBundle json::Codec<TavrixBackupBundle>::decode(const Value& v, const Path& p) {
    const ObjectReader r(v, p);
    TavrixBackupBundle b;
    b.schemaVersion = r.required<int64_t>("schemaVersion");
    b.exportedAtISO8601 = r.required<std::string>("exportedAtISO8601");
    b.appVersion = r.required<std::string>("appVersion");
    b.sourcePlatform = r.optional<std::string>("sourcePlatform");
    b.presetLibrary = r.required<PresetLibrary>("presetLibrary");
    b.mixerConfig = r.required<MixerConfig>("mixerConfig");
    return b;
}

json::Value json::Codec<TavrixBackupBundle>::encode(const TavrixBackupBundle& b, const Path& p) {
    ObjectWriter w(p);
    w.set("schemaVersion", b.schemaVersion).set("exportedAtISO8601", b.exportedAtISO8601);
    w.set("appVersion", b.appVersion).set("sourcePlatform", b.sourcePlatform);
    w.set("presetLibrary", b.presetLibrary).set("mixerConfig", b.mixerConfig);
    return w.take();
}

} // namespace tavrix
