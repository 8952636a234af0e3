/*
 * Ties each probe state to its JSON text; CoreStateSnapshot carries the value and starts it at
 * idle.
 */
#pragma once
// The state of the probe of the system-audio recording permission.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

enum class AudioPermissionProbeStatus { idle, checking, granted, needsAttention, failed };

// The texts are written out separately, so renaming an enumerator leaves the wire form alone, and
// a new enumerator needs its own pair here.
template <> struct json::EnumCases<AudioPermissionProbeStatus> {
    static constexpr std::array cases = {
        std::pair{AudioPermissionProbeStatus::idle, std::string_view("idle")},
        std::pair{AudioPermissionProbeStatus::checking, std::string_view("checking")},
        std::pair{AudioPermissionProbeStatus::granted, std::string_view("granted")},
        std::pair{AudioPermissionProbeStatus::needsAttention, std::string_view("needsAttention")},
        std::pair{AudioPermissionProbeStatus::failed, std::string_view("failed")},
    };
};

} // namespace tavrix
