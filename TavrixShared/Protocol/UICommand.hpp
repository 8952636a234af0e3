/*
 * Declares one record type per user action and the variant that holds whichever one is being sent.
 * Each record pairs a static case key with a field list, and the codec at the end reads and writes
 * the variant through those two. A sender builds a record, the converting constructor puts it in
 * `value`, and encode writes its key and fields; decode finds the key, picks the alternative at
 * the same position and fills its fields. A new action needs both a record and an entry in `Case`.
 * The records hold data only and share no state.
 */
#pragma once
// Every action the UI program asks of the core, one value per user action. Sent as one key,
// the case name, holding an object: {} without payload, {"_0":…} for an unlabelled value, the
// labels otherwise: {"setEnabled":{"_0":true}}, {"undo":{}}, {"addBand":{"freq":1000,"gain":-3.5}}.
// A command gets no reply of its own: the core's next snapshot acknowledges it.

#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"
#include "TavrixShared/Model/HotKeyBinding.hpp"
#include "TavrixShared/Presets/UndoCommitMode.hpp"
#include "TavrixShared/Protocol/WireCases.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace tavrix {

// Wrapping the variant in a class of its own gives json::Codec a short type to specialise on and
// lets the costly special members be defined once in the .cpp.
struct UICommand {
    // Each case is a struct of its own, not an alias of a template: a hundred alternatives
    // named by their full template arguments give every symbol of the variant an enormous name.
    template <wire::CaseName Name> using Bare = wire::NoPayload<Name>;
    // An action derived from this takes its key, the payload member `value`, the field list and
    // the comparison from the base. It stays an aggregate, so SetEnabled{true} sets `value`
    // through the base.
    template <wire::CaseName Name, class T> using Of = wire::Unlabelled<Name, T>;

