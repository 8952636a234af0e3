#pragma once
// How large a snapshot may grow. A snapshot travels in one frame, and the preset library's own
// limits (512 presets of 32 bands) allow one past the frame limit; the channel would then
// refuse every snapshot and the UI would go stale without a word. So the core refuses a change
// that would push the snapshot past a budget kept safely under the limit, and the sender
// reports once when a snapshot cannot be sent at all.

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"
#include "Platform/Result.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace tavrix {

/// The channel's largest frame payload.
inline constexpr size_t kMaxFramePayloadBytes = 2'097'152;
/// Leaves a quarter MiB for what grows without an edit the core could refuse: applications,
/// devices, rules and texts.
inline constexpr size_t kSnapshotByteBudget = kMaxFramePayloadBytes - 262'144;

/// The length of the whole `snapshot` message as it is sent, or the encoding failure.
Result<size_t, json::EncodeError> encodedSnapshotMessageSize(const CoreStateSnapshot& snapshot);

/// True when the snapshot encodes to a message longer than `kSnapshotByteBudget`. A snapshot
/// that cannot be encoded at all does not count: its fault is elsewhere.
bool exceedsSnapshotBudget(const CoreStateSnapshot& snapshot);

/// Gives the sender's log line for a snapshot that cannot be sent, once per process run.
class UnsendableSnapshotNotice {
public:
    /// The line the first time, none afterwards.
    std::optional<std::string> lineFor(size_t messageBytes);

private:
    bool reported_ = false;
};

} // namespace tavrix
