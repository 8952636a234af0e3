/*
 * Checks the sets in three passes and returns false at the first violation. Every captured id, and
 * the own process too, must be in restExclude, which may also hold further ids. Empty sets pass.
 */
#include "TavrixShared/Model/TopologyPartitionValidator.hpp"

namespace tavrix::TopologyPartitionValidator {

bool verifyDisjointPartition(const std::vector<std::vector<uint32_t>>& appSets, const std::set<uint32_t>& routedSet,
                             const std::set<uint32_t>& directExcludedSet, uint32_t selfObjID,
                             const std::set<uint32_t>& restExclude) {
    if (!restExclude.count(selfObjID)) return false;
    for (uint32_t id : routedSet)
        if (id == selfObjID || directExcludedSet.count(id) || !restExclude.count(id)) return false;
    for (uint32_t id : directExcludedSet)
        if (id == selfObjID || routedSet.count(id) || !restExclude.count(id)) return false;
    // Shared by all slots, so it catches a repeat within one slot as well as across two: {5, 6}
    // and {6} fail at the second 6.
    std::set<uint32_t> seen;
    for (const auto& slot : appSets)
        for (uint32_t id : slot)
            if (id == selfObjID || routedSet.count(id) || directExcludedSet.count(id) || !seen.insert(id).second ||
                !restExclude.count(id))
                return false;
    return true;
}

} // namespace tavrix::TopologyPartitionValidator
