/*
 * Keeps bounded undo and redo lists of whole equalizer snapshots and decides which edits become a
 * step of their own. Discrete edits, committed drags and the first change of a coalesced run end
 * in pushUndo, which also empties the redo list. Undo and redo take the newest snapshot off one
 * list and put the caller's current state on the other, so the caller has to apply what it gets
 * back. While a drag baseline is held, coalesced changes record nothing, and an undo goes back to
 * that baseline before it touches the list.
 */
#include "TavrixShared/Presets/EQUndoStack.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

#include <algorithm>

namespace tavrix {

namespace {
// One field list serves decoding and encoding, with `auto&` binding to a mutable or a const
// snapshot. A field added to the struct has to be added here too, or it is compared by operator==
// but never stored.
constexpr auto snapshotFields = [](auto& s, auto&& f) {
    f("activePresetID", s.activePresetID);
    f("activeSlot", s.activeSlot);
    f("preset", s.preset);
    f("slotAPreset", s.slotAPreset);
    f("slotBPreset", s.slotBPreset);
    f("quickEQOffset", s.quickEQOffset);
    f("selectedBandID", s.selectedBandID);
};
} // namespace

EQUndoSnapshot json::Codec<EQUndoSnapshot>::decode(const Value& v, const Path& p) {
    return decodeFields<EQUndoSnapshot>(v, p, snapshotFields);
}

json::Value json::Codec<EQUndoSnapshot>::encode(const EQUndoSnapshot& s, const Path& p) {
    return encodeFields(s, p, snapshotFields);
}

namespace {

// The oldest entries are in front, so the surplus goes from there: five entries with a depth of 3
// lose the first two. The size check keeps end() - maxDepth from pointing before begin().
void keepNewest(std::vector<EQUndoSnapshot>& entries, size_t maxDepth) {
    if (entries.size() > maxDepth) entries.erase(entries.begin(), entries.end() - static_cast<ptrdiff_t>(maxDepth));
}

} // namespace

// The floor of 1 also matters for the later casts to size_t, where a negative depth would become a
// huge limit.
EQUndoStack::EQUndoStack(int maxDepth) : maxDepth_(std::max(maxDepth, 1)) {}

void EQUndoStack::clear() {
    undoEntries_.clear();
    redoEntries_.clear();
    activeDragBaseline_.reset();
    clearCoalescing();
}

void EQUndoStack::clearCoalescing() {
    activeCoalesceKey_.reset();
    // Minus infinity makes the elapsed time infinite, so no finite window can reach back to a
    // finished run.
    lastCoalesceUptime_ = -std::numeric_limits<double>::infinity();
}

void EQUndoStack::pushUndo(const EQUndoSnapshot& s) {
    if (undoEntries_.empty() || !(undoEntries_.back() == s)) {
        undoEntries_.push_back(s);
        keepNewest(undoEntries_, static_cast<size_t>(maxDepth_));
    }
    // Runs for a skipped duplicate as well: after a new edit the undone states no longer follow
    // from the current one.
    redoEntries_.clear();
}

void EQUndoStack::pushRedo(const EQUndoSnapshot& s) {
    redoEntries_.push_back(s);
    keepNewest(redoEntries_, static_cast<size_t>(maxDepth_));
}

void EQUndoStack::beginDragTransaction(const EQUndoSnapshot& baseline) {
    if (!activeDragBaseline_) activeDragBaseline_ = baseline;
    clearCoalescing();
}

bool EQUndoStack::commitDragTransaction(const EQUndoSnapshot& final) {
    if (!activeDragBaseline_) return false;
    const EQUndoSnapshot baseline = std::move(*activeDragBaseline_);
    // Moving the value out leaves the optional engaged. Without the reset the drag would still
    // count as open, even when nothing had changed.
    activeDragBaseline_.reset();
    clearCoalescing();
    if (baseline == final) return false;
    pushUndo(baseline);
    return true;
}

void EQUndoStack::cancelDragTransaction() { activeDragBaseline_.reset(); }

// Compares activePresetID alone; the presets held in slots A and B are not looked at. Two undo
// entries, one redo entry and the drag baseline give 4.
size_t EQUndoStack::removeEntries(std::string_view presetID) {
    const auto names = [&](const EQUndoSnapshot& s) { return s.activePresetID == presetID; };
    size_t removed = std::erase_if(undoEntries_, names) + std::erase_if(redoEntries_, names);
    if (activeDragBaseline_ && names(*activeDragBaseline_)) {
        activeDragBaseline_.reset();
        ++removed;
    }
    if (removed > 0) clearCoalescing();
    return removed;
}

bool EQUndoStack::recordDiscreteChange(const EQUndoSnapshot& before, const EQUndoSnapshot& after) {
    // Ends an open drag even when the two states are equal, so a later commit of that drag returns
    // false.
    activeDragBaseline_.reset();
    clearCoalescing();
    if (before == after) return false;
    pushUndo(before);
    return true;
}

bool EQUndoStack::coalesce(const std::string& key, const EQUndoSnapshot& before, double now, double coalesceWindow) {
    // The drag records its own entry when it is committed.
    if (activeDragBaseline_) return false;
    // With a window of 0.5 and the last change at 10.0, the same key at 10.4 and again at 10.8
    // extends the run, while 11.5 starts a new entry.
    if (activeCoalesceKey_ == key && coalesceWindow >= now - lastCoalesceUptime_ && !undoEntries_.empty()) {
        // Every change of the run restarts the window; undo still returns to the run's start.
        lastCoalesceUptime_ = now;
        // This path bypasses pushUndo, so the redo list has to be emptied here.
        redoEntries_.clear();
        return false;
    }
    activeCoalesceKey_ = key;
    lastCoalesceUptime_ = now;
    pushUndo(before);
    return true;
}

bool EQUndoStack::recordCoalescedChange(const std::string& key, const EQUndoSnapshot& before,
                                        const EQUndoSnapshot& after, double now, double coalesceWindow) {
    if (before == after) return false;
    return coalesce(key, before, now, coalesceWindow);
}

// For callers that have no state after the change: without the equality check, a first call hands
// `before` over even if nothing changes afterwards.
bool EQUndoStack::recordCoalescedBaseline(const std::string& key, const EQUndoSnapshot& before, double now,
                                          double coalesceWindow) {
    return coalesce(key, before, now, coalesceWindow);
}

bool EQUndoStack::recordMutation(const UndoCommitMode& mode, const EQUndoSnapshot& before,
                                 const EQUndoSnapshot& after, double now, double coalesceWindow) {
    if (mode.is<UndoCommitMode::None>()) return false;
    if (mode.is<UndoCommitMode::Discrete>()) return recordDiscreteChange(before, after);
    // std::get throws when another alternative is held, so None and Discrete must have been dealt
    // with above.
    return recordCoalescedChange(std::get<UndoCommitMode::Coalesced>(mode.value).key, before, after, now,
                                 coalesceWindow);
}

std::optional<EQUndoSnapshot> EQUndoStack::undo(const EQUndoSnapshot& current) {
    clearCoalescing();
    if (activeDragBaseline_) {
        EQUndoSnapshot baseline = std::move(*activeDragBaseline_);
        activeDragBaseline_.reset();
        // With A on the list, baseline B and current state C, this returns B, puts C on the redo
        // list and leaves A in place. If the current state is still B, the drag changed nothing
        // and the undo goes on to A.
        if (!(baseline == current)) {
            pushRedo(current);
            return baseline;
        }
    }
    if (undoEntries_.empty()) return std::nullopt;
    EQUndoSnapshot previous = std::move(undoEntries_.back());
    undoEntries_.pop_back();
    pushRedo(current);
    return previous;
}

std::optional<EQUndoSnapshot> EQUndoStack::redo(const EQUndoSnapshot& current) {
    activeDragBaseline_.reset();
    clearCoalescing();
    if (redoEntries_.empty()) return std::nullopt;
    EQUndoSnapshot next = std::move(redoEntries_.back());
    redoEntries_.pop_back();
    // Pushed directly because pushUndo would empty the redo list and cut off the remaining steps.
    undoEntries_.push_back(current);
    keepNewest(undoEntries_, static_cast<size_t>(maxDepth_));
    return next;
}

} // namespace tavrix
