/*
 * Sends hot-key actions through handleHotKeyAction to a fake core and checks the state the core
 * ends in and the toast it was last sent. The core lives for one test, so calls within a test
 * build on each other: a second toggle starts from what the first one left.
 */
#include "FakeKeysCore.hpp"
#include "Tavrix/Shell/HotKeyActions.hpp"

#include <gtest/gtest.h>

namespace tavrix::testing {
namespace {

using Toast = CoreToUIMessage::ShowHUDMessage;

class HotKeyActions : public ::testing::Test {
protected:
    // Declared before the core, so it is constructed first and outlives it.
    ScopedSourceTexts texts;
    FakeKeysCore core;
};

TEST_F(HotKeyActions, ToggleABWhileBIsActiveSwitchesToAAndSaysA) {
    core.slot = ABSlot::b;
    handleHotKeyAction(HotKeyAction::toggleAB, core);
    EXPECT_EQ(core.slot, ABSlot::a);
    EXPECT_EQ(core.lastToast(), (Toast{"arrow.left.arrow.right.circle.fill", "Slot A active", HUDTintName::cyan}));
    handleHotKeyAction(HotKeyAction::toggleAB, core);
    EXPECT_EQ(core.lastToast()->message, "Slot B active");
}

TEST_F(HotKeyActions, ToggleEQBypassesAnActiveEqualizerAndBringsBackAnOffOne) {
    handleHotKeyAction(HotKeyAction::toggleEQ, core);
    EXPECT_TRUE(core.bypassed);
    EXPECT_EQ(core.lastToast(), (Toast{"speaker.wave.2", "Equalizer off", HUDTintName::orange}));

    handleHotKeyAction(HotKeyAction::toggleEQ, core);
    EXPECT_FALSE(core.bypassed);
    EXPECT_EQ(core.lastToast(), (Toast{"waveform.path.ecg", "Equalizer on", HUDTintName::green}));

    // Off and bypassed at once: a toggle that only flipped the bypass would leave `on` false, so
    // both flags are checked afterwards.
    core.on = false;
    core.bypassed = true;
    handleHotKeyAction(HotKeyAction::toggleEQ, core);
    EXPECT_TRUE(core.on);
    EXPECT_FALSE(core.bypassed) << "switching on also lifts a bypass";
    EXPECT_EQ(core.lastToast()->message, "Equalizer on");
}

TEST_F(HotKeyActions, TheMicrophoneToastTellsLockedPartlyLockedAndUnlocked) {
    handleHotKeyAction(HotKeyAction::toggleMicLock, core);
    EXPECT_TRUE(core.micLocked);
    EXPECT_EQ(core.lastToast(), (Toast{"mic.slash.fill", "Microphone locked", HUDTintName::red}));

    handleHotKeyAction(HotKeyAction::toggleMicLock, core);
    EXPECT_EQ(core.lastToast(), (Toast{"mic.fill", "Microphone unlocked", HUDTintName::green}));

    // The two toggles above ended unlocked, so this one locks again. Now 2 of 3 inputs report a
    // lock, which is neither the red nor the green case, and the counts go into the text.
    core.lockStatusWhenLocked = MicLockStatus{true, 3, 2, {"USB Mic: no mute control"}, {}};
    handleHotKeyAction(HotKeyAction::toggleMicLock, core);
    EXPECT_EQ(core.lastToast(), (Toast{"exclamationmark.triangle.fill", "Microphone partly locked: 2 of 3 inputs",
                                       HUDTintName::orange}));
}

TEST_F(HotKeyActions, AFocusToggleNamesTheFocusedApplicationOrSaysFocusOff) {
    core.frontmostAudioApp = "Music";
    handleHotKeyAction(HotKeyAction::toggleFocusBubble, core);
    EXPECT_EQ(core.lastToast(), (Toast{"scope", "Focus on Music", HUDTintName::purple}));
    // The application is still set here, so it is the existing focus that makes this call switch
    // off, not a missing name.
    handleHotKeyAction(HotKeyAction::toggleFocusBubble, core);
    EXPECT_EQ(core.lastToast(), (Toast{"waveform.circle", "Focus off", HUDTintName::secondary}));
}

TEST_F(HotKeyActions, ToggleMixerTogglesTheMixerWithoutAToast) {
    handleHotKeyAction(HotKeyAction::toggleMixer, core);
    // A single entry also shows that the action reached the core exactly once.
    EXPECT_EQ(core.mixerToggles, std::vector<bool>{true});
    EXPECT_TRUE(core.sent.empty());
}

} // namespace
} // namespace tavrix::testing
