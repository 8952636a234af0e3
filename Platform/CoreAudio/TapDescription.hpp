#pragma once
// The description a process tap is created from, and rewritten with in place.

#include "Platform/CoreAudio/AudioTypes.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix::coreaudio {

enum class TapForm {
    /// The given processes as they play on one stream of one device.
    processesOnDeviceStream,
    /// The given processes wherever they play, mixed down to stereo.
    stereoMixdownOfProcesses,
    /// Every process on one stream of one device except the given ones.
    excludingProcessesOnDeviceStream,
    /// Every process anywhere except the given ones.
    globalExcludingProcesses,
};

/// What tapping does to the tapped processes' own output.
enum class TapMuteBehavior : std::uint32_t {
    unmuted = 0,
    muted = 1,
    /// Muted while an I/O procedure reads the tap.
    mutedWhenTapped = 2,
};

struct TapDescription {
    TapForm form = TapForm::stereoMixdownOfProcesses;
    std::vector<AudioObjectID> processes;
    std::string deviceUID;
    std::uint32_t stream = 0;
    std::string name;
    /// Upper-case hyphenated; every factory assigns a fresh one, which becomes the tap's UID.
    std::string uuid;
    bool isPrivate = false;
    TapMuteBehavior muteBehavior = TapMuteBehavior::unmuted;
    bool mixdown = false;
    std::vector<std::string> bundleIDs;
    bool processRestoreEnabled = false;

    static TapDescription processesOnDevice(std::vector<AudioObjectID> processes, std::string deviceUID,
                                            std::uint32_t stream);
    static TapDescription stereoMixdown(std::vector<AudioObjectID> processes);
    static TapDescription excludingOnDevice(std::vector<AudioObjectID> excluded, std::string deviceUID,
                                            std::uint32_t stream);
    /// Mixed down to stereo, as every global tap is.
    static TapDescription stereoGlobalExcluding(std::vector<AudioObjectID> excluded);

    bool isExclusive() const {
        return form == TapForm::excludingProcessesOnDeviceStream || form == TapForm::globalExcludingProcesses;
    }
    bool isDeviceBound() const {
        return form == TapForm::processesOnDeviceStream || form == TapForm::excludingProcessesOnDeviceStream;
    }
    bool operator==(const TapDescription&) const = default;
};

/// A new random version-4 identifier, upper-case with hyphens.
std::string newUUIDString();
/// True for 36 characters of hexadecimal groups 8-4-4-4-12, either case.
bool isUUIDString(const std::string& text);

} // namespace tavrix::coreaudio
