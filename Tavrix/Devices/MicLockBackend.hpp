#pragma once
// The hardware access of the microphone kill-switch: the input devices and the mute and volume
// controls of their elements, all in the input scope. The manager reaches the hardware only
// through this interface, so tests can watch or bend what it does.
//
// Calls are made on the main thread. Listener handlers are called on the listener queue the
// implementation was given and must hop to the main thread themselves.

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix {

/// One listener registration: the very block that was registered, so that exactly this
/// registration can be removed later.
class BlockToken {
public:
    explicit BlockToken(std::shared_ptr<const void> block) : block_(std::move(block)) {}
    const std::shared_ptr<const void>& block() const { return block_; }

private:
    std::shared_ptr<const void> block_;
};

class MicLockBackend {
public:
    using Handler = std::function<void()>;

    virtual ~MicLockBackend() = default;

    virtual std::vector<AudioDeviceInfo> inputDevices() = 0;
    /// Sum of the input stream configuration's channel counts.
    virtual std::uint32_t inputChannelCount(coreaudio::AudioObjectID device) = 0;
    virtual bool isMuteSettable(coreaudio::AudioObjectID device, coreaudio::Element element) = 0;
    virtual bool isVolumeSettable(coreaudio::AudioObjectID device, coreaudio::Element element) = 0;
    virtual std::optional<std::uint32_t> readMute(coreaudio::AudioObjectID device, coreaudio::Element element) = 0;
    virtual std::optional<float> readVolume(coreaudio::AudioObjectID device, coreaudio::Element element) = 0;
    /// Unchecked: only a read-back tells whether the hardware obeyed.
    virtual void writeMute(coreaudio::AudioObjectID device, coreaudio::Element element, std::uint32_t value) = 0;
    virtual void writeVolume(coreaudio::AudioObjectID device, coreaudio::Element element, float value) = 0;
    virtual bool hasProperty(coreaudio::AudioObjectID device, coreaudio::Selector selector,
                             coreaudio::Element element) = 0;

    /// None when the registration failed.
    virtual std::shared_ptr<const BlockToken> addElementListener(coreaudio::AudioObjectID device,
                                                                 coreaudio::Selector selector,
                                                                 coreaudio::Element element, Handler handler) = 0;
    virtual void removeElementListener(coreaudio::AudioObjectID device, coreaudio::Selector selector,
                                       coreaudio::Element element, const BlockToken& token) = 0;
    /// A listener on the system object (global scope, main element).
    virtual std::shared_ptr<const BlockToken> addSystemListener(coreaudio::Selector selector, Handler handler) = 0;
    virtual void removeSystemListener(coreaudio::Selector selector, const BlockToken& token) = 0;
};

} // namespace tavrix
