/*
 * Checks the state that keeps a stale snapshot from undoing a local edit. allocateSeq numbers the
 * outgoing commands and, for an optimistic edit, starts a time window; evaluateSnapshot then
 * returns true as long as a snapshot has not acknowledged that edit and the window is open. Times
 * are passed in as plain seconds, so the tests need no clock and no waiting.
 */
#include "TavrixShared/Protocol/ClientSeqAntiSnapbackState.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Negative infinity lies before every finite time, so with this deadline no window is open.
const double kNoDeadline = -std::numeric_limits<double>::infinity();

// The floor is 0.05: a request of 0.01 or -1 is raised to it, while 0.0501 is kept as it is.
TEST(ClientSeqAntiSnapbackState, theWindowHasAFloorThatNaNFallsTo) {
    const struct {
        double asked, window;
    } cases[] = {{0.55, 0.55}, {0.01, 0.05}, {0.05, 0.05}, {0.0501, 0.0501}, {-1, 0.05}, {kNaN, 0.05}};
    for (const auto& c : cases) {
        const ClientSeqAntiSnapbackState s(c.asked);
        EXPECT_EQ(s.protectionWindowSeconds(), c.window) << c.asked;
        EXPECT_EQ(s.nextClientSeq(), 0u);
        EXPECT_FALSE(s.hasAppliedInitialSnapshot());
        EXPECT_EQ(s.pendingLocalEditDeadline(), kNoDeadline);
    }
    EXPECT_EQ(ClientSeqAntiSnapbackState().protectionWindowSeconds(), 0.55);
}

TEST(ClientSeqAntiSnapbackState, anOptimisticEditIsProtectedUntilAcknowledgedOrExpired) {
    ClientSeqAntiSnapbackState s;
    const uint64_t n = s.allocateSeq(true, 100);
    EXPECT_EQ(n, 1u);
    EXPECT_DOUBLE_EQ(s.pendingLocalEditDeadline(), 100.55);
    EXPECT_TRUE(s.evaluateSnapshot(n - 1, 100.2));
    // The sum is written out so that it gives exactly the same double as the deadline.
    EXPECT_FALSE(s.evaluateSnapshot(n - 1, 100 + 0.55)) << "a now equal to the deadline counts as expired";
    EXPECT_DOUBLE_EQ(s.pendingLocalEditDeadline(), 100.55) << "an expired deadline stays";
    EXPECT_FALSE(s.evaluateSnapshot(n - 1, kNaN));
}

TEST(ClientSeqAntiSnapbackState, anAcknowledgementEndsTheProtectionForLaterStaleSnapshots) {
    ClientSeqAntiSnapbackState s;
    // Uses up the special handling of the first snapshot before the edits begin.
    s.evaluateSnapshot(0, 1);
    s.allocateSeq(true, 10);
    const uint64_t n = s.allocateSeq(true, 10);
    EXPECT_FALSE(s.evaluateSnapshot(n, 10.1));
    EXPECT_EQ(s.pendingLocalEditDeadline(), kNoDeadline);
    // At 10.2 the window that began at 10 would still be open until 10.55, so it is the
    // acknowledgement that ends the protection, not the time.
    EXPECT_FALSE(s.evaluateSnapshot(n - 1, 10.2)) << "out-of-order snapshot after the acknowledgement";
}

TEST(ClientSeqAntiSnapbackState, aPlainCommandKeepsTheEarlierProtectionAndClearingEndsIt) {
    ClientSeqAntiSnapbackState s;
    const uint64_t edit = s.allocateSeq(true, 50);
    const uint64_t plain = s.allocateSeq(false, 50.1);
    EXPECT_EQ(plain, edit + 1);
    EXPECT_EQ(s.pendingLocalEditSeq(), edit);
    EXPECT_TRUE(s.evaluateSnapshot(edit - 1, 50.2));
    s.clearPendingProtection();
    EXPECT_FALSE(s.evaluateSnapshot(edit - 1, 50.3));
    // Clearing removes the deadline but keeps the number of the edit.
    EXPECT_EQ(s.pendingLocalEditSeq(), edit);
}

// A first acknowledgement of 7 raises the counter to 7, so the next number is 8; the later 20
// changes nothing. From the largest value, the next number is 0.
TEST(ClientSeqAntiSnapbackState, onlyTheFirstSnapshotLiftsTheCounter) {
    const struct {
        uint64_t firstAck, laterAck, nextSeq;
    } cases[] = {{0, 0, 1}, {7, 20, 8}, {std::numeric_limits<uint64_t>::max(), 0, 0}};
    for (const auto& c : cases) {
        ClientSeqAntiSnapbackState s;
        EXPECT_FALSE(s.evaluateSnapshot(c.firstAck, 1));
        EXPECT_TRUE(s.hasAppliedInitialSnapshot());
        EXPECT_EQ(s.nextClientSeq(), c.firstAck);
        s.evaluateSnapshot(c.laterAck, 2);
        EXPECT_EQ(s.nextClientSeq(), c.firstAck);
        EXPECT_EQ(s.allocateSeq(false, 3), c.nextSeq) << "wraps modulo 2^64";
    }
    ClientSeqAntiSnapbackState busy;
    busy.allocateSeq(false, 0);
    busy.allocateSeq(false, 0);
    busy.evaluateSnapshot(1, 0);
    EXPECT_EQ(busy.nextClientSeq(), 2u) << "never lowered";
}

TEST(ClientSeqAntiSnapbackState, equalityComparesAllFive) {
    ClientSeqAntiSnapbackState a, b;
    EXPECT_EQ(a, b);
    a.allocateSeq(false, 0);
    EXPECT_NE(a, b);
    b.allocateSeq(false, 0);
    EXPECT_EQ(a, b);
    // The counters are equal here, so the difference comes from the mark that a first snapshot was
    // applied.
    a.evaluateSnapshot(0, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(ClientSeqAntiSnapbackState(0.5), ClientSeqAntiSnapbackState(0.6));
}

} // namespace
