#pragma once
// One application that plays or captures audio: one mixer row.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct AudioAppInfo {
    /// The key of the pseudo-application that stands for system sounds.
    static constexpr std::string_view systemGroupKey = "__system__";

    /// Bundle identifier, or `systemGroupKey`.
    std::string appKey;
    std::string displayName;
    std::optional<std::string> bundlePath;
    bool isSystemGroup = false;
    bool isRunningOutput = false;
    bool isRunningInput = false;
    /// Listed because it played a moment ago.
    bool isRecentlyActive = false;
    /// Its audio process objects, helpers attributed to it included.
    std::vector<uint32_t> processObjectIDs;
    std::vector<int32_t> pids;

    bool operator==(const AudioAppInfo&) const = default;
};

template <> struct json::Codec<AudioAppInfo> {
    static AudioAppInfo decode(const Value& v, const Path& p);
    static Value encode(const AudioAppInfo& a, const Path& p);
};

} // namespace tavrix
