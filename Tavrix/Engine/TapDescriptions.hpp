#pragma once
// The descriptions of the process taps the engine creates or rewrites (a main-pipeline slot, the
// main rest tap, a route application), the settings every one of them gets, and two classifiers
// of application keys. The builders and classifiers depend only on their arguments: any thread.

#include "Platform/CoreAudio/TapDescription.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// The engine fields the main pipeline's tap descriptions follow.
struct MainTapDescriptionInputs {
    /// The output device the main taps are bound to.
    std::string currentOutputUID;
    /// By application key: the slot was created in the stereo mixdown form, so every rewrite
    /// keeps that form.
    std::map<std::string, bool, std::less<>> mainTapUsesMixdownFallback;
    /// The rest tap was created as a global stereo tap.
    bool mainUsedGlobalFallback = false;
};

/// Sets the UUID when one is given (otherwise the description keeps the one it was created
/// with), the name, private, muted while tapped, the bundle identifiers when given and not
/// empty, and process restore.
void configureTapDescription(coreaudio::TapDescription& description, std::string_view name,
                             const std::optional<std::string>& uuid, bool processRestoreEnabled,
                             const std::optional<std::vector<std::string>>& bundleIDs);

/// A main-pipeline slot: bound to the current output's first stream, or the stereo mixdown of
/// the processes when that fallback is recorded for the key.
coreaudio::TapDescription makeAppTapDescription(const MainTapDescriptionInputs& main, std::string_view appKey,
                                                const std::vector<std::uint32_t>& processObjectIDs,
                                                const std::optional<std::string>& uuid);

/// The main pipeline's rest tap: everything on the current output's first stream but the
/// excluded objects, or a global stereo mixdown when that fallback was used.
coreaudio::TapDescription makeRestTapDescription(const MainTapDescriptionInputs& main,
                                                 const std::vector<std::uint32_t>& excludedObjectIDs,
                                                 const std::optional<std::string>& uuid);

/// A route pipeline's application: the stereo mixdown of its processes.
coreaudio::TapDescription makeRouteTapDescription(std::string_view appKey,
                                                  const std::vector<std::uint32_t>& processObjectIDs,
                                                  const std::optional<std::string>& uuid);

/// Whether the key may be handed to the system as the tap's bundle identifier: a reverse-DNS
/// key that is not on the deny list of multi-process browsers and chat applications.
bool isBundleTapEligible(std::string_view appKey);

/// Whether the key (trimmed, any case) belongs to a family of multi-process applications that
/// keep output streams open while silent: browsers, Electron-based and chat applications.
bool isMultiProcessAppFamily(std::string_view appKey);

} // namespace tavrix
