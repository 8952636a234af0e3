/*
 * Declares the CoreAudio implementation of the microphone lock's hardware interface. Reads and
 * writes go straight to the device named in the call, and nothing about devices or listeners is
 * remembered here. Whoever adds a listener therefore has to keep the returned token and hand it
 * back to the matching remove call.
 */
#pragma once
// The kill-switch's hardware access on the process's audio hardware (`coreaudio::audioHardware()`).
// Stateless apart from the queue its listener blocks are delivered on: the core's one
// hardware-event queue, which the owner passes in.

#include "Platform/Dispatch/Queue.hpp"
#include "Tavrix/Devices/MicLockBackend.hpp"

namespace tavrix {

// Keeps no list of registrations, so destroying an instance removes no listener; the holder of the
// tokens does that first.
class CoreAudioMicLockBackend final : public MicLockBackend {
public:
    explicit CoreAudioMicLockBackend(dispatch::Queue listenerQueue);

    std::vector<AudioDeviceInfo> inputDevices() override;
    std::uint32_t inputChannelCount(coreaudio::AudioObjectID device) override;
    bool isMuteSettable(coreaudio::AudioObjectID device, coreaudio::Element element) override;
    bool isVolumeSettable(coreaudio::AudioObjectID device, coreaudio::Element element) override;
    std::optional<std::uint32_t> readMute(coreaudio::AudioObjectID device, coreaudio::Element element) override;
    std::optional<float> readVolume(coreaudio::AudioObjectID device, coreaudio::Element element) override;
    void writeMute(coreaudio::AudioObjectID device, coreaudio::Element element, std::uint32_t value) override;
    void writeVolume(coreaudio::AudioObjectID device, coreaudio::Element element, float value) override;
    bool hasProperty(coreaudio::AudioObjectID device, coreaudio::Selector selector,
                     coreaudio::Element element) override;
    std::shared_ptr<const BlockToken> addElementListener(coreaudio::AudioObjectID device, coreaudio::Selector selector,
                                                         coreaudio::Element element, Handler handler) override;
    void removeElementListener(coreaudio::AudioObjectID device, coreaudio::Selector selector,
                               coreaudio::Element element, const BlockToken& token) override;
    std::shared_ptr<const BlockToken> addSystemListener(coreaudio::Selector selector, Handler handler) override;
    void removeSystemListener(coreaudio::Selector selector, const BlockToken& token) override;

private:
    // Shared path of the two public add methods; returns null when CoreAudio refuses the
    // registration, so callers test the token before storing it.
    std::shared_ptr<const BlockToken> addListener(coreaudio::AudioObjectID object,
                                                  const coreaudio::PropertyAddress& address, Handler handler);
    // Needs the same object and address that the token was made with; the result of the removal is
    // not reported.
    void removeListener(coreaudio::AudioObjectID object, const coreaudio::PropertyAddress& address,
                        const BlockToken& token);

    // Used for both adding and removing, and it must stay the same in between, since the queue is
    // part of what identifies a registration.
    dispatch::Queue listenerQueue_;
};

} // namespace tavrix
