#pragma once
// The settings that are a value and nothing more, each described once: its type, its name and
// its default. A plain setting is stored in mixer.json under its name (absent: the default),
// resolved into `MixerSettings`, held by the core, shown in the snapshot and mirrored by the
// UI's store, always under that one name; each of those places declares its members and copies
// them from this list, so a new plain setting is one entry here, a line in each format's key
// order (mixer.json and the snapshot keep theirs), its command case and its switch.

#include "TavrixShared/Model/SurroundAudioPolicy.hpp"

#include <optional>

// X(type, name, default, kind, command): a type is one token, no template arguments; the command
// is the UICommand case that changes the setting, which the UI's store sends for it (`setPlain`,
// `togglePlain`) and the core routes. Kind `stored`: the command does nothing but store it (a
// value is saved at once, a toggle flips it and saves after the debounce); kind `own`: the
// controller has an operation of its own for it.
#define TAVRIX_PLAIN_SETTINGS(X)                                                                                      \
    X(bool, volumeKeyInterceptEnabled, false, own, SetVolumeKeyInterceptEnabled)                                       \
    X(bool, replaceNativeVolumeHUD, false, own, SetReplaceNativeVolumeHUD)                                             \
    X(bool, showEQMenuIcon, false, stored, SetShowEQMenuIcon)                                                          \
    X(bool, softwareMasterVolumeEnabled, true, own, ToggleSoftwareMasterVolume)                                        \
    X(bool, autoExcludeDAWVoIP, false, own, ToggleAutoExcludeDAWVoIP)                                                  \
    X(bool, autoHeadphoneCrossfeed, true, own, ToggleAutoHeadphoneCrossfeed)                                           \
    X(bool, menuBarScrollEnabled, true, stored, ToggleMenuBarScroll)                                                   \
    X(bool, menuBarScrollInverted, false, stored, ToggleMenuBarScrollInverted)                                         \
    X(bool, keepBuiltInMicForBT, true, own, ToggleKeepBuiltInMicForBT)                                                 \
    X(SurroundAudioPolicy, surroundPolicy, SurroundAudioPolicy::autoBypass, own, SetSurroundPolicy)                    \
    X(bool, autoDuckingEnabled, false, own, ToggleAutoDucking)                                                         \
    X(bool, warmDuckingEnabled, true, own, ToggleWarmDucking)                                                          \
    X(bool, loudnessEnabled, false, own, ToggleLoudness)                                                               \
    X(bool, hotKeysEnabled, true, own, SetHotKeysEnabled)                                                              \
    X(bool, allowExternalURLAutomation, false, own, SetAllowExternalURLAutomation)                                     \
    X(bool, automaticUpdateChecksEnabled, false, own, SetAutomaticUpdateChecksEnabled)

/// The members of a record that holds each setting's value, at its default.
#define TAVRIX_PLAIN_SETTING_VALUE(type, name, initial, ...) type name = initial;
/// The members of a stored document, where a setting may be absent.
#define TAVRIX_PLAIN_SETTING_STORED(type, name, ...) std::optional<type> name;
/// The members of a record that has no defaults of its own (the snapshot).
#define TAVRIX_PLAIN_SETTING_ZEROED(type, name, ...) type name{};

namespace tavrix {

#define TAVRIX_PLAIN_SETTING_VISIT(type, name, ...) f(#name, to.name, from.name);
/// Calls `f(name, to.name, from.name)` for every plain setting, in the list's order: what the
/// copies between the places that hold the settings are written with.
template <class To, class From, class F> void forEachPlainSetting(To& to, From& from, F&& f) {
    TAVRIX_PLAIN_SETTINGS(TAVRIX_PLAIN_SETTING_VISIT)
}
#undef TAVRIX_PLAIN_SETTING_VISIT

/// Each plain setting of `to` takes the value of the same setting in `from`.
template <class To, class From> void copyPlainSettings(To& to, const From& from) {
    forEachPlainSetting(to, from, [](const char*, auto& t, const auto& v) { t = v; });
}

} // namespace tavrix
