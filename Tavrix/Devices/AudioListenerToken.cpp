/*
 * Pairs the registration of a property listener with its removal: add() packs its arguments into a
 * token once the hardware accepts them, and remove() repeats them from that token.
 */
#include "Tavrix/Devices/AudioListenerToken.hpp"

namespace tavrix {

std::optional<AudioListenerToken> AudioListenerToken::add(coreaudio::AudioObjectID objectID,
                                                          const coreaudio::PropertyAddress& address,
                                                          dispatch::Queue queue, coreaudio::ListenerBlock block) {
    if (coreaudio::audioHardware().addPropertyListener(objectID, address, queue, block) != coreaudio::status::ok)
        return std::nullopt;
    // Queue and block are moved only now, after the registration call has used them.
    return AudioListenerToken{objectID, address.selector, address.scope, address.element, std::move(queue),
                              std::move(block)};
}

coreaudio::OSStatus AudioListenerToken::remove() const {
    return coreaudio::audioHardware().removePropertyListener(objectID, address(), queue, block);
}

} // namespace tavrix
