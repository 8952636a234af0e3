#pragma once
// One installed CoreAudio property listener. A token exists only for a registration the
// hardware accepted, and removing it hands back the very block on the same object, address and
// queue, which is what the hardware needs to find the registration again.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Dispatch/Queue.hpp"

#include <optional>

namespace tavrix {

struct AudioListenerToken {
    coreaudio::AudioObjectID objectID = coreaudio::noObject;
    coreaudio::Selector selector = 0;
    coreaudio::Scope scope = coreaudio::scope::global;
    coreaudio::Element element = coreaudio::mainElement;
    dispatch::Queue queue;
    coreaudio::ListenerBlock block;

    coreaudio::PropertyAddress address() const { return {selector, scope, element}; }

    /// Registers `block` on the process's hardware; none unless the hardware answered 0.
    static std::optional<AudioListenerToken> add(coreaudio::AudioObjectID objectID,
                                                 const coreaudio::PropertyAddress& address, dispatch::Queue queue,
                                                 coreaudio::ListenerBlock block);
    /// Removes the registration; the hardware's status, which callers may ignore.
    coreaudio::OSStatus remove() const;
};

} // namespace tavrix
