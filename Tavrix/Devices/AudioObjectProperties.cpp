/*
 * Gives typed access to CoreAudio object properties. Readers build an address from selector, scope
 * and element, ask the process's hardware for a variant value and unpack the expected type; a
 * failed call and a value of another type both come back as an empty result, so callers cannot
 * tell them apart. Integer reads share one path that accepts either signedness. Writers wrap their
 * value in the same variant and return the hardware's status unchanged. Nothing is cached here, so
 * repeated reads ask the hardware again.
 */
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/Text/ValidUTF8.hpp"

#include <bit>

namespace tavrix {

namespace ca = coreaudio;

namespace {

ca::PropertyAddress address(Selector selector, Scope scope, Element element) { return {selector, scope, element}; }

/// The value of the property when the read succeeds and it has the type `T`.
template <class T>
std::optional<T> readAs(AudioObjectID object, const ca::PropertyAddress& a) {
    ca::PropertyValue v;
    if (ca::audioHardware().getPropertyData(object, a, v) != ca::status::ok) return std::nullopt;
    // The held type must match exactly, with no numeric conversion: asking for a float when the
    // property holds a double gives none.
    if (const T* x = std::get_if<T>(&v)) return *x;
    return std::nullopt;
}

/// Any 4-byte integer as its bit pattern.
std::optional<std::uint32_t> readWord(AudioObjectID object, const ca::PropertyAddress& a,
                                      const ca::PropertyValue* qualifier = nullptr) {
    ca::PropertyValue v;
    if (ca::audioHardware().getPropertyData(object, a, v, qualifier) != ca::status::ok) return std::nullopt;
    if (const auto* u = std::get_if<std::uint32_t>(&v)) return *u;
    // The bits are kept, not the value: a signed -1 comes back as 0xFFFFFFFF, and audioObjectInt32
    // casts it back to -1.
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::bit_cast<std::uint32_t>(*i);
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> audioObjectUInt32(AudioObjectID object, Selector selector, Scope scope,
                                               Element element) {
    return readWord(object, address(selector, scope, element));
}

std::optional<std::uint32_t> audioObjectUInt32ForPID(AudioObjectID object, Selector selector, Scope scope,
                                                     std::int32_t pid) {
    // The process ID travels as the qualifier beside the address, not as part of it. It is passed
    // by pointer, so this local must live until the read returns.
    const ca::PropertyValue qualifier(pid);
    return readWord(object, address(selector, scope, ca::mainElement), &qualifier);
}

std::optional<std::int32_t> audioObjectInt32(AudioObjectID object, Selector selector, Scope scope,
                                             Element element) {
    // Goes through the word reader so that a property stored as unsigned is also accepted; values
    // from 0x80000000 up turn negative.
    if (auto w = readWord(object, address(selector, scope, element))) return std::bit_cast<std::int32_t>(*w);
    return std::nullopt;
}

std::optional<float> audioObjectFloat32(AudioObjectID object, Selector selector, Scope scope, Element element) {
    return readAs<float>(object, address(selector, scope, element));
}

std::optional<double> audioObjectFloat64(AudioObjectID object, Selector selector, Scope scope, Element element) {
    return readAs<double>(object, address(selector, scope, element));
}

std::optional<std::string> audioObjectString(AudioObjectID object, Selector selector, Scope scope) {
    auto text = readAs<std::string>(object, address(selector, scope, ca::mainElement));
    if (!text) return std::nullopt;
    return text::validUTF8(*text);
}

std::optional<ca::Dictionary> audioObjectDictionary(AudioObjectID object, Selector selector, Scope scope) {
    auto d = readAs<ca::Dictionary>(object, address(selector, scope, ca::mainElement));
    // The dictionary type can also hold values that are not key-value objects. Those count as a
    // failed read, so a caller with a result can look up keys directly.
    if (!d || !d->is_object()) return std::nullopt;
    return d;
}

std::vector<AudioObjectID> audioObjectIDArray(AudioObjectID object, Selector selector, Scope scope) {
    const auto a = address(selector, scope, ca::mainElement);
    std::uint32_t size = 0;
    // Fewer than 4 bytes cannot hold one object ID. Failure and a truly empty list both give an
    // empty vector.
    if (ca::audioHardware().getPropertyDataSize(object, a, size) != ca::status::ok || size < 4) return {};
    auto list = readAs<ca::ObjectList>(object, a);
    if (!list) return {};
    // The list may have grown between the two calls; take no more than was sized for.
    const std::size_t capacity = size / 4;
    // With a size of 12 the capacity is 3, so a list that has grown to 5 IDs keeps its first 3. A
    // shorter list is left alone.
    if (list->size() > capacity) list->resize(capacity);
    // Null IDs are removed after the cut, so the result may be shorter than the capacity; the
    // order of the others is kept.
    std::erase(*list, ca::noObject);
    return *list;
}

std::optional<ca::StreamDescription> audioObjectStreamDescription(AudioObjectID object, Selector selector,
                                                                  Scope scope, Element element) {
    return readAs<ca::StreamDescription>(object, address(selector, scope, element));
}

std::optional<ca::ValueRange> audioObjectValueRange(AudioObjectID object, Selector selector, Scope scope) {
    return readAs<ca::ValueRange>(object, address(selector, scope, ca::mainElement));
}

std::optional<ca::ChannelPair> audioObjectChannelPair(AudioObjectID object, Selector selector, Scope scope) {
    return readAs<ca::ChannelPair>(object, address(selector, scope, ca::mainElement));
}

std::vector<std::uint32_t> streamConfigurationChannelCounts(AudioObjectID device, Scope scope) {
    const auto a = address(ca::selector::streamConfiguration, scope, ca::mainElement);
    std::uint32_t size = 0;
    // A size of 0 means there is no configuration to read, and gives the same empty result as a
    // failed call.
    if (ca::audioHardware().getPropertyDataSize(device, a, size) != ca::status::ok || size == 0) return {};
    auto config = readAs<ca::StreamConfiguration>(device, a);
    if (!config) return {};
    // One channel count per buffer, in buffer order; a caller wanting the device's total has to
    // add them up.
    return config->bufferChannels;
}

std::optional<std::uint32_t> systemObjectUInt32(Selector selector) {
    auto v = readWord(ca::systemObject, address(selector, ca::scope::global, ca::mainElement));
    // A successful read of 0 is reported as none, so a caller that gets a number may rely on it
    // being nonzero. Code that must tell 0 from a failure needs audioObjectUInt32 instead.
    if (!v || *v == 0) return std::nullopt;
    return v;
}

bool audioObjectPropertyIsSettable(AudioObjectID object, Selector selector, Scope scope, Element element) {
    const auto a = address(selector, scope, element);
    auto& hw = ca::audioHardware();
    // An absent property is answered as not settable without asking the hardware further.
    if (!hw.hasProperty(object, a)) return false;
    bool settable = false;
    // Both the call's status and its answer must agree; a failed query reads as not settable.
    return hw.isPropertySettable(object, a, settable) == ca::status::ok && settable;
}

bool audioObjectHasProperty(AudioObjectID object, Selector selector, Scope scope, Element element) {
    return ca::audioHardware().hasProperty(object, address(selector, scope, element));
}

OSStatus setAudioObjectUInt32(AudioObjectID object, Selector selector, Scope scope, std::uint32_t value,
                              Element element) {
    // The argument's C++ type picks the variant's alternative, so the value must already have the
    // property's own type: an unsigned word here, float or double in the setters below.
    return ca::audioHardware().setPropertyData(object, address(selector, scope, element), ca::PropertyValue(value));
}

OSStatus setAudioObjectFloat32(AudioObjectID object, Selector selector, Scope scope, Element element, float value) {
    return ca::audioHardware().setPropertyData(object, address(selector, scope, element), ca::PropertyValue(value));
}

// Takes no element, unlike the 32-bit setters: the write goes to the main element.
OSStatus setAudioObjectFloat64(AudioObjectID object, Selector selector, Scope scope, double value) {
    return ca::audioHardware().setPropertyData(object, address(selector, scope, ca::mainElement),
                                               ca::PropertyValue(value));
}

OSStatus setAudioObjectStreamDescription(AudioObjectID object, Selector selector, Scope scope,
                                         const ca::StreamDescription& value) {
    // Replaces the whole description in one write, so the caller has to supply all its fields, not
    // just those it wants changed.
    return ca::audioHardware().setPropertyData(object, address(selector, scope, ca::mainElement),
                                               ca::PropertyValue(value));
}

} // namespace tavrix
