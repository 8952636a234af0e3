#pragma once
// The event tap's verdict on one system-defined event: pass it on, or swallow it and maybe
// hand an action to the main thread. Runs on the tap thread for every media-key event, so it
// allocates nothing and takes no lock: a slow answer gets the tap disabled by the system.
//
// `mode` is the raw `VolumeKeyDecision` the tap works in; `swallowedKeyMask` (bit 1 volume up,
// 2 volume down, 4 mute) remembers which keys had their key-down swallowed, so that their
// key-up is swallowed too and the key-up of a key that passed passes as well.

#include "Platform/EventTap/EventTap.hpp"
#include "TavrixShared/Policies/VolumeKeyPolicy.hpp"

#include <cstdint>
#include <optional>

namespace tavrix {

struct VolumeKeyTapOutcome {
    eventtap::Answer answer = eventtap::Answer::pass;
    std::optional<VolumeKeyAction> action;
};

VolumeKeyTapOutcome decideVolumeKeyEvent(const eventtap::Event& event, uint32_t mode, uint32_t& swallowedKeyMask);

} // namespace tavrix
