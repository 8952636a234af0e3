/*
 * Numbers outgoing commands and decides per snapshot whether local edits still win, by comparing
 * the acknowledged number and the time with what the latest optimistic edit left behind.
 */
#include "TavrixShared/Protocol/ClientSeqAntiSnapbackState.hpp"

namespace tavrix {

ClientSeqAntiSnapbackState::ClientSeqAntiSnapbackState(double protectionWindowSeconds)
    // Written as "greater than" so that NaN falls to the minimum.
    : protectionWindowSeconds_(protectionWindowSeconds > minimumProtectionWindowSeconds
                                   ? protectionWindowSeconds
                                   : minimumProtectionWindowSeconds) {}

uint64_t ClientSeqAntiSnapbackState::allocateSeq(bool optimisticLocalEdit, double now) {
    ++nextClientSeq_; // wraps modulo 2^64
    if (optimisticLocalEdit) {
        pendingLocalEditSeq_ = nextClientSeq_;
        pendingLocalEditDeadline_ = now + protectionWindowSeconds_;
    }
    return nextClientSeq_;
}

bool ClientSeqAntiSnapbackState::evaluateSnapshot(uint64_t ackedClientSeq, double now) {
    if (!hasAppliedInitialSnapshot_) {
        hasAppliedInitialSnapshot_ = true;
        // Only raised: commands may have been numbered before the first snapshot, and lowering the
        // counter would repeat their numbers.
        if (nextClientSeq_ < ackedClientSeq) nextClientSeq_ = ackedClientSeq;
    }
    // With edit 7 made at 10.0 s and a 0.55 s window, acknowledgement 6 gives true at 10.3 s and
    // false at 10.6 s.
    if (ackedClientSeq < pendingLocalEditSeq_) return now < pendingLocalEditDeadline_;
    clearPendingProtection();
    return false;
}

} // namespace tavrix
