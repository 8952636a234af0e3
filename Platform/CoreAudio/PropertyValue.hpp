#pragma once
// The typed value of a property. Each selector has one value type; `dataSizeOf` is the size the
// data-size call reports for it (references to strings, dictionaries and descriptions count 8).

#include "Platform/CoreAudio/DictionaryDeclarations.hpp"
#include "Platform/CoreAudio/StreamFormat.hpp"
#include "Platform/CoreAudio/TapDescription.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix::coreaudio {

/// A device's I/O-thread workgroup. An I/O thread may join it for the duration of its work.
class IOWorkgroup {
public:
    virtual ~IOWorkgroup() = default;
    /// Called on the I/O thread; false when the thread cannot join.
    virtual bool join() noexcept = 0;
    virtual void leave() noexcept = 0;
};
using WorkgroupRef = std::shared_ptr<IOWorkgroup>;

using ObjectList = std::vector<AudioObjectID>;

using PropertyValue = std::variant<std::monostate, std::uint32_t, std::int32_t, float, double, std::string,
                                   ObjectList, StreamDescription, StreamConfiguration, ValueRange, ChannelPair,
                                   Dictionary, TapDescription, WorkgroupRef>;

std::uint32_t dataSizeOf(const PropertyValue& v);

/// The pid a pid-to-process question carries, as an Int32 or a UInt32; none for any other qualifier.
std::optional<std::int32_t> pidQualifier(const PropertyValue* q);

} // namespace tavrix::coreaudio
