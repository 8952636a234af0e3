/*
 * Pins down how UI commands are written to and read from JSON. One sample of every command goes
 * through a full round trip, with the samples drawn from a hand-written list and from the
 * plain-settings macro, and the test counts them against the command variant so that none can be
 * left out. Tables of literal texts then fix the exact written form, the looser input that still
 * reads, and the input that is refused. The last tests cover numbers JSON can't hold and the
 * equality that the other tests rely on.
 */
#include "ProtocolSamples.hpp"

#include "TavrixShared/Model/PlainSettings.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <type_traits>
#include <variant>

using namespace tavrix;
using C = UICommand;
using Scenes = std::map<std::string, std::string>;

namespace {

// The same id appears in the literal texts below, in upper case where it is written and in lower
// case where it is read.
const UUID kBand = UUID::fromLiteral(samples::kBandUUID);

/// One command of every case, with payloads away from their defaults.
std::vector<UICommand> everyCommand() {
    // A command that isn't produced from the plain settings needs a line here, or the count at the
    // end of the round-trip test fails. Payloads differ from defaults so that a field lost on the
    // way shows up as a difference. 4294967295 is the largest id that 32 bits can hold.
    return {
        C::SetEnabled{true},
        C::SetBypass{true},
        C::SetMomentaryBypass{true},
        C::ToggleBandSolo{kBand},
        C::SwitchABSlot{ABSlot::b},
        C::CopySlotAToBOrBack{},
        C::ToggleSpectrum{},
        C::ToggleAutoDeviceProfiles{},
        C::SetEQWindowPinned{true},
        C::ApplyAutoPreamp{},
        C::SetCrossfeed{CrossfeedMode::studio},
        C::SetLimiterEnabled{true},
        C::SetBassMagic{0.6, 96.0, UndoCommitMode::Discrete{}},
        C::SetBandDynamic{kBand, -6.0, -30.0, UndoCommitMode::Coalesced{"dyn"}},
        C::ResetActivePreset{},
        C::ApplyPreset{samples::preset(3), kBand, UndoCommitMode::Coalesced{"drag"}},
        C::AddBand{1000, -3.5},
        C::RemoveBand{kBand},
        C::SelectPreset{"builtin_flat", true},
        C::SaveCurrentAsNewPreset{"Evening"},
        C::DeleteActiveCustomPreset{},
        C::UndoLastPresetDeletion{},
        C::DismissDeletedPresetBanner{},
        C::ApplyReferenceProfile{"ref_hd600", "HD 600", samples::preset(2), true},
        C::ImportConfirmedPreset{"Imported", samples::preset(1)},
        C::BeginUndoTransaction{},
        C::CommitUndoTransaction{},
        C::Undo{},
        C::Redo{},
        C::SetQuickEQGain{QuickEQZone::treble, -1.5, std::string("qeq.treble")},
        C::ResetQuickEQGain{QuickEQZone::mid},
        C::ResetAllQuickEQ{},
        C::SetMixerEnabled{true},
        C::SetLiveAllAppMeters{true},
        C::SetMasterVolume{0.3f},
        C::ToggleMasterMute{},
        C::SelectOutputDevice{73},
        C::SelectInputDevice{4294967295u},
        C::ToggleKeepBuiltInMicForBT{},
        C::ToggleMicLock{},
        C::ToggleSoftwareMasterVolume{},
        C::ToggleAutoExcludeDAWVoIP{},
        C::ToggleAutoHeadphoneCrossfeed{},
        C::ToggleMenuBarScroll{},
        C::ToggleMenuBarScrollInverted{},
        C::ToggleAutoDucking{},
        C::ToggleLoudness{},
        C::SetAppVolume{"com.example.player", "Player", 1.25},
        C::ToggleAppMute{"com.example.player", "Player"},
        C::SetAppOutputRoute{"com.example.player", "Player", std::string("AA-BB")},
        C::SetAppToneTrim{"com.example.player", "Player", AppToneTrim{-4, 4.5, 2}},
        C::ResetAppToneTrim{"com.example.player", "Player"},
        C::ToggleAppExcluded{"com.example.daw", "DAW"},
        C::ToggleAppPinned{"com.example.player", "Player"},
        C::ToggleAppSolo{"com.example.player"},
        C::ClearAppSolo{},
        C::ToggleAppFocus{"__system__"},
        C::ClearAppFocus{},
        C::ToggleWarmDucking{},
        C::SetDuckingDepthDB{12.04},
        C::SetSurroundPolicy{SurroundAudioPolicy::stereoEQPassThrough},
        C::ResetAllMixerRules{},
        C::SetAutoAppScenesEnabled{true},
        C::SetAppSceneRule{"com.example.player", std::string("builtin_cinema")},
        C::ApplyRecommendedAppScenes{{Scenes{{"com.example.player", "builtin_cinema"}, {"com.example.call", "builtin_flat"}}}},
        C::ClearAllAppSceneRules{},
        C::SetLanguage{AppLanguage::ptBR},
        C::SetPopoverMode{PopoverLayoutMode::compact},
        C::TogglePopoverMode{},
        C::SetThemeMode{AppThemeMode::dark},
        C::ToggleQuickEQExpanded{},
        C::SetShowEQMenuIcon{true},
        C::SetLaunchAtLogin{true},
        C::OpenLoginItemsSettings{},
        C::RefreshLoginItemStatus{},
        C::SetHotKeysSuspended{true},
        C::SetHotKeysEnabled{true},
        C::UpdateHotKeyBinding{HotKeyBinding{46, 6144, false}, HotKeyAction::toggleFocusBubble},
        C::ResetHotKeyBindings{},
        C::SetAllowExternalURLAutomation{true},
        C::SetVolumeKeyInterceptEnabled{true},
        C::SetReplaceNativeVolumeHUD{true},
        C::RequestVolumeKeyAccessibilityPermission{},
        C::RefreshAccessibilityTrust{},
        C::OpenSystemAudioRecordingSettings{},
        C::NotifyReturnedFromPrivacySettings{},
        C::ProbeSystemAudioPermission{true},
        C::PlayPermissionVerificationChime{},
        C::DismissSilentTapWarning{},
        C::CompleteOnboarding{true},
        C::RequestBackupExport{},
        C::ImportBackupBundle{samples::backupBundle()},
        C::ResetAllSettingsToDefaults{},
        C::PrepareForCleanUninstall{true},
        C::SetAutomaticUpdateChecksEnabled{true},
        C::CheckForUpdatesManual{},
        C::QuitApplication{},
    };
}

// T is given explicitly by the macro, so the initial value is converted to the setting's declared
// type before the check for bool.
template <class Command, class T> UICommand plainSettingSample(const T& initial) {
    Command command;
    // Some commands may have no value member. Inside a template this test is then simply false,
    // and the command is returned as constructed.
    if constexpr (requires { command.value; }) {
        if constexpr (std::is_same_v<T, bool>)
            command.value = !initial;
        else
            command.value = initial;
    }
    return command;
}

/// The command of each plain setting, as its description names it, so that a new setting's
/// command has a sample without a line here: a bool carries the opposite of its default, any
/// other value its default.
std::vector<UICommand> everyPlainSettingCommand() {
// The settings list calls this macro once for each setting, and each call yields one sample with a
// trailing comma, so the expansion forms the elements of the braced list below. The Command
// argument replaces the name after C::, and the trailing dots swallow the parts of a description
// not needed here.
#define TAVRIX_PLAIN_SETTING_SAMPLE(type, name, initial, kind, Command, ...)                                 \
    plainSettingSample<C::Command, type>(initial),
    return {TAVRIX_PLAIN_SETTINGS(TAVRIX_PLAIN_SETTING_SAMPLE)};
#undef TAVRIX_PLAIN_SETTING_SAMPLE
}

TEST(UICommand, everyCaseRoundTripsUnderItsOwnKey) {
    // Both lists together must cover the variant. A case that appears in both does no harm,
    // because the counts below are taken from sets.
    auto commands = everyCommand();
    for (UICommand& command : everyPlainSettingCommand())
        commands.push_back(std::move(command));
    // Two separate tallies: the index tells which alternative a sample holds, the name tells under
    // which key it is written. Neither can stand in for the other.
    std::set<size_t> cases;
    std::set<std::string_view> names;
    for (const UICommand& command : commands) {
        SCOPED_TRACE(command.caseName());
        cases.insert(command.value.index());
        names.insert(command.caseName());
        const auto text = json::encode(command);
        ASSERT_TRUE(text.ok()) << text.error().description();
        // Looks at the written text through the tree reader, so the check of the outer object
        // doesn't depend on the command's own decoding.
        const auto value = json::parseText(*text);
        ASSERT_TRUE(value.ok());
        // A command is an object with exactly one member, and the key of that member names the
        // case.
        ASSERT_EQ(value->size(), 1u);
        EXPECT_EQ(value->begin().key(), command.caseName());
        const auto back = json::parse<UICommand>(*text);
        ASSERT_TRUE(back.ok()) << back.error().description();
        EXPECT_EQ(*back, command);
        // Writing the value read back must give the same bytes, which also catches differences
        // that equality lets through, such as the sign of a zero.
        EXPECT_EQ(json::encode(*back).value(), *text);
    }
    // Equal sizes mean that each alternative was seen at least once. A new command without a
    // sample leaves the set one short.
    EXPECT_EQ(cases.size(), std::variant_size_v<UICommand::Case>) << "every case has a sample";
    // With every alternative present, a shared key would make this set smaller than the variant.
    EXPECT_EQ(names.size(), std::variant_size_v<UICommand::Case>) << "no two cases share a key";
}

TEST(UICommand, writesTheExactWireForms) {
    // Only the preamp is set, so the preset appears below as {"preamp":-1,"bands":[]}: the empty
    // list of bands is written, while its empty optionals are left out.
    EQPreset bare;
    bare.preamp = -1;
    // These texts are compared byte for byte, so the order of keys counts too. A payload without a
    // name goes under "_0", a command without payload has an empty object, and an empty optional
    // leaves out its key instead of writing null. Whole numbers lose their fraction, so -6.0
    // becomes -6. Enums are written as their raw text, which can differ from the name in code, as
    // with b and "B" or zhHans and "zh-Hans".
    const struct {
        UICommand command;
        std::string_view text;
    } cases[] = {
        {C::SetEnabled{true}, R"({"setEnabled":{"_0":true}})"},
        {C::Undo{}, R"({"undo":{}})"},
        {C::AddBand{1000, -3.5}, R"({"addBand":{"freq":1000,"gain":-3.5}})"},
        {C::SetQuickEQGain{QuickEQZone::bass, 2.5, std::nullopt}, R"({"setQuickEQGain":{"zone":"bass","db":2.5}})"},
        {C::SetBassMagic{0, std::nullopt, UndoCommitMode::None{}},
         R"({"setBassMagic":{"amount":0,"undo":{"none":{}}}})"},
        {C::SetBandDynamic{kBand, -6.0, -30.0, UndoCommitMode::Coalesced{"k"}},
         R"({"setBandDynamic":{"bandID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","rangeDB":-6,"thresholdDB":-30,)"
         R"("undo":{"coalesced":{"key":"k"}}}})"},
        {C::ApplyPreset{bare, std::nullopt, UndoCommitMode::Discrete{}},
         R"({"applyPreset":{"preset":{"preamp":-1,"bands":[]},"undo":{"discrete":{}}}})"},
        {C::SwitchABSlot{ABSlot::b}, R"({"switchABSlot":{"_0":"B"}})"},
        {C::SaveCurrentAsNewPreset{"Evening"}, R"({"saveCurrentAsNewPreset":{"name":"Evening"}})"},
        {C::SetAppOutputRoute{"k", "N", std::nullopt}, R"({"setAppOutputRoute":{"appKey":"k","displayName":"N"}})"},
        {C::SetLanguage{AppLanguage::zhHans}, R"({"setLanguage":{"_0":"zh-Hans"}})"},
        {C::SetThemeMode{AppThemeMode::graphite}, R"({"setThemeMode":{"_0":"graphite"}})"},
        {C::SetMasterVolume{0.5f}, R"({"setMasterVolume":{"_0":0.5}})"},
        {C::UpdateHotKeyBinding{HotKeyBinding{46, 6144, true}, HotKeyAction::toggleMixer},
         R"({"updateHotKeyBinding":{"binding":{"keyCode":46,"carbonModifiers":6144,"enabled":true},"action":"toggleMixer"}})"},
        {C::SelectPreset{"builtin_flat", true}, R"({"selectPreset":{"id":"builtin_flat","recordDeviceMapping":true}})"},
        {C::ApplyReferenceProfile{"hd600", "HD 600", bare, false},
         R"({"applyReferenceProfile":{"id":"hd600","name":"HD 600","preset":{"preamp":-1,"bands":[]},)"
         R"("bindToCurrentDevice":false}})"},
        {C::ImportConfirmedPreset{"X", bare}, R"({"importConfirmedPreset":{"name":"X","preset":{"preamp":-1,"bands":[]}}})"},
        {C::ResetQuickEQGain{QuickEQZone::mid}, R"({"resetQuickEQGain":{"zone":"mid"}})"},
        {C::SetAppVolume{"k", "N", 1.25}, R"({"setAppVolume":{"appKey":"k","displayName":"N","volume":1.25}})"},
        {C::ToggleAppMute{"k", "N"}, R"({"toggleAppMute":{"appKey":"k","displayName":"N"}})"},
        {C::SetAppToneTrim{"k", "N", AppToneTrim{-4, 4.5, 2}},
         R"({"setAppToneTrim":{"appKey":"k","displayName":"N","trim":{"bassDB":-4,"midDB":4.5,"trebleDB":2}}})"},
        {C::ToggleAppSolo{"k"}, R"({"toggleAppSolo":{"appKey":"k"}})"},
        {C::SetAppSceneRule{"k", std::nullopt}, R"({"setAppSceneRule":{"appKey":"k"}})"},
        {C::ProbeSystemAudioPermission{true}, R"({"probeSystemAudioPermission":{"openSettingsIfDenied":true}})"},
        {C::CompleteOnboarding{false}, R"({"completeOnboarding":{"openMixer":false}})"},
        {C::PrepareForCleanUninstall{true}, R"({"prepareForCleanUninstall":{"revealInFinder":true}})"},
        {C::ApplyRecommendedAppScenes{{Scenes{{"a", "builtin_cinema"}}}},
         R"({"applyRecommendedAppScenes":{"_0":{"a":"builtin_cinema"}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto text = json::encode(c.command);
        ASSERT_TRUE(text.ok()) << text.error().description();
        EXPECT_EQ(*text, c.text);
    }
}

TEST(UICommand, readsWhatTheRulesAccept) {
    // Reading is looser than writing. Unknown keys are ignored, both inside a payload and beside
    // the command, and null for an optional reads as empty. An id may be in lower case, and the
    // theme text "oled" reads as graphite, so this text doesn't come back out when the command is
    // written again.
    const struct {
        std::string_view text;
        UICommand expected;
    } cases[] = {
        {R"({"undo":{"x":1}})", C::Undo{}},
        {R"({"undo":{},"foo":1})", C::Undo{}},
        {R"({"setQuickEQGain":{"zone":"bass","db":1,"coalescedKey":null}})",
         C::SetQuickEQGain{QuickEQZone::bass, 1, std::nullopt}},
        {R"({"setAppOutputRoute":{"appKey":"k","displayName":"N","deviceUID":null}})",
         C::SetAppOutputRoute{"k", "N", std::nullopt}},
        {R"({"toggleAppSolo":{"appKey":"k","displayName":"N"}})", C::ToggleAppSolo{"k"}},
        {R"({"setSurroundPolicy":{"_0":"autoBypass"}})", C::SetSurroundPolicy{SurroundAudioPolicy::autoBypass}},
        {R"({"toggleBandSolo":{"_0":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}})", C::ToggleBandSolo{kBand}},
        {R"({"setThemeMode":{"_0":"oled"}})", C::SetThemeMode{AppThemeMode::graphite}},
        {R"({"selectOutputDevice":{"_0":4294967295}})", C::SelectOutputDevice{4294967295u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto command = json::parse<UICommand>(c.text);
        ASSERT_TRUE(command.ok()) << command.error().description();
        EXPECT_EQ(*command, c.expected);
    }
}

TEST(UICommand, rejectsEverythingElse) {
    const std::string_view oneKey = json::kInvalidNumberOfKeys;
    // The first rows count known keys: none or two are refused, although an unknown key beside a
    // known one is accepted in the test above. The payload must be an object, even for a command
    // without one. A number doesn't pass for a bool, null doesn't pass for a required value, and
    // 4294967296 is one past the 32-bit range. Raw texts must match exactly, so "a" is no slot and
    // "zh" no language. The one-key rule also holds for the nested undo mode.
    const samples::Refusal cases[] = {
        {R"({})", oneKey},
        {R"({"foo":{}})", oneKey},
        {R"({"undo":{},"redo":{}})", oneKey},
        {R"({"undo":null})", ""},
        {R"({"undo":[]})", ""},
        {R"({"undo":true})", ""},
        {R"([])", ""},
        {R"({"setEnabled":{}})", ""},
        {R"({"setEnabled":{"_0":1}})", ""},
        {R"({"setEnabled":{"_0":null}})", ""},
        {R"({"setShowEQMenuIcon":{"_0":1}})", ""},
        {R"({"switchABSlot":{"_0":"a"}})", ""},
        {R"({"selectInputDevice":{"_0":-1}})", ""},
        {R"({"selectInputDevice":{"_0":4294967296}})", ""},
        {R"({"selectOutputDevice":{"_0":1.5}})", ""},
        {R"({"setBassMagic":{"amount":0.5,"undo":{}}})", oneKey},
        {R"({"setBassMagic":{"amount":0.5,"undo":{"coalesced":{}}}})", ""},
        {R"({"setSurroundPolicy":{"_0":"surround"}})", ""},
        {R"({"setLanguage":{"_0":"zh"}})", ""},
        {R"({"setLanguage":{"_0":null}})", ""},
        {R"({"setLanguage":{}})", ""},
        {R"({"setAppVolume":{"appKey":"k","volume":1}})", ""},
        {R"({"toggleBandSolo":{"_0":"not-a-uuid"}})", ""},
        {R"({"updateHotKeyBinding":{"binding":{"keyCode":46,"carbonModifiers":6144,"enabled":true}}})", ""},
        {R"({"updateHotKeyBinding":{"binding":{"keyCode":46,"carbonModifiers":6144},"action":"toggleMixer"}})", ""},
        {R"({"setAppToneTrim":{"appKey":"k","displayName":"N","trim":{"bassDB":1,"midDB":2}}})", ""},
        {R"({"importBackupBundle":{"_0":{"schemaVersion":1}}})", ""},
    };
    samples::expectRefused<UICommand>(cases);
}

TEST(UICommand, aNonFiniteNumberMakesTheCommandUnwritable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EQPreset withNaN = samples::preset(2);
    // Puts the bad number deep in the payload, in a band of a preset of a command, so the failure
    // has to travel up through each level. The preset must have at least two bands for this index.
    withNaN.bands[1].gain = nan;
    // Covers NaN and both infinities, in double and float, as a direct member, inside an optional
    // and inside a list.
    const UICommand cases[] = {
        C::AddBand{nan, 0},
        C::SetDuckingDepthDB{inf},
        C::SetMasterVolume{std::numeric_limits<float>::quiet_NaN()},
        C::SetBandDynamic{kBand, std::nullopt, -inf, UndoCommitMode::None{}},
        C::ApplyPreset{withNaN, std::nullopt, UndoCommitMode::None{}},
    };
    for (const UICommand& command : cases) {
        SCOPED_TRACE(command.caseName());
        // JSON has no form for these numbers, so the whole command must fail to encode instead of
        // being sent with null or a missing field.
        EXPECT_FALSE(json::encode(command).ok());
    }
}

TEST(UICommand, equalityComparesCaseAndPayload) {
    EXPECT_EQ(UICommand(C::Undo{}), UICommand(C::Undo{}));
    EXPECT_NE(UICommand(C::Undo{}), UICommand(C::Redo{}));
    // The payloads are equal here, so only the case can tell the two apart.
    EXPECT_NE(UICommand(C::SetEnabled{true}), UICommand(C::SetBypass{true}));
    EXPECT_NE(UICommand(C::SetEnabled{true}), UICommand(C::SetEnabled{false}));
    // An empty optional differs from one that holds a text, even when all other members match.
    EXPECT_NE(UICommand(C::SetQuickEQGain{QuickEQZone::bass, 1, std::nullopt}),
              UICommand(C::SetQuickEQGain{QuickEQZone::bass, 1, std::string("k")}));
    // Doubles compare by value, so the two zeros are equal although their bits differ.
    EXPECT_EQ(UICommand(C::AddBand{0.0, 1}), UICommand(C::AddBand{-0.0, 1}));
    // A NaN is unequal to itself, so this command differs even from the same object. A sample
    // holding one could therefore never pass the round-trip test.
    const UICommand withNaN = C::AddBand{std::numeric_limits<double>::quiet_NaN(), 1};
    EXPECT_NE(withNaN, withNaN);
}

} // namespace
