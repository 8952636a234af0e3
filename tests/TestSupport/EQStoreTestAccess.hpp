#pragma once
// The tests' one way into the store's closed state, for states that no cheap sequence of the
// store's own operations reaches (a banner whose time ran out, a parsed import without the file
// round trip, a window counted as shown while the test runs its timers by hand). Everything
// else goes through the operations or a snapshot.

#include "TavrixUI/Store/EQStore.hpp"

#include <utility>

namespace tavrix {

template <> struct TestAccess<EQStore> {
    template <class T, class V> static void force(EQStore::Field<T>& field, V&& value) {
        field.set(T(std::forward<V>(value)));
    }
    /// The next editor tick copies the region's spectrum block again, as if it were new.
    static void forgetSpectrumCopy(EQStore& store) { store.lastConsumedSpectrumCursor_ = 0; }
    static void markWindowsShown(EQStore& store, bool editorOpen, bool editorOccluded, bool popoverOpen) {
        store.isEditorOpen_ = editorOpen;
        store.isEditorOccludedOrHidden_ = editorOccluded;
        store.isPopoverOpen_ = popoverOpen;
    }
};

namespace test {

/// The import banner as its timeout leaves it.
inline void expireImportStatus(EQStore& store) { TestAccess<EQStore>::force(store.importStatusMessage, std::nullopt); }
/// A parsed import waiting for confirmation, as the store's delivery leaves it, without the
/// parser and the file-work queue.
inline void givenPendingImport(EQStore& store, const AutoEQImportResult& result, std::string typedName) {
    TestAccess<EQStore>::force(store.pendingAutoEQImport, result);
    store.setImportName(std::move(typedName));
}

/// The popover counted as shown without its meter timer, so the test runs each tick by hand.
inline void givenPopoverShownWithoutMeterTimer(EQStore& store) {
    TestAccess<EQStore>::markWindowsShown(store, store.isEditorOpen(), store.isEditorOccludedOrHidden(), true);
}

/// Whether the popover's last meter tick heard the system sounds, without a region and a tick.
inline void givenSystemGroupAudioHeard(EQStore& store, bool heard) {
    TestAccess<EQStore>::force(store.hasLiveSystemGroupAudio, heard);
}

/// A sample rate no snapshot brings in (its tolerance keeps NaN out), for the views' guards.
inline void givenSampleRateOutsideTheSnapshots(EQStore& store, double rate) {
    TestAccess<EQStore>::force(store.currentSampleRate, rate);
}

} // namespace test

} // namespace tavrix
