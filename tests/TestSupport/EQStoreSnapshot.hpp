#pragma once
// The store as a snapshot from the core leaves it: the test edits the snapshot a core with its
// defaults would send and the store takes it through its own `apply`, so the mirrored fields
// reach only the states the core can report.

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <utility>

namespace tavrix::test {

template <class Edit> void givenSnapshot(EQStore& store, Edit&& edit) {
    CoreStateSnapshot snapshot;
    std::forward<Edit>(edit)(snapshot);
    store.apply(snapshot);
}

} // namespace tavrix::test
