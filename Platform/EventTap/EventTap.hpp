#pragma once
// A session-wide tap on system-defined keyboard events (the media keys), created on a thread of
// the caller's own that runs a RunLoop. The tap's callback runs on that thread for every event
// and answers pass or swallow; it also hears that the tap was disabled, by a slow answer or by
// user input. A disabled tap delivers no key events until it is enabled again.

#include "Platform/EventTap/RunLoop.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace tavrix::eventtap {

enum class EventType { systemDefined, tapDisabledByTimeout, tapDisabledByUserInput, other };

/// The subtype of a system-defined event that carries a media key.
inline constexpr uint16_t auxiliaryControlButtonsSubtype = 8;

/// Modifier flags of an event.
namespace EventFlag {
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
} // namespace EventFlag

/// Media-key codes in the high 16 bits of `data1`.
namespace MediaKey {
inline constexpr uint32_t soundUp = 0;
inline constexpr uint32_t soundDown = 1;
inline constexpr uint32_t brightnessUp = 2;
inline constexpr uint32_t mute = 7;
inline constexpr uint32_t play = 16;
} // namespace MediaKey

/// Key states in bits 8 to 15 of `data1`; bit 0 is the auto-repeat bit.
inline constexpr uint32_t keyStateDown = 0x0A;
inline constexpr uint32_t keyStateUp = 0x0B;

struct Event {
    EventType type = EventType::other;
    uint16_t subtype = 0;
    /// For a media key: key code << 16 | key state << 8 | repeat.
    uint64_t data1 = 0;
    uint64_t flags = 0;

    /// A media-key event as the system sends it.
    static Event mediaKey(uint32_t keyCode, bool down, bool repeat = false, uint64_t flags = 0) {
        return {EventType::systemDefined, auxiliaryControlButtonsSubtype,
                (uint64_t{keyCode} << 16) | (uint64_t{down ? keyStateDown : keyStateUp} << 8) | (repeat ? 1u : 0u),
                flags};
    }
};

enum class Answer { pass, swallow };

/// Runs on the tap's thread; must answer quickly, or the system disables the tap.
using Callback = Answer (*)(const Event& event, void* userData);

/// One tap. Owned and used by the thread that created it.
class TapPort {
public:
    virtual ~TapPort() = default;
    /// Makes the tap's events arrive on `loop`; false when the source cannot be made.
    virtual bool attach(RunLoop& loop) = 0;
    virtual void detach() = 0;
    virtual void setEnabled(bool enabled) = 0;
    /// The tap delivers nothing any more.
    virtual void invalidate() = 0;
};

class EventTapBackend {
public:
    virtual ~EventTapBackend() = default;
    /// On the tap's thread; null when no tap can be made. Starts disabled.
    virtual std::unique_ptr<TapPort> createTap(Callback callback, void* userData) = 0;
    /// Whether a password field holds the keyboard (taps then hear nothing). Any thread.
    virtual bool isSecureEventInputEnabled() const = 0;
};

/// The system's backend, or null where this platform has none yet.
std::shared_ptr<EventTapBackend> makeSystemEventTapBackend();

} // namespace tavrix::eventtap
