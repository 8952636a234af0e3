#pragma once
// The settings that are a value and nothing more, each described once: its type, its name and
// its default. A plain setting is stored in mixer.json under its name (absent: the default),
// resolved into `MixerSettings`, held by the core, shown in the snapshot and mirrored by the
// UI's store, always under that one name; each of those places declares its members and copies
// them from this list, so a new plain setting is one entry here, a line in each format's key
// order (mixer.json and the snapshot keep theirs), its command case and, for a switch, its
// label's texts and its row in its Settings tab.

#include "TavrixShared/Model/SurroundAudioPolicy.hpp"

#include <optional>

// X(type, name, default, kind, command, switch, label): a type is one token, no template
// arguments; the command is the UICommand case that changes the setting, which the UI's store
// sends for it (`setPlain`, `togglePlain`) and the core routes. Kind `stored`: the command does
// nothing but store it (a value is saved at once, a toggle flips it and saves after the debounce);
// kind `own`: the controller has an operation of its own for it. Switch `withSwitch`: Settings
// shows it as a switch labelled with the L10nKey `label`, which a press changes through the store
// (a command that carries the value takes the reported one, a toggle flips the held value);
// `noSwitch` (label `noLabel`): any control of it is built by hand.
#define TAVRIX_PLAIN_SETTINGS(X)                                                                             \
    X(bool, volumeKeyInterceptEnabled, false, own, SetVolumeKeyInterceptEnabled, noSwitch, noLabel)          \
    X(bool, replaceNativeVolumeHUD, false, own, SetReplaceNativeVolumeHUD, noSwitch, noLabel)                \
    X(bool, showEQMenuIcon, false, stored, SetShowEQMenuIcon, withSwitch, showEQIconItem)                    \
    X(bool, softwareMasterVolumeEnabled, true, own, ToggleSoftwareMasterVolume, withSwitch,                  \
      softwareMasterVolumeItem)                                                                              \
    X(bool, autoExcludeDAWVoIP, false, own, ToggleAutoExcludeDAWVoIP, withSwitch, autoExcludeDAWVoIPItem)    \
    X(bool, autoHeadphoneCrossfeed, true, own, ToggleAutoHeadphoneCrossfeed, withSwitch,                     \
      autoHeadphoneCrossfeedItem)                                                                            \
    X(bool, menuBarScrollEnabled, true, stored, ToggleMenuBarScroll, withSwitch, menuBarScrollItem)          \
    X(bool, menuBarScrollInverted, false, stored, ToggleMenuBarScrollInverted, withSwitch,                   \
      menuBarScrollInvertItem)                                                                               \
    X(bool, keepBuiltInMicForBT, true, own, ToggleKeepBuiltInMicForBT, withSwitch, btMacMenuItem)            \
    X(SurroundAudioPolicy, surroundPolicy, SurroundAudioPolicy::autoBypass, own, SetSurroundPolicy,          \
      noSwitch, noLabel)                                                                                     \
    X(bool, autoDuckingEnabled, false, own, ToggleAutoDucking, withSwitch, autoDuckingItem)                  \
    X(bool, warmDuckingEnabled, true, own, ToggleWarmDucking, withSwitch, warmDuckingMenuItem)               \
    X(bool, loudnessEnabled, false, own, ToggleLoudness, noSwitch, noLabel)                                  \
    X(bool, hotKeysEnabled, true, own, SetHotKeysEnabled, noSwitch, noLabel)                                 \
    X(bool, allowExternalURLAutomation, false, own, SetAllowExternalURLAutomation, noSwitch, noLabel)        \
    X(bool, automaticUpdateChecksEnabled, false, own, SetAutomaticUpdateChecksEnabled, noSwitch, noLabel)

/// `TAVRIX_IF_SWITCH_##switch(tokens)`: the tokens for a setting that has a switch, else nothing.
#define TAVRIX_IF_SWITCH_withSwitch(...) __VA_ARGS__
#define TAVRIX_IF_SWITCH_noSwitch(...)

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
