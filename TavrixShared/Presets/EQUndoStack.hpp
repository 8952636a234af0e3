#pragma once
// The undo history of the equalizer as plain values. The stack never looks inside an edit:
// callers record the snapshots taken before and after it and apply whatever undo or redo
// returns. Times are the caller's `now` (uptime seconds). No locking: the owner keeps the
// stack on its main thread.

#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Presets/UndoCommitMode.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// Everything an undo step restores.
struct EQUndoSnapshot {
    std::string activePresetID;
    ABSlot activeSlot = ABSlot::a;
    EQPreset preset;
    EQPreset slotAPreset;
    EQPreset slotBPreset;
    QuickEQOffset quickEQOffset;
    std::optional<UUID> selectedBandID;

    bool operator==(const EQUndoSnapshot&) const = default;
};

template <> struct json::Codec<EQUndoSnapshot> {
    static EQUndoSnapshot decode(const Value& v, const Path& p);
    static Value encode(const EQUndoSnapshot& s, const Path& p);
};

/// Two bounded lists (oldest first) plus one of three states: idle, coalescing (a key and
/// the time of its last change) or dragging (the state before the drag).
class EQUndoStack {
public:
    /// Below 1 becomes 1.
    explicit EQUndoStack(int maxDepth);

    int maxDepth() const { return maxDepth_; }
    const std::vector<EQUndoSnapshot>& undoEntries() const { return undoEntries_; }
    const std::vector<EQUndoSnapshot>& redoEntries() const { return redoEntries_; }

    /// Also true while a drag is open, even with an empty list.
    bool canUndo() const { return !undoEntries_.empty() || activeDragBaseline_.has_value(); }
    bool canRedo() const { return !redoEntries_.empty(); }
    size_t undoCount() const { return undoEntries_.size(); }
    size_t redoCount() const { return redoEntries_.size(); }
    bool isDragTransactionActive() const { return activeDragBaseline_.has_value(); }

    void clear();

    /// A second begin keeps the first baseline.
    void beginDragTransaction(const EQUndoSnapshot& baseline);
    /// Records the baseline when the drag changed something; false without an open drag.
    bool commitDragTransaction(const EQUndoSnapshot& final);
    /// Leaves the coalescing state as it was.
    void cancelDragTransaction();

    /// Drops every entry of both lists, and an open drag baseline, whose active preset is
    /// `presetID`, so no step can bring back the state of a preset that is gone. A removal
    /// also ends the coalescing run, whose entry may have been among them. Returns how many
    /// snapshots went.
    size_t removeEntries(std::string_view presetID);

    // Each returns true when `before` was handed to the undo list (which still skips a copy
    // of its newest entry).
    bool recordDiscreteChange(const EQUndoSnapshot& before, const EQUndoSnapshot& after);
    /// Changes of one key each within `coalesceWindow` of the previous one form one entry.
    bool recordCoalescedChange(const std::string& key, const EQUndoSnapshot& before, const EQUndoSnapshot& after,
                               double now, double coalesceWindow);
    bool recordCoalescedBaseline(const std::string& key, const EQUndoSnapshot& before, double now,
                                 double coalesceWindow);
    bool recordMutation(const UndoCommitMode& mode, const EQUndoSnapshot& before, const EQUndoSnapshot& after,
                        double now, double coalesceWindow);

    /// The state to apply, none when there is nothing to step back to.
    std::optional<EQUndoSnapshot> undo(const EQUndoSnapshot& current);
    std::optional<EQUndoSnapshot> redo(const EQUndoSnapshot& current);

private:
    void pushUndo(const EQUndoSnapshot& s);
    void pushRedo(const EQUndoSnapshot& s);
    void clearCoalescing();
    bool coalesce(const std::string& key, const EQUndoSnapshot& before, double now, double coalesceWindow);

    int maxDepth_;
    std::vector<EQUndoSnapshot> undoEntries_;
    std::vector<EQUndoSnapshot> redoEntries_;
    std::optional<EQUndoSnapshot> activeDragBaseline_;
    std::optional<std::string> activeCoalesceKey_;
    double lastCoalesceUptime_ = -std::numeric_limits<double>::infinity();
};

} // namespace tavrix
