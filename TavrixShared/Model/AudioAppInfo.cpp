#include "TavrixShared/Model/AudioAppInfo.hpp"

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

AudioAppInfo json::Codec<AudioAppInfo>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    AudioAppInfo a;
    a.appKey = r.required<std::string>("appKey");
    a.displayName = r.required<std::string>("displayName");
    a.bundlePath = r.optional<std::string>("bundlePath");
    a.isSystemGroup = r.required<bool>("isSystemGroup");
    a.isRunningOutput = r.required<bool>("isRunningOutput");
    a.isRunningInput = r.required<bool>("isRunningInput");
    a.isRecentlyActive = r.optionalOr<bool>("isRecentlyActive", false);
    a.processObjectIDs = r.required<std::vector<uint32_t>>("processObjectIDs");
    a.pids = r.required<std::vector<int32_t>>("pids");
    return a;
}

json::Value json::Codec<AudioAppInfo>::encode(const AudioAppInfo& a, const Path& p) {
    ObjectWriter w(p);
    w.set("appKey", a.appKey).set("displayName", a.displayName).set("bundlePath", a.bundlePath);
    w.set("isSystemGroup", a.isSystemGroup).set("isRunningOutput", a.isRunningOutput);
    w.set("isRunningInput", a.isRunningInput).set("isRecentlyActive", a.isRecentlyActive);
    w.set("processObjectIDs", a.processObjectIDs).set("pids", a.pids);
    return w.take();
}

} // namespace tavrix
