/*
 * Measures a snapshot by really encoding its message and compares that length with the byte
 * budget, and words the one-time log line for a snapshot that cannot be sent.
 */
#include "TavrixShared/Protocol/SnapshotBudget.hpp"

#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

Result<size_t, json::EncodeError> encodedSnapshotMessageSize(const CoreStateSnapshot& snapshot) {
    // Encoded through the message itself so the envelope counts too.
    const auto text = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{snapshot}));
    if (!text) return makeErr(text.error());
    return text->size();
}

bool exceedsSnapshotBudget(const CoreStateSnapshot& snapshot) {
    const auto size = encodedSnapshotMessageSize(snapshot);
    // With the budget at 2,097,152 - 262,144 = 1,835,008 bytes, a message of exactly that length
    // still passes.
    return size && *size > kSnapshotByteBudget;
}

std::optional<std::string> UnsendableSnapshotNotice::lineFor(size_t messageBytes) {
    if (reported_) return std::nullopt;
    reported_ = true;
    return "Error: Snapshot of " + std::to_string(messageBytes) + " bytes exceeds the " +
           std::to_string(kMaxFramePayloadBytes) + "-byte frame limit; the UI keeps its last state";
}

} // namespace tavrix
