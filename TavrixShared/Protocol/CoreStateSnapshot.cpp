/*
 * Holds the snapshot's special members, its consistency check and its JSON codec, so that their
 * code is generated once here. The codec hands the whole record to the wire helpers and does not
 * call keepsInvariants, so a decoded value has not been checked by it.
 */
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"

#include "TavrixShared/Protocol/WireCoding.hpp"

#include <algorithm>

namespace tavrix {

CoreStateSnapshot::CoreStateSnapshot() = default;
CoreStateSnapshot::CoreStateSnapshot(const CoreStateSnapshot&) = default;
CoreStateSnapshot::CoreStateSnapshot(CoreStateSnapshot&&) noexcept = default;
CoreStateSnapshot& CoreStateSnapshot::operator=(const CoreStateSnapshot&) = default;
CoreStateSnapshot& CoreStateSnapshot::operator=(CoreStateSnapshot&&) noexcept = default;
CoreStateSnapshot::~CoreStateSnapshot() = default;
bool CoreStateSnapshot::operator==(const CoreStateSnapshot&) const = default;

bool CoreStateSnapshot::keepsInvariants() const {
    // Compares two yes-or-no answers: no keys with generation 0 passes, as do two keys with
    // generation 5, but no keys with generation 5 fails.
    const bool mainTopology = mainTapAppKeys.empty() == (slotTopologyGeneration == 0);
    const bool sidecarTopology = sidecarMeterAppKeys.empty() == (sidecarSlotTopologyGeneration == 0);
    const bool loginItem = launchAtLoginEnabled == isEnabledOrPendingApproval(launchAtLoginStatus);
    // An empty map passes, since none_of is true over nothing.
    const bool noZeroStatus = std::none_of(hotKeyRegistrationErrors.begin(), hotKeyRegistrationErrors.end(),
                                           [](const auto& entry) { return entry.second == 0; });
    return mainTopology && sidecarTopology && loginItem && noZeroStatus;
}

CoreStateSnapshot json::Codec<CoreStateSnapshot>::decode(const Value& v, const Path& p) {
    return wire::decodeRecord<CoreStateSnapshot>(v, p);
}

json::Value json::Codec<CoreStateSnapshot>::encode(const CoreStateSnapshot& s, const Path& p) {
    return wire::encodeRecord(s, p);
}

} // namespace tavrix
