/*
 * Maps an audio application's record to and from JSON through one shared field list, so both
 * directions use the same names.
 */
#include "TavrixShared/Model/AudioAppInfo.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

namespace tavrix {

namespace {
constexpr auto appFields = [](auto& a, auto&& f) {
    f("appKey", a.appKey);
    f("displayName", a.displayName);
    f("bundlePath", a.bundlePath);
    f("isSystemGroup", a.isSystemGroup);
    f("isRunningOutput", a.isRunningOutput);
    f("isRunningInput", a.isRunningInput);
    // The only entry with an extra argument; its false equals the member's own default.
    f("isRecentlyActive", a.isRecentlyActive, false);
    f("processObjectIDs", a.processObjectIDs);
    f("pids", a.pids);
};
} // namespace

AudioAppInfo json::Codec<AudioAppInfo>::decode(const Value& v, const Path& p) {
    return decodeFields<AudioAppInfo>(v, p, appFields);
}

json::Value json::Codec<AudioAppInfo>::encode(const AudioAppInfo& a, const Path& p) {
    return encodeFields(a, p, appFields);
}

} // namespace tavrix
