#pragma once
// The tests' one way into the store's closed state, for states that no cheap sequence of the
// store's own operations reaches (a banner whose time ran out, a parsed import without the file
// round trip). Everything else goes through the operations or a snapshot.

#include "TavrixUI/Store/EQStore.hpp"

#include <utility>

namespace tavrix {

template <> struct TestAccess<EQStore> {
    template <class T, class V> static void force(EQStore::Field<T>& field, V&& value) {
        field.set(T(std::forward<V>(value)));
    }
};

namespace test {

/// The import banner as its timeout leaves it.
inline void expireImportStatus(EQStore& store) { TestAccess<EQStore>::force(store.importStatusMessage, std::nullopt); }
inline void expireBackupStatus(EQStore& store) { TestAccess<EQStore>::force(store.backupStatusMessage, std::nullopt); }
/// A parsed import waiting for confirmation, as the store's delivery leaves it, without the
/// parser and the file-work queue.
inline void givenPendingImport(EQStore& store, const AutoEQImportResult& result, std::string typedName) {
    TestAccess<EQStore>::force(store.pendingAutoEQImport, result);
    store.setImportName(std::move(typedName));
}

} // namespace test

} // namespace tavrix
