#pragma once
// Typed reads and writes of audio hardware properties. A read gives no value, an empty list or
// false when anything fails, without saying why; a write hands back the platform status untouched.
// None throws, logs or retries: the caller decides what a failure means. Stateless; any thread
// except an I/O thread (the platform calls may block). They talk to `coreaudio::audioHardware()`.

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Platform/CoreAudio/DictionaryDeclarations.hpp"
#include "Platform/CoreAudio/StreamFormat.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

using coreaudio::AudioObjectID;
using coreaudio::Element;
using coreaudio::OSStatus;
using coreaudio::Scope;
using coreaudio::Selector;

/// A 4-byte value; 0 is a value like any other. A signed property is read by its bit pattern.
std::optional<std::uint32_t> audioObjectUInt32(AudioObjectID object, Selector selector, Scope scope,
                                               Element element = coreaudio::mainElement);
/// A 4-byte value of a property that takes a 4-byte process id as its question.
std::optional<std::uint32_t> audioObjectUInt32ForPID(AudioObjectID object, Selector selector, Scope scope,
                                                     std::int32_t pid);
/// A 4-byte signed value (process ids); an unsigned property is read by its bit pattern.
std::optional<std::int32_t> audioObjectInt32(AudioObjectID object, Selector selector, Scope scope,
                                             Element element = coreaudio::mainElement);
std::optional<float> audioObjectFloat32(AudioObjectID object, Selector selector, Scope scope,
                                        Element element = coreaudio::mainElement);
std::optional<double> audioObjectFloat64(AudioObjectID object, Selector selector, Scope scope,
                                         Element element = coreaudio::mainElement);
/// Also none when the platform hands back no string. Ill-formed bytes read as U+FFFD, so a
/// device name or UID can always be shown and sent.
std::optional<std::string> audioObjectString(AudioObjectID object, Selector selector, Scope scope);
/// None when the read fails or the value is not a dictionary.
std::optional<coreaudio::Dictionary> audioObjectDictionary(AudioObjectID object, Selector selector, Scope scope);
/// The listed objects without the 0 entries; empty when the size query fails, reports under
/// 4 bytes, or the read fails.
std::vector<AudioObjectID> audioObjectIDArray(AudioObjectID object, Selector selector, Scope scope);
/// A 40-byte stream description.
std::optional<coreaudio::StreamDescription> audioObjectStreamDescription(AudioObjectID object, Selector selector,
                                                                         Scope scope,
                                                                         Element element = coreaudio::mainElement);
/// Two Float64 values (minimum, maximum).
std::optional<coreaudio::ValueRange> audioObjectValueRange(AudioObjectID object, Selector selector, Scope scope);
/// Two 4-byte channel numbers as stored (1-based).
std::optional<coreaudio::ChannelPair> audioObjectChannelPair(AudioObjectID object, Selector selector, Scope scope);

/// The channel count of each buffer of the scope's stream configuration, in order, zeros kept;
/// empty when the size query fails, reports 0 bytes, or the read fails.
std::vector<std::uint32_t> streamConfigurationChannelCounts(AudioObjectID device, Scope scope);

/// A 4-byte value of the system object (global scope, main element) where 0 means none, so an
/// unset default device reads as none.
std::optional<std::uint32_t> systemObjectUInt32(Selector selector);

/// False when the object lacks the property (then settability is not asked) or the query fails.
bool audioObjectPropertyIsSettable(AudioObjectID object, Selector selector, Scope scope,
                                   Element element = coreaudio::mainElement);
bool audioObjectHasProperty(AudioObjectID object, Selector selector, Scope scope,
                            Element element = coreaudio::mainElement);

OSStatus setAudioObjectUInt32(AudioObjectID object, Selector selector, Scope scope, std::uint32_t value,
                              Element element = coreaudio::mainElement);
OSStatus setAudioObjectFloat32(AudioObjectID object, Selector selector, Scope scope, Element element, float value);
OSStatus setAudioObjectFloat64(AudioObjectID object, Selector selector, Scope scope, double value);
OSStatus setAudioObjectStreamDescription(AudioObjectID object, Selector selector, Scope scope,
                                         const coreaudio::StreamDescription& value);

} // namespace tavrix
