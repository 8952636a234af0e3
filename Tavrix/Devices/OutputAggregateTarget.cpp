/*
 * Resolves an output device into the leaf devices that play, a clock among them and a drift
 * setting for the others. A plain device becomes its own single leaf and clock. For an aggregate,
 * a depth-first walk gathers the leaves and the descriptions found in each composition; the clock
 * is then chosen, and one entry per leaf is built from those descriptions. The walk's maps and
 * sets are shared by all its levels, which is how repeats and cycles are caught.
 */
#include "Tavrix/Devices/OutputAggregateTarget.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {
// Depth starts at 0 and 7 is still walked, which makes eight levels.
constexpr int maxAggregateDepth = 7;
} // namespace

void collectAggregateLeaves(AudioObjectID device, int depth, std::map<std::string, ca::Dictionary>& subDeviceMap,
                            std::set<std::string>& visitedAggregates, std::set<std::string>& seenLeafUIDs,
                            std::vector<std::pair<AudioObjectID, std::string>>& leaves) {
    if (depth > maxAggregateDepth) return;
    // Descriptions are recorded before descending, so when an outer and a nested aggregate
    // describe the same UID, the outer one's settings win. A device without a readable composition
    // still has its sub-devices walked.
    if (auto composition = audioObjectDictionary(device, ca::selector::aggregateComposition, ca::scope::global)) {
        auto it = composition->find("subdevices");
        if (it != composition->end() && it->is_array())
            for (const auto& entry : *it)
                if (auto subUID = ca::stringValue(entry, "uid")) subDeviceMap.emplace(*subUID, entry);
    }
    for (AudioObjectID sub : audioObjectIDArray(device, ca::selector::activeSubDevices, ca::scope::global)) {
        if (!deviceIsAlive(sub)) continue;
        auto subUID = audioObjectString(sub, ca::selector::deviceUID, ca::scope::global);
        if (!subUID) continue;
        const std::string name = audioObjectString(sub, ca::selector::name, ca::scope::global).value_or("");
        if (AppIdentity::isInternalAggregate(*subUID, name)) continue;
        if (deviceTransportType(sub) == ca::transport::aggregate) {
            // The UID is marked before the descent, so an aggregate that contains itself, directly
            // or through another, is not entered again.
            if (visitedAggregates.insert(*subUID).second)
                collectAggregateLeaves(sub, depth + 1, subDeviceMap, visitedAggregates, seenLeafUIDs, leaves);
        } else if (channelTotal(sub, ca::scope::output) > 0 && seenLeafUIDs.insert(*subUID).second) {
            leaves.emplace_back(sub, *subUID);
        }
    }
}

std::optional<OutputAggregateTarget> resolveOutputAggregateTarget(AudioObjectID device, const std::string& uid) {
    const auto transport = deviceTransportType(device);
    const std::uint32_t total = channelTotal(device, ca::scope::output);
    OutputAggregateTarget target;
    // An unknown transport also compares unequal to aggregate, so such a device is treated as a
    // plain one.
    if (transport != ca::transport::aggregate) {
        if (total == 0) return std::nullopt;
        target.subDevices = {ca::Dictionary{{"uid", uid}}};
        target.activeSubDeviceIDs = {device};
        target.clockDeviceUID = uid;
        target.clockDeviceID = device;
        target.isBluetoothInvolved = transport && isBluetoothTransport(*transport);
        target.outputChannelCount = total;
        return target;
    }

    const ca::Dictionary composition =
        audioObjectDictionary(device, ca::selector::aggregateComposition, ca::scope::global)
            .value_or(ca::Dictionary::object());
    const auto stacked = ca::numberValue(composition, "stacked");
    target.isStackedMultiOutput = !stacked || *stacked != 0;
    const auto master = ca::stringValue(composition, "master");

    std::map<std::string, ca::Dictionary> subDeviceMap;
    // Seeded with the starting aggregate's own UID, because the walk marks only the nested ones it
    // meets.
    std::set<std::string> visited{uid};
    std::set<std::string> seen;
    std::vector<std::pair<AudioObjectID, std::string>> leaves;
    collectAggregateLeaves(device, 0, subDeviceMap, visited, seen, leaves);
    if (leaves.empty()) return std::nullopt;

    // A "master" that is not among the playing leaves cannot keep their time.
    std::size_t clock = 0;
    // Without a match the clock stays at leaf 0. With leaves A and B and master B, clock becomes 1
    // and A is the one that gets a drift setting.
    for (std::size_t i = 0; master && i < leaves.size(); ++i)
        if (leaves[i].second == *master) {
            clock = i;
            break;
        }
    target.clockDeviceID = leaves[clock].first;
    target.clockDeviceUID = leaves[clock].second;

    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const auto& [leaf, leafUID] = leaves[i];
        ca::Dictionary entry{{"uid", leafUID}};
        if (i == clock) {
            entry["drift"] = false;
        } else {
            auto described = subDeviceMap.find(leafUID);
            // A named object, because d is a reference and must have something to refer to when
            // the leaf has no description. Drift then counts as on, as it does when the key is
            // missing.
            const ca::Dictionary none = ca::Dictionary::object();
            const ca::Dictionary& d = described == subDeviceMap.end() ? none : described->second;
            const auto drift = ca::numberValue(d, "drift");
            const bool driftOn = !drift || *drift != 0;
            entry["drift"] = driftOn;
            if (driftOn) {
                const auto quality = ca::numberValue(d, "drift quality");
                // The range check comes before the cast, since converting an out-of-range double
                // to an unsigned integer is undefined. A missing, negative or too large value gets
                // the high quality instead.
                entry["drift quality"] = quality && *quality >= 0 && *quality <= 4294967295.0
                                             ? std::uint32_t(*quality)
                                             : ca::driftQuality::high;
            }
        }
        // Both lists grow in the same pass, so index i means the same leaf in each.
        target.subDevices.push_back(std::move(entry));
        target.activeSubDeviceIDs.push_back(leaf);
    }
    // One Bluetooth leaf is enough, whether or not it is the clock.
    for (const auto& leaf : leaves)
        if (deviceIsBluetooth(leaf.first)) {
            target.isBluetoothInvolved = true;
            break;
        }
    target.outputChannelCount = total;
    return target;
}

} // namespace tavrix
