/*
 * Checks the two functions that turn onboarding state into a look, `OnboardingDoneLook::of` and
 * `PermissionPageLook::of`, against tables of expected results. Flags and a permission status go
 * in; text keys, symbols, tones, actions and a card come out. No store, bundle or widget takes
 * part, so texts are compared as raw keys and not as translations.
 */
#include "TavrixUI/Onboarding/Model/OnboardingLook.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using S = AudioPermissionProbeStatus;

TEST(OnboardingLook, TheDoneButtonByModeAndPermission) {
    struct Case {
        bool recovery;
        S status;
        bool check;
        const char* key;
        OnboardingTone fill;
        bool openMixer;
    };
    // Mode and permission act apart: recovery picks the text key and whether the mixer opens, a
    // grant picks the check mark and the green fill. So recovery with a grant gives
    // onboardingDoneButton, green, with a check mark and no mixer.
    const Case cases[] = {
        {false, S::idle, false, "onboardingLaunchButton", OnboardingTone::blue, true},
        {false, S::granted, true, "onboardingLaunchButton", OnboardingTone::green, true},
        {true, S::checking, false, "onboardingDoneButton", OnboardingTone::blue, false},
        {true, S::granted, true, "onboardingDoneButton", OnboardingTone::green, false},
    };
    for (const Case& c : cases) {
        const OnboardingDoneLook l = OnboardingDoneLook::of(c.recovery, c.status);
        EXPECT_EQ(l.showsCheckmark, c.check);
        EXPECT_EQ(l.textKey, c.key);
        EXPECT_EQ(l.fill, c.fill);
        EXPECT_EQ(l.openMixer, c.openMixer);
    }
}

TEST(OnboardingLook, ThePermissionPageByStatus) {
    // The inputs besides the status are fixed in the loop below, so a row is the full answer to
    // one status.
    struct Case {
        S status;
        const char* header;
        OnboardingTone tint;
        PermissionStatusIcon icon;
        const char* text;
        const char* primary;
        OnboardingTone fill;
        PermissionPrimaryAction action;
        bool enabled;
        PermissionSecondaryButton secondary;
    };
    using I = PermissionStatusIcon;
    using A = PermissionPrimaryAction;
    using B = PermissionSecondaryButton;
    using T = OnboardingTone;
    // needsAttention swaps the two buttons: its primary opens the settings and its secondary
    // tests, the reverse of the other rows. checking is the one row with a disabled primary, and
    // granted keeps the verification action under another text and a raised fill.
    const Case cases[] = {
        {S::idle, "waveform.badge.magnifyingglass", T::blue, I::dot, "onboardingStatusIdle", "onboardingGrantButton",
         T::blue, A::verification, true, B::openSettings},
        {S::checking, "waveform.badge.magnifyingglass", T::blue, I::spinner, "onboardingStatusChecking",
         "onboardingGrantButton", T::blue, A::verification, false, B::openSettings},
        {S::granted, "checkmark.shield.fill", T::green, I::checkmark, "onboardingStatusGranted",
         "onboardingTestVerifyButton", T::raised, A::verification, true, B::openSettings},
        {S::needsAttention, "exclamationmark.shield.fill", T::orange, I::triangle, "onboardingStatusNeedsAttention",
         "onboardingOpenSettingsButton", T::orange, A::openSettings, true, B::testAndVerify},
        {S::failed, "exclamationmark.shield.fill", T::orange, I::exclamationCircle, "onboardingStatusFailed",
         "onboardingGrantButton", T::blue, A::verification, true, B::openSettings},
    };
    for (const Case& c : cases) {
        const PermissionPageLook l = PermissionPageLook::of(c.status, false, false, true, true);
        // The status number in the message tells which row failed.
        EXPECT_EQ(l.headerSymbol, c.header) << int(c.status);
        EXPECT_EQ(l.tint, c.tint) << int(c.status);
        EXPECT_EQ(l.statusIcon, c.icon) << int(c.status);
        EXPECT_EQ(l.statusTextKey, c.text) << int(c.status);
        EXPECT_EQ(l.primaryTextKey, c.primary) << int(c.status);
        EXPECT_EQ(l.primaryFill, c.fill) << int(c.status);
        EXPECT_EQ(l.primaryAction, c.action) << int(c.status);
        EXPECT_EQ(l.primaryEnabled, c.enabled) << int(c.status);
        EXPECT_EQ(l.secondary, c.secondary) << int(c.status);
        // Derived instead of listed, because green status text belongs to granted alone.
        EXPECT_EQ(l.statusTextGreen, c.status == S::granted);
    }
}

TEST(OnboardingLook, TheSilentChimeAndRecoveryDecideTheHint) {
    struct Case {
        bool silent;
        bool recovery;
        const char* text;
        bool hint;
    };
    // The status stays needsAttention throughout. The silent flag alone picks the text, while the
    // hint appears when either flag is set: silent without recovery shows it, and so does recovery
    // without silent.
    const Case cases[] = {
        {false, false, "onboardingStatusNeedsAttention", false},
        {false, true, "onboardingStatusNeedsAttention", true},
        {true, false, "onboardingStatusConfirmedSilentBlock", true},
        {true, true, "onboardingStatusConfirmedSilentBlock", true},
    };
    for (const Case& c : cases) {
        const PermissionPageLook l = PermissionPageLook::of(S::needsAttention, c.silent, c.recovery, true, true);
        EXPECT_EQ(l.statusTextKey, c.text);
        EXPECT_EQ(l.showsToggleHint, c.hint);
        // The title follows recovery alone; a silent chime outside recovery keeps the permission
        // title.
        EXPECT_EQ(l.titleKey, c.recovery ? "onboardingRecoveryTitle" : "onboardingPermissionTitle");
    }
    EXPECT_EQ(PermissionPageLook::of(S::failed, true, true, true, true).statusTextKey, "onboardingStatusFailed")
        << "the silent chime only speaks in needsAttention";
}

TEST(OnboardingLook, AGrantedPermissionCarriesTheCardTheOutputCallsFor) {
    // With a grant the last two arguments choose: true, true gives the calibration card, true,
    // false none, and false, false the headphone card. The checking line repeats the arguments
    // that gave calibration, to show that the grant is a condition too.
    EXPECT_EQ(PermissionPageLook::of(S::granted, false, false, true, true).card, OnboardingCard::calibration);
    EXPECT_EQ(PermissionPageLook::of(S::granted, false, false, true, false).card, OnboardingCard::none);
    EXPECT_EQ(PermissionPageLook::of(S::granted, false, false, false, false).card, OnboardingCard::headphone);
    EXPECT_EQ(PermissionPageLook::of(S::checking, false, false, true, true).card, OnboardingCard::none);
    EXPECT_EQ(PermissionPageLook::of(S::idle, false, false, false, true).card, OnboardingCard::none);
}
