/*
 * Getters read public fields that a test can set directly, and the setters write the same fields,
 * so code under test sees the effect of its own calls at the next query. Events that change no
 * state are kept apart: messages, mixer requests, registration errors and tap states go into
 * vectors in call order, while trust refreshes and haptics are only counted. Helpers below find
 * the newest toast and point the localized texts at the source tree.
 */
#pragma once
// A recording stand-in for the core behind the hot-key and volume-key handling: plain state
// that the operations change as the controller would, and every toast and display sent.

#include "Tavrix/Shell/HotKeyAndVolumeKeyCore.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/TestPaths.hpp"

#include <algorithm>
#include <vector>

namespace tavrix::testing {

struct FakeKeysCore : HotKeyAndVolumeKeyCore {
    bool on = true;
    bool bypassed = false;
    ABSlot slot = ABSlot::a;
    bool micLocked = false;
    // Reported only while micLocked is true; otherwise micLockStatus() answers unlocked and this
    // value is ignored.
    MicLockStatus lockStatusWhenLocked;
    std::optional<std::string> frontmostAudioApp;
    std::optional<std::string> focused;
    float volume = 0.5f;
    bool muted = false;
    bool canControl = true;
    bool canHardwareControl = true;
    bool interceptEnabled = true;
    bool replaceHUD = false;
    bool softwareMaster = true;
    bool trusted = true;

    std::vector<CoreToUIMessage> sent;
    std::vector<bool> mixerToggles;
    // One entry per call, empty maps included, so the size tells how often errors were reported
    // and the last entry is the current state.
    std::vector<std::map<HotKeyAction, int32_t>> registrationErrors;
    // Pairs of (active, failed), in the order they were reported.
    std::vector<std::pair<bool, bool>> tapStates;
    int trustRefreshes = 0;
    int haptics = 0;

    AppLanguage language() const override { return AppLanguage::en; }
    bool isOn() const override { return on; }
    bool isBypassed() const override { return bypassed; }
    ABSlot activeSlot() const override { return slot; }
    bool isMicLocked() const override { return micLocked; }
    MicLockStatus micLockStatus() const override { return micLocked ? lockStatusWhenLocked : MicLockStatus::unlocked(); }
    float masterVolume() const override { return volume; }
    bool masterMuted() const override { return muted; }
    bool canControlMasterVolume() const override { return canControl; }
    bool canHardwareControlMasterVolume() const override { return canHardwareControl; }
    bool volumeKeyInterceptEnabled() const override { return interceptEnabled; }
    bool replaceNativeVolumeHUD() const override { return replaceHUD; }
    bool isSoftwareMasterVolumeActive() const override { return softwareMaster; }

    void setEnabled(bool enabled) override { on = enabled; }
    // Ending bypass also switches the core on: from on = false, bypassed = true, setBypass(false)
    // gives on = true. Starting bypass leaves on as it was.
    void setBypass(bool b) override {
        bypassed = b;
        if (!b && !on) on = true;
    }
    void switchABSlot(ABSlot s) override { slot = s; }
    // An existing focus is cleared whichever app is frontmost now, so moving focus from one app to
    // another takes two calls. An empty result means either that focus was cleared or that there
    // was no frontmost app to focus.
    std::optional<std::string> toggleFocusBubbleForFrontmostApp() override {
        if (focused) {
            focused.reset();
            return std::nullopt;
        }
        focused = frontmostAudioApp;
        return focused;
    }
    void setMasterVolume(float level) override {
        volume = std::clamp(level, 0.0f, 1.0f);
        // Only a level above 0.005 unmutes: 0.3 clears muted, while 0 leaves it alone. Nothing
        // here ever sets muted.
        if (volume > 0.005f) muted = false;
    }
    void toggleMasterMute() override { muted = !muted; }
    void setHotKeyRegistrationErrors(const std::map<HotKeyAction, int32_t>& errors) override {
        registrationErrors.push_back(errors);
    }
    void setVolumeKeyTapState(bool active, bool failed) override { tapStates.emplace_back(active, failed); }
    void refreshAccessibilityTrust() override { ++trustRefreshes; }
    bool micLockManagerIsLocked() const override { return micLocked; }
    void micLockManagerSetLocked(bool locked) override { micLocked = locked; }

    void sendOpen(CoreToUIMessage message) override { sent.push_back(std::move(message)); }
    void showMixer(bool toggleIfVisible) override { mixerToggles.push_back(toggleIfVisible); }
    // Built from the fields at the time of the call and not recorded; it shows up in sent only if
    // the caller passes it to sendOpen.
    CoreToUIMessage::ShowHUDVolume makeVolumeDisplay() const override {
        return {volume, muted, softwareMaster, "Speakers", "speaker.wave.2.fill", on && !bypassed, "SW", "EQ"};
    }
    bool isAccessibilityTrusted() const override { return trusted; }
    void performAlignmentHaptic() override { ++haptics; }

    std::optional<CoreToUIMessage::ShowHUDMessage> lastToast() const {
        // Searches from the newest message back and skips other kinds, so a volume display sent
        // after a toast does not hide it.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (auto* t = std::get_if<CoreToUIMessage::ShowHUDMessage>(&it->value)) return *t;
        return std::nullopt;
    }
};

/// English texts from the source tree's resources for the life of a test.
struct ScopedSourceTexts {
    ScopedSourceTexts() {
        L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
    }
    // Clears the override instead of restoring an earlier one, so two of these objects must not
    // overlap.
    ~ScopedSourceTexts() { L10n::setResourcesDirectoryOverride(std::nullopt); }
};

} // namespace tavrix::testing
