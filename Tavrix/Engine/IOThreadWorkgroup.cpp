/*
 * Reads the device's I/O thread workgroup property afresh on each call and reduces the answer to
 * yes or no; nothing is kept between calls.
 */
#include "Tavrix/Engine/IOThreadWorkgroup.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"

namespace tavrix {

namespace ca = coreaudio;

bool deviceHasIOThreadWorkgroup(ca::AudioObjectID device) {
    if (device == ca::noObject) return false;
    const ca::PropertyAddress address{ca::selector::ioThreadWorkgroup, ca::scope::global, ca::mainElement};
    auto& hw = ca::audioHardware();
    if (!hw.hasProperty(device, address)) return false;
    ca::PropertyValue value;
    if (hw.getPropertyData(device, address, value) != ca::status::ok) return false;
    const auto* workgroup = std::get_if<ca::WorkgroupRef>(&value);
    // A successful read may still carry another value type or an empty reference; both count as no
    // workgroup.
    return workgroup && *workgroup;
}

} // namespace tavrix
