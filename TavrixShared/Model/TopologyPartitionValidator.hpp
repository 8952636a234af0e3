#pragma once
// The check that the process-object sets the engine is about to give its taps form a clean
// partition: slots, routed and excluded sets pairwise disjoint, the own process in none of
// them, and everything they capture kept out of the remaining-processes tap.

#include <cstdint>
#include <set>
#include <vector>

namespace tavrix::TopologyPartitionValidator {

bool verifyDisjointPartition(const std::vector<std::vector<uint32_t>>& appSets, const std::set<uint32_t>& routedSet,
                             const std::set<uint32_t>& directExcludedSet, uint32_t selfObjID,
                             const std::set<uint32_t>& restExclude);

} // namespace tavrix::TopologyPartitionValidator
