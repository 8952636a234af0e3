#pragma once
// Keeps a fresh local edit from being set back by a snapshot the core built before it handled
// the edit's command. The UI's store numbers every command with `allocateSeq` and asks
// `evaluateSnapshot` before applying each snapshot. Times are seconds of one monotonic clock
// chosen by the caller. A plain value; the store uses it on its main thread only.

#include <cstdint>
#include <limits>

namespace tavrix {

class ClientSeqAntiSnapbackState {
public:
    static constexpr double defaultProtectionWindowSeconds = 0.55;
    static constexpr double minimumProtectionWindowSeconds = 0.05;

    /// A window of at most 0.05 s, or NaN, becomes 0.05 s.
    explicit ClientSeqAntiSnapbackState(double protectionWindowSeconds = defaultProtectionWindowSeconds);

    /// The number for the command about to be sent. An optimistic edit (already applied
    /// locally) is protected until `now` plus the window; any other command leaves an earlier
    /// protection in place.
    uint64_t allocateSeq(bool optimisticLocalEdit, double now);
    /// The next snapshot applies in full.
    void clearPendingProtection() { pendingLocalEditDeadline_ = -std::numeric_limits<double>::infinity(); }
    /// True while the snapshot has not acknowledged the latest optimistic edit and its
    /// protection runs (`now` before the deadline): the fields of local edits keep their local
    /// values. An acknowledgement ends the protection. The first snapshot also lifts the
    /// counter to its `ackedClientSeq`, so a new UI process numbers above what the core saw.
    bool evaluateSnapshot(uint64_t ackedClientSeq, double now);

    uint64_t nextClientSeq() const { return nextClientSeq_; }
    bool hasAppliedInitialSnapshot() const { return hasAppliedInitialSnapshot_; }
    uint64_t pendingLocalEditSeq() const { return pendingLocalEditSeq_; }
    double pendingLocalEditDeadline() const { return pendingLocalEditDeadline_; }
    double protectionWindowSeconds() const { return protectionWindowSeconds_; }

    bool operator==(const ClientSeqAntiSnapbackState&) const = default;

private:
    uint64_t nextClientSeq_ = 0;
    uint64_t pendingLocalEditSeq_ = 0;
    double pendingLocalEditDeadline_ = -std::numeric_limits<double>::infinity();
    bool hasAppliedInitialSnapshot_ = false;
    double protectionWindowSeconds_;
};

} // namespace tavrix
