/*
 * Carries out the microphone lock's reads, writes and listener registrations by forwarding them to
 * the shared property helpers, with the input scope fixed for device access. The element and
 * system listener methods only build a property address and meet in addListener and
 * removeListener. A token from an add must come back with the same object and address, because
 * removal rebuilds the registration from them.
 */
#include "Tavrix/Devices/CoreAudioMicLockBackend.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

CoreAudioMicLockBackend::CoreAudioMicLockBackend(dispatch::Queue listenerQueue)
    : listenerQueue_(std::move(listenerQueue)) {}

std::vector<AudioDeviceInfo> CoreAudioMicLockBackend::inputDevices() { return enumerateAudioDevices(ca::scope::input); }

// Adds up the channels of the separate input buffers, so buffers of 2 and 1 channels give 3, and
// an empty list gives 0.
std::uint32_t CoreAudioMicLockBackend::inputChannelCount(ca::AudioObjectID device) {
    auto counts = streamConfigurationChannelCounts(device, ca::scope::input);
    return std::accumulate(counts.begin(), counts.end(), std::uint32_t{0});
}

bool CoreAudioMicLockBackend::isMuteSettable(ca::AudioObjectID device, ca::Element element) {
    return audioObjectPropertyIsSettable(device, ca::selector::mute, ca::scope::input, element);
}

bool CoreAudioMicLockBackend::isVolumeSettable(ca::AudioObjectID device, ca::Element element) {
    return audioObjectPropertyIsSettable(device, ca::selector::volumeScalar, ca::scope::input, element);
}

std::optional<std::uint32_t> CoreAudioMicLockBackend::readMute(ca::AudioObjectID device, ca::Element element) {
    return audioObjectUInt32(device, ca::selector::mute, ca::scope::input, element);
}

std::optional<float> CoreAudioMicLockBackend::readVolume(ca::AudioObjectID device, ca::Element element) {
    return audioObjectFloat32(device, ca::selector::volumeScalar, ca::scope::input, element);
}

void CoreAudioMicLockBackend::writeMute(ca::AudioObjectID device, ca::Element element, std::uint32_t value) {
    (void)setAudioObjectUInt32(device, ca::selector::mute, ca::scope::input, value, element);
}

// The float helper takes the element before the value, the integer helper in writeMute the value
// before the element.
void CoreAudioMicLockBackend::writeVolume(ca::AudioObjectID device, ca::Element element, float value) {
    (void)setAudioObjectFloat32(device, ca::selector::volumeScalar, ca::scope::input, element, value);
}

bool CoreAudioMicLockBackend::hasProperty(ca::AudioObjectID device, ca::Selector selector, ca::Element element) {
    return audioObjectHasProperty(device, selector, ca::scope::input, element);
}

std::shared_ptr<const BlockToken> CoreAudioMicLockBackend::addListener(ca::AudioObjectID object,
                                                                       const ca::PropertyAddress& address,
                                                                       Handler handler) {
    // The block drops the list of changed addresses that CoreAudio passes, so a handler learns
    // only that something changed and has to read the state again.
    auto token = AudioListenerToken::add(
        object, address, listenerQueue_,
        ca::makeListenerBlock([handler = std::move(handler)](std::uint32_t, const ca::PropertyAddress*) { handler(); }));
    if (!token) return nullptr;
    // Only the block needs keeping: the caller supplies the object and address again on removal,
    // and the queue stays the same for the life of this object.
    return std::make_shared<const BlockToken>(token->block);
}

void CoreAudioMicLockBackend::removeListener(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                             const BlockToken& token) {
    // CoreAudio finds a registration by object, address, queue and block together, so a copy of
    // the handler in a new block would not match. The cast back is valid because addListener put a
    // listener block of this type into the token.
    const AudioListenerToken registration{object,         address.selector, address.scope, address.element,
                                          listenerQueue_, std::static_pointer_cast<const ca::ListenerFunction>(token.block())};
    (void)registration.remove();
}

std::shared_ptr<const BlockToken> CoreAudioMicLockBackend::addElementListener(ca::AudioObjectID device,
                                                                              ca::Selector selector,
                                                                              ca::Element element, Handler handler) {
    return addListener(device, {selector, ca::scope::input, element}, std::move(handler));
}

void CoreAudioMicLockBackend::removeElementListener(ca::AudioObjectID device, ca::Selector selector,
                                                    ca::Element element, const BlockToken& token) {
    removeListener(device, {selector, ca::scope::input, element}, token);
}

std::shared_ptr<const BlockToken> CoreAudioMicLockBackend::addSystemListener(ca::Selector selector, Handler handler) {
    // Hardware-wide properties such as the device list live on the system object in the global
    // scope, unlike the input-scope controls above.
    return addListener(ca::systemObject, {selector, ca::scope::global, ca::mainElement}, std::move(handler));
}

void CoreAudioMicLockBackend::removeSystemListener(ca::Selector selector, const BlockToken& token) {
    removeListener(ca::systemObject, {selector, ca::scope::global, ca::mainElement}, token);
}

} // namespace tavrix