    /// The mixer row an application command acts on.
    template <wire::CaseName Name> struct AppRow {
        // The view points into the template argument object, which has static storage, so it never
        // dangles. It leaves out the closing zero: "toggleAppMute" arrives as 14 chars and is
        // viewed as 13.
        static constexpr std::string_view name = Name.view();
        // Both members are strings, so braces filled by position, {appKey, displayName}, still
        // compile when the two are swapped. Keep the declaration order, or existing initialisers
        // change meaning silently.
        std::string appKey;
        std::string displayName;
        // Self is deduced as const when a record is written and as non-const when it is read, so
        // this one list serves both directions. A member left out here is neither sent nor
        // received, though the comparison still sees it.
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("appKey", s.appKey);
            f("displayName", s.displayName);
        }
        // The actions derived from this add no members, so comparing two of them through this base
        // operator compares everything they hold.
        bool operator==(const AppRow&) const = default;
    };
    // For actions that need only the application's key. The payload is still labelled:
    // {"toggleAppSolo":{"appKey":"…"}}, not "_0".
    template <wire::CaseName Name> struct AppKey {
        static constexpr std::string_view name = Name.view();
        std::string appKey;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("appKey", s.appKey); }
        bool operator==(const AppKey&) const = default;
    };

    // Equalizer, bands, presets, A/B, Quick EQ and undo.
    struct SetEnabled : Of<"setEnabled", bool> {};
    // A case apart from SetMomentaryBypass although both carry one bool: the key alone tells the
    // receiver which of the two is meant.
    struct SetBypass : Of<"setBypass", bool> {};
    /// True while the user holds the compare control.
    struct SetMomentaryBypass : Of<"setMomentaryBypass", bool> {};
    // The payload is the band's UUID, not its position, so it does not depend on the order of the
    // bands.
    struct ToggleBandSolo : Of<"toggleBandSolo", UUID> {};
    struct SwitchABSlot : Of<"switchABSlot", ABSlot> {};
    // Has no payload, so the message does not say which way to copy; the receiver must work that
    // out from its own state.
    struct CopySlotAToBOrBack : Bare<"copySlotAToBOrBack"> {};
    // A toggle carries no target state, so sending it twice is not the same as sending it once.
    // The cases that carry a bool name the wanted state instead.
    struct ToggleSpectrum : Bare<"toggleSpectrum"> {};
    struct ToggleAutoDeviceProfiles : Bare<"toggleAutoDeviceProfiles"> {};
    struct SetEQWindowPinned : Of<"setEQWindowPinned", bool> {};
    struct ApplyAutoPreamp : Bare<"applyAutoPreamp"> {};
    struct SetCrossfeed : Of<"setCrossfeed", CrossfeedMode> {};
    struct SetLimiterEnabled : Of<"setLimiterEnabled", bool> {};
    struct SetBassMagic {
        static constexpr std::string_view name = "setBassMagic";
        double amount = 0;
        // Optional, so "no cutoff given" stays distinct from a cutoff of 0.
        std::optional<double> cutoffHz;
        UndoCommitMode undo;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("amount", s.amount);
            f("cutoffHz", s.cutoffHz);
            // This "undo" is a field inside the payload and does not clash with the case key of
            // `Undo`, because a case is looked up only among the keys of the outermost object.
            f("undo", s.undo);
        }
        bool operator==(const SetBassMagic&) const = default;
    };
    struct SetBandDynamic {
        static constexpr std::string_view name = "setBandDynamic";
        UUID bandID;
        // Range and threshold are optionals of the same type next to each other, so positional
        // braces accept them in the wrong order. An empty one is distinct from 0 dB.
        std::optional<double> rangeDB;
        std::optional<double> thresholdDB;
        UndoCommitMode undo;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("bandID", s.bandID);
            f("rangeDB", s.rangeDB);
            f("thresholdDB", s.thresholdDB);
            f("undo", s.undo);
        }
        bool operator==(const SetBandDynamic&) const = default;
    };
    struct ResetActivePreset : Bare<"resetActivePreset"> {};
    /// The whole live preset as the editor holds it.
    struct ApplyPreset {
        static constexpr std::string_view name = "applyPreset";
        EQPreset preset;
        // The selection travels beside the preset rather than in it; empty means that no band is
        // named.
        std::optional<UUID> selectedBandID;
        UndoCommitMode undo;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("preset", s.preset);
            f("selectedBandID", s.selectedBandID);
            f("undo", s.undo);
        }
        bool operator==(const ApplyPreset&) const = default;
    };
    struct AddBand {
        static constexpr std::string_view name = "addBand";
        // Both numbers are doubles, so their order matters in braces: AddBand{1000, -3.5} is sent
        // as {"addBand":{"freq":1000,"gain":-3.5}}.
        double freq = 0;
        double gain = 0;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("freq", s.freq);
            f("gain", s.gain);
        }
        bool operator==(const AddBand&) const = default;
    };
    struct RemoveBand : Of<"removeBand", UUID> {};
    struct SelectPreset {
        static constexpr std::string_view name = "selectPreset";
        std::string id;
        // False by default, so a sender that wants the choice tied to a device must ask for it.
        bool recordDeviceMapping = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("id", s.id);
            f("recordDeviceMapping", s.recordDeviceMapping);
        }
        bool operator==(const SelectPreset&) const = default;
    };
    // The member is called `presetName` because `name` is already the static case key. On the wire
    // the label is still "name": {"saveCurrentAsNewPreset":{"name":"Warm"}}.
    struct SaveCurrentAsNewPreset {
        static constexpr std::string_view name = "saveCurrentAsNewPreset";
        std::string presetName;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("name", s.presetName); }
        bool operator==(const SaveCurrentAsNewPreset&) const = default;
    };
    struct DeleteActiveCustomPreset : Bare<"deleteActiveCustomPreset"> {};
    struct UndoLastPresetDeletion : Bare<"undoLastPresetDeletion"> {};
    struct DismissDeletedPresetBanner : Bare<"dismissDeletedPresetBanner"> {};
    // Carries the full preset along with its id, so the receiver need not look the curve up by id.
    struct ApplyReferenceProfile {
        static constexpr std::string_view name = "applyReferenceProfile";
        /// With or without the prefix "ref_".
        std::string id;
        std::string profileName;
        EQPreset preset;
        bool bindToCurrentDevice = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("id", s.id);
            // The wire label differs from the member's name, since `name` is the case key.
            // Renaming the member is free, but changing this string changes the format for both
            // programs.
            f("name", s.profileName);
            f("preset", s.preset);
            f("bindToCurrentDevice", s.bindToCurrentDevice);
        }
        bool operator==(const ApplyReferenceProfile&) const = default;
    };
    // Unlike ApplyReferenceProfile this one has no id, only a name and the preset's contents.
    struct ImportConfirmedPreset {
        static constexpr std::string_view name = "importConfirmedPreset";
        std::string presetName;
        EQPreset preset;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("name", s.presetName);
            f("preset", s.preset);
        }
        bool operator==(const ImportConfirmedPreset&) const = default;
    };
    // Neither this nor the commit carries an id, so only the order in which messages are sent ties
    // a commit to its begin.
    struct BeginUndoTransaction : Bare<"beginUndoTransaction"> {};
    struct CommitUndoTransaction : Bare<"commitUndoTransaction"> {};
    // Being a payload-free case, it is written {"undo":{}}. The empty object is required, as a
    // case's value must be an object.
    struct Undo : Bare<"undo"> {};
    struct Redo : Bare<"redo"> {};
    struct SetQuickEQGain {
        static constexpr std::string_view name = "setQuickEQGain";
        // The initialiser matters: without it a default-initialised record would hold an
        // indeterminate enumerator.
        QuickEQZone zone = QuickEQZone::bass;
        double db = 0;
        /// Without a key the change records no undo entry.
        std::optional<std::string> coalescedKey;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("zone", s.zone);
            // In the list order, zone and level come before the key, matching the declaration as
            // every list in this header does.
            f("db", s.db);
            f("coalescedKey", s.coalescedKey);
        }
        bool operator==(const SetQuickEQGain&) const = default;
    };
    // Names one zone, while ResetAllQuickEQ has no payload and covers them all.
    struct ResetQuickEQGain {
        static constexpr std::string_view name = "resetQuickEQGain";
        QuickEQZone zone = QuickEQZone::bass;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("zone", s.zone); }
        bool operator==(const ResetQuickEQGain&) const = default;
    };
    struct ResetAllQuickEQ : Bare<"resetAllQuickEQ"> {};

    // Mixer, applications, devices and microphone.
    struct SetMixerEnabled : Of<"setMixerEnabled", bool> {};
    struct SetLiveAllAppMeters : Of<"setLiveAllAppMeters", bool> {};
    // A float, where the per-application volume is a double. A value such as 0.1 is therefore
    // rounded to float precision before it is encoded.
    struct SetMasterVolume : Of<"setMasterVolume", float> {};
    struct ToggleMasterMute : Bare<"toggleMasterMute"> {};
    /// An audio object id of `outputDevices`.
    struct SelectOutputDevice : Of<"selectOutputDevice", uint32_t> {};
    // Takes the same uint32_t as SelectOutputDevice, so the compiler cannot tell an input id from
    // an output id; only the case type keeps them apart.
    struct SelectInputDevice : Of<"selectInputDevice", uint32_t> {};
    struct ToggleKeepBuiltInMicForBT : Bare<"toggleKeepBuiltInMicForBT"> {};
    struct ToggleMicLock : Bare<"toggleMicLock"> {};
    struct ToggleSoftwareMasterVolume : Bare<"toggleSoftwareMasterVolume"> {};
    struct ToggleAutoExcludeDAWVoIP : Bare<"toggleAutoExcludeDAWVoIP"> {};
    struct ToggleAutoHeadphoneCrossfeed : Bare<"toggleAutoHeadphoneCrossfeed"> {};
    struct ToggleMenuBarScroll : Bare<"toggleMenuBarScroll"> {};
    struct ToggleMenuBarScrollInverted : Bare<"toggleMenuBarScrollInverted"> {};
    struct ToggleAutoDucking : Bare<"toggleAutoDucking"> {};
    struct ToggleLoudness : Bare<"toggleLoudness"> {};
    // Spelled out instead of derived from AppRow because it adds a third field. A default-made
    // record asks for unity gain, not silence.
    struct SetAppVolume {
        static constexpr std::string_view name = "setAppVolume";
        std::string appKey;
        std::string displayName;
        /// 0…2, 1 is unity.
        double volume = 1;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("appKey", s.appKey);
            f("displayName", s.displayName);
            f("volume", s.volume);
        }
        bool operator==(const SetAppVolume&) const = default;
    };
    struct ToggleAppMute : AppRow<"toggleAppMute"> {};
    // The device is named by a string UID here, not by the numeric id that SelectOutputDevice
    // takes. Core Audio object ids may change when a device returns, while its UID is meant to
    // persist, so the two are not interchangeable.
    struct SetAppOutputRoute {
        static constexpr std::string_view name = "setAppOutputRoute";
        std::string appKey;
        std::string displayName;
        /// None plays to the system's default output.
        std::optional<std::string> deviceUID;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("appKey", s.appKey);
            f("displayName", s.displayName);
            f("deviceUID", s.deviceUID);
        }
        bool operator==(const SetAppOutputRoute&) const = default;
    };
    // Sends the whole trim at once, so a sender that changes one part must fill in the other parts
    // too.
    struct SetAppToneTrim {
        static constexpr std::string_view name = "setAppToneTrim";
        std::string appKey;
        std::string displayName;
        AppToneTrim trim;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("appKey", s.appKey);
            f("displayName", s.displayName);
            f("trim", s.trim);
        }
        bool operator==(const SetAppToneTrim&) const = default;
    };
    // Needs no trim value, so the plain row record is enough:
    // {"resetAppToneTrim":{"appKey":"…","displayName":"…"}}.
    struct ResetAppToneTrim : AppRow<"resetAppToneTrim"> {};
    struct ToggleAppExcluded : AppRow<"toggleAppExcluded"> {};
    struct ToggleAppPinned : AppRow<"toggleAppPinned"> {};
    struct ToggleAppSolo : AppKey<"toggleAppSolo"> {};
    // Clears without naming an application, so the sender does not need to know which ones are
    // soloed.
    struct ClearAppSolo : Bare<"clearAppSolo"> {};
    struct ToggleAppFocus : AppKey<"toggleAppFocus"> {};
    struct ClearAppFocus : Bare<"clearAppFocus"> {};
    struct ToggleWarmDucking : Bare<"toggleWarmDucking"> {};
    // The payload is a bare double, and neither this type nor its field list enforces a range.
    struct SetDuckingDepthDB : Of<"setDuckingDepthDB", double> {};
    struct SetSurroundPolicy : Of<"setSurroundPolicy", SurroundAudioPolicy> {};
    struct ResetAllMixerRules : Bare<"resetAllMixerRules"> {};
    struct SetAutoAppScenesEnabled : Of<"setAutoAppScenesEnabled", bool> {};
    // One case both sets and removes a rule: a filled `presetID` sets it, an empty one removes it.
    // An empty string is still a filled optional, not a removal.
    struct SetAppSceneRule {
        static constexpr std::string_view name = "setAppSceneRule";
        std::string appKey;
        /// None removes the application's scene.
        std::optional<std::string> presetID;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("appKey", s.appKey);
            f("presetID", s.presetID);
        }
        bool operator==(const SetAppSceneRule&) const = default;
    };
    /// Application key to preset id, one entry per suggested scene.
    struct ApplyRecommendedAppScenes : Of<"applyRecommendedAppScenes", std::map<std::string, std::string>> {};
    struct ClearAllAppSceneRules : Bare<"clearAllAppSceneRules"> {};

    // Settings, permissions, maintenance and program.
    struct SetLanguage : Of<"setLanguage", AppLanguage> {};
    // States the wanted layout, while TogglePopoverMode leaves the new layout to the receiver's
    // current one.
    struct SetPopoverMode : Of<"setPopoverMode", PopoverLayoutMode> {};
    struct TogglePopoverMode : Bare<"togglePopoverMode"> {};
    struct SetThemeMode : Of<"setThemeMode", AppThemeMode> {};
    struct ToggleQuickEQExpanded : Bare<"toggleQuickEQExpanded"> {};
    struct SetShowEQMenuIcon : Of<"setShowEQMenuIcon", bool> {};
    struct SetLaunchAtLogin : Of<"setLaunchAtLogin", bool> {};
    struct OpenLoginItemsSettings : Bare<"openLoginItemsSettings"> {};
    struct RefreshLoginItemStatus : Bare<"refreshLoginItemStatus"> {};
    // Suspension and enabling are separate cases, so a sender can suspend and resume hot keys
    // without stating the enabled setting.
    struct SetHotKeysSuspended : Of<"setHotKeysSuspended", bool> {};
    struct SetHotKeysEnabled : Of<"setHotKeysEnabled", bool> {};
    struct UpdateHotKeyBinding {
        static constexpr std::string_view name = "updateHotKeyBinding";
        HotKeyBinding binding;
        // Says which action the binding is for. A record made without setting it points at
        // toggleMixer, so senders should fill it in.
        HotKeyAction action = HotKeyAction::toggleMixer;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("binding", s.binding);
            f("action", s.action);
        }
        bool operator==(const UpdateHotKeyBinding&) const = default;
    };
    struct ResetHotKeyBindings : Bare<"resetHotKeyBindings"> {};
    struct SetAllowExternalURLAutomation : Of<"setAllowExternalURLAutomation", bool> {};
    struct SetVolumeKeyInterceptEnabled : Of<"setVolumeKeyInterceptEnabled", bool> {};
    struct SetReplaceNativeVolumeHUD : Of<"setReplaceNativeVolumeHUD", bool> {};
    struct RequestVolumeKeyAccessibilityPermission : Bare<"requestVolumeKeyAccessibilityPermission"> {};
    struct RefreshAccessibilityTrust : Bare<"refreshAccessibilityTrust"> {};
    struct OpenSystemAudioRecordingSettings : Bare<"openSystemAudioRecordingSettings"> {};
    struct NotifyReturnedFromPrivacySettings : Bare<"notifyReturnedFromPrivacySettings"> {};
    // A single bool that keeps its label on the wire,
    // {"probeSystemAudioPermission":{"openSettingsIfDenied":true}}, which is why this is a full
    // record: `Of` would write "_0" instead.
    struct ProbeSystemAudioPermission {
        static constexpr std::string_view name = "probeSystemAudioPermission";
        bool openSettingsIfDenied = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("openSettingsIfDenied", s.openSettingsIfDenied);
        }
        bool operator==(const ProbeSystemAudioPermission&) const = default;
    };
    struct PlayPermissionVerificationChime : Bare<"playPermissionVerificationChime"> {};
    struct DismissSilentTapWarning : Bare<"dismissSilentTapWarning"> {};
    // Labelled for the same reason as the probe above; replacing it with `Of` would change the
    // wire format.
    struct CompleteOnboarding {
        static constexpr std::string_view name = "completeOnboarding";
        bool openMixer = false;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("openMixer", s.openMixer); }
        bool operator==(const CompleteOnboarding&) const = default;
    };
    // The request has no payload, so it names neither a destination nor the contents to export.
    struct RequestBackupExport : Bare<"requestBackupExport"> {};
    /// A bundle the UI has already read and checked.
    struct ImportBackupBundle : Of<"importBackupBundle", TavrixBackupBundle> {};
    struct ResetAllSettingsToDefaults : Bare<"resetAllSettingsToDefaults"> {};
    // The flag starts false, so nothing is revealed unless the sender asks for it.
    struct PrepareForCleanUninstall {
        static constexpr std::string_view name = "prepareForCleanUninstall";
        bool revealInFinder = false;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("revealInFinder", s.revealInFinder); }
        bool operator==(const PrepareForCleanUninstall&) const = default;
    };
    struct SetAutomaticUpdateChecksEnabled : Of<"setAutomaticUpdateChecksEnabled", bool> {};
    struct CheckForUpdatesManual : Bare<"checkForUpdatesManual"> {};
    struct QuitApplication : Bare<"quitApplication"> {};

    using Case = std::variant<
        SetEnabled, SetBypass, SetMomentaryBypass, ToggleBandSolo, SwitchABSlot, CopySlotAToBOrBack, ToggleSpectrum,
        ToggleAutoDeviceProfiles, SetEQWindowPinned, ApplyAutoPreamp, SetCrossfeed, SetLimiterEnabled, SetBassMagic,
        SetBandDynamic, ResetActivePreset, ApplyPreset, AddBand, RemoveBand, SelectPreset, SaveCurrentAsNewPreset,
        DeleteActiveCustomPreset, UndoLastPresetDeletion, DismissDeletedPresetBanner, ApplyReferenceProfile,
        ImportConfirmedPreset, BeginUndoTransaction, CommitUndoTransaction, Undo, Redo, SetQuickEQGain,
        ResetQuickEQGain, ResetAllQuickEQ, SetMixerEnabled, SetLiveAllAppMeters, SetMasterVolume, ToggleMasterMute,
        SelectOutputDevice, SelectInputDevice, ToggleKeepBuiltInMicForBT, ToggleMicLock, ToggleSoftwareMasterVolume,
        ToggleAutoExcludeDAWVoIP, ToggleAutoHeadphoneCrossfeed, ToggleMenuBarScroll, ToggleMenuBarScrollInverted,
        ToggleAutoDucking, ToggleLoudness, SetAppVolume, ToggleAppMute, SetAppOutputRoute, SetAppToneTrim,
        ResetAppToneTrim, ToggleAppExcluded, ToggleAppPinned, ToggleAppSolo, ClearAppSolo, ToggleAppFocus,
        ClearAppFocus, ToggleWarmDucking, SetDuckingDepthDB, SetSurroundPolicy, ResetAllMixerRules,
        SetAutoAppScenesEnabled, SetAppSceneRule, ApplyRecommendedAppScenes, ClearAllAppSceneRules, SetLanguage,
        SetPopoverMode, TogglePopoverMode, SetThemeMode, ToggleQuickEQExpanded, SetShowEQMenuIcon, SetLaunchAtLogin,
        OpenLoginItemsSettings, RefreshLoginItemStatus, SetHotKeysSuspended, SetHotKeysEnabled, UpdateHotKeyBinding,
        ResetHotKeyBindings, SetAllowExternalURLAutomation, SetVolumeKeyInterceptEnabled, SetReplaceNativeVolumeHUD,
        RequestVolumeKeyAccessibilityPermission, RefreshAccessibilityTrust, OpenSystemAudioRecordingSettings,
        NotifyReturnedFromPrivacySettings, ProbeSystemAudioPermission, PlayPermissionVerificationChime,
        DismissSilentTapWarning, CompleteOnboarding, RequestBackupExport, ImportBackupBundle,
        ResetAllSettingsToDefaults, PrepareForCleanUninstall, SetAutomaticUpdateChecksEnabled, CheckForUpdatesManual,
        QuitApplication>;
    // Holds exactly one action. The order of the alternatives is not part of the wire format,
    // because cases travel by name, but the first one decides what a default-made command is. Case
    // keys must be unique: decode takes the first match, so a second case with the same key could
    // never be read back.
    Case value;

    // Yields the first alternative with its payload zeroed, that is SetEnabled with false, which
    // is a real command and not an empty marker. Assign a case before sending.
    UICommand() = default;
    /// From one of the cases, built in place (see `wire::CaseCoding`).
    template <class C, class = std::enable_if_t<wire::isCaseOf<std::decay_t<C>, Case>>>
    UICommand(C&& c) : value(std::in_place_type<std::decay_t<C>>, std::forward<C>(c)) {}
    // For a variant that is already built, as decode returns. The converting constructor above
    // accepts exact case types only, so it takes neither a whole variant nor another UICommand,
    // and copies still reach the copy constructor.
    explicit UICommand(Case c);

    // C must be one of the listed alternatives itself. Asking for its base, such as Bare<"undo">,
    // does not compile.
    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    std::string_view caseName() const;

    // Out of line: the copies and the comparison of this many alternatives cost every includer
    // tens of seconds of compilation when inline.
    UICommand(const UICommand&);
    // Because it is noexcept, std::vector moves commands when it grows instead of copying them.
    // Should a member's move throw all the same, the program terminates.
    UICommand(UICommand&&) noexcept;
    UICommand& operator=(const UICommand&);
    UICommand& operator=(UICommand&&) noexcept;
    // Declaring a destructor suppresses the implicit moves, so the move members above must stay
    // declared, or moving a command would quietly copy it.
    ~UICommand();
    // Two commands are equal when they hold the same case with equal fields. A NaN in a
    // floating-point field makes a command unequal even to its own copy.
    bool operator==(const UICommand&) const;
};

// Must be visible wherever a record with a UICommand member is coded, as the `command` field of
// UIToCoreMessage is. The bodies stay in the .cpp, so includers do not need WireCoding.hpp.
template <> struct json::Codec<UICommand> {
    // For {"addBand":{"freq":1000,"gain":-3.5}} the key is found at index 16 of the name table,
    // and the decoder at index 16 builds an AddBand from the inner object.
    static UICommand decode(const Value& v, const Path& p);
    static Value encode(const UICommand& c, const Path& p);
};

} // namespace tavrix
