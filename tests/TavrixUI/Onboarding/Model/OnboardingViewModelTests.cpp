/*
 * Drives OnboardingViewModel on a real EQStore whose message sender is replaced by a recorder, so
 * what the model does is read as the list of commands that left. State comes in through
 * givenCoreChange, in the place of a core's answer, and the profile source is a pair of lambdas
 * with a fixed profile and a counter. Nothing answers a command here, so a state that changes
 * right after a call was changed on this side. Several tests clear `commands` after their set-up
 * to count just the step they are about. The last test leaves the fixture and asks the program's
 * own profile source.
 */
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/HardwareModel.hpp"
#include "TestSupport/TestPaths.hpp"

#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using S = AudioPermissionProbeStatus;

namespace {

ReferenceProfileEntry fixtureProfile() {
    ReferenceProfileEntry e;
    // The after chip's test expects this id in ApplyReferenceProfile, so the two change together.
    e.id = "macbook_pro_14";
    e.brand = "Tavrix Studio";
    e.model = "MacBook Pro 14";
    e.category = ReferenceProfileCategory::macbook;
    e.matchKeywords = {"macbookpro18,3"};
    ReferenceProfileFilter f;
    e.filters = {f};
    return e;
}

// The view model is no member: a test builds its own with the step and mode it needs, as a local
// that is destroyed before the fixture's store.
class OnboardingModelTest : public ::testing::Test {
protected:
    OnboardingModelTest() {
        // Messages other than commands are dropped, so an empty `commands` speaks of commands
        // alone.
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) commands.push_back(c->command);
        });
        profiles.detectMacProfile = [] { return std::optional(fixtureProfile()); };
        profiles.clearCatalogCache = [this] { ++cacheClears; };
    }

    /// The built-in speakers as default output, permission granted.
    void builtInGranted() {
        AudioDeviceInfo speakers;
        // The same id stands in defaultOutputDeviceID; an output counts as the built-in speakers
        // only if the default id is found in the list.
        speakers.id = 41;
        speakers.isBuiltIn = true;
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.outputDevices = {speakers};
            core.defaultOutputDeviceID = 41;
        });
        test::givenCoreChange(store,
                              [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    }
    // The kinds in sending order, for tests that compare which commands left and in what order,
    // without their values.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const UICommand& c : commands) out.emplace_back(c.caseName());
        return out;
    }
    // The values of one kind of command in sending order; their place among other kinds is lost,
    // which is what names() is for.
    template <class C> std::vector<C> sent() const {
        std::vector<C> out;
        for (const UICommand& c : commands)
            if (const auto* v = std::get_if<C>(&c.value)) out.push_back(*v);
        return out;
    }

    EQStore store;
    OnboardingProfileSource profiles;
    std::vector<UICommand> commands;
    int cacheClears = 0;
};

} // namespace

TEST_F(OnboardingModelTest, StepsAboveZeroOpenThePermissionStepAndCreatingSendsNothing) {
    // The requested step is brought into the range of the two pages: 5 becomes 1 and -1 becomes 0.
    EXPECT_EQ(OnboardingViewModel(store, 5, false, profiles).step(), 1);
    EXPECT_EQ(OnboardingViewModel(store, -1, false, profiles).step(), 0);
    OnboardingViewModel vm(store, 1, true, profiles);
    EXPECT_TRUE(vm.isRecoveryMode());
    EXPECT_TRUE(vm.detectedMacProfile());
    // Covers the two temporary models above as well, since they share the store.
    EXPECT_TRUE(commands.empty());
}

TEST_F(OnboardingModelTest, OnTheFirstTriggerFromIdleExactlyOneVerificationLeaves) {
    OnboardingViewModel vm(store, 1, false, profiles);
    vm.triggerInitialPermissionProbeIfNeeded();
    // From here on come the other ways onto the permission step: configuring the same step again,
    // and going back and forward.
    vm.configure(1, false);
    vm.goBack();
    // Sending the verification has turned the status to checking. With idle put back, it is the
    // model's own memory of the first trigger that holds the second one back, not a running check.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::idle; });
    vm.goToPermissionStep();
    EXPECT_EQ(names(), std::vector<std::string>{"playPermissionVerificationChime"});
}

TEST_F(OnboardingModelTest, TheFirstTriggerVerifiesAProbesGrantAndLeavesOtherAnswersAndARunningCheck) {
    struct Case {
        S status;
        bool verifies;
    };
    for (const Case c : {Case{S::granted, true}, Case{S::checking, false}, Case{S::needsAttention, false},
                         Case{S::failed, false}}) {
        // The store and its recorder outlive the models of the loop, so the earlier row's commands
        // must go first.
        commands.clear();
        OnboardingViewModel vm(store, 0, false, profiles);
        // Set after the model is made on the welcome step: the status at the moment of entering
        // the permission step decides.
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = c.status; });
        vm.goToPermissionStep();
        // idle would verify on a first visit. Here it does not, because the first trigger counts
        // as used even where it sent nothing, as in the checking row.
        test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::idle; });
        vm.goBack();
        vm.goToPermissionStep();
        EXPECT_EQ(names().size(), c.verifies ? 1u : 0u) << int(c.status) << ": once at most";
        EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), c.verifies ? 1u : 0u) << int(c.status);
        EXPECT_TRUE(vm.didTriggerInitialProbe());
    }
}

TEST_F(OnboardingModelTest, ReturningFromThePrivacySettingsVerifiesAgainOnlyWhenItHelps) {
    struct Case {
        int step;
        S status;
        bool verifies;
    };
    // A return verifies on the permission step when the status is neither checking nor granted.
    // The last row has a status that would qualify, but the welcome page is showing.
    const Case cases[] = {
        {1, S::needsAttention, true}, {1, S::failed, true}, {1, S::idle, true},
        {1, S::checking, false},      {1, S::granted, false}, {0, S::needsAttention, false},
    };
    for (const Case& c : cases) {
        commands.clear();
        OnboardingViewModel vm(store, c.step, false, profiles);
        test::givenCoreChange(store,
                              [&](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = c.status; });
        vm.openSystemSettings();
        // The exact list also shows that a model made on step 1 does not verify by itself; that
        // takes a call of the trigger.
        ASSERT_EQ(names(), std::vector<std::string>{"openSystemAudioRecordingSettings"});
        vm.handleAppDidBecomeActive();
        // On the permission step the return uses up the flag, even when the status asks for no
        // verification; on the welcome step the flag stays set.
        EXPECT_EQ(vm.openedSystemSettings(), c.step == 0) << int(c.status);
        EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), c.verifies ? 1u : 0u) << int(c.status);
        vm.handleAppDidBecomeActive();
        EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), c.verifies ? 1u : 0u)
            << "only the first return after the visit";
    }
}

TEST_F(OnboardingModelTest, ThePrimaryActionOpensSettingsOnlyWhenThePermissionNeedsAttention) {
    OnboardingViewModel vm(store, 1, false, profiles);
    test::givenCoreChange(
        store, [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::needsAttention; });
    vm.runPermissionPrimaryAction();
    EXPECT_TRUE(vm.openedSystemSettings());
    // Opening the settings left the status alone, so the next answer is set by hand to reach the
    // other branch of the same action.
    test::givenCoreChange(store,
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::failed; });
    vm.runPermissionPrimaryAction();
    EXPECT_EQ(names(), (std::vector<std::string>{"openSystemAudioRecordingSettings", "playPermissionVerificationChime"}));
    // With no core to answer, checking can only come from sending the verification: the page shows
    // a running check at once.
    EXPECT_EQ(store.audioPermissionProbeStatus(), S::checking);
}

TEST_F(OnboardingModelTest, TheAfterChipSwitchesOnAppliesTheBoundProfileAndEndsTheBypassInOrder) {
    builtInGranted();
    // Off and bypassed, so that the two commands around the profile have something to change.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.isOn = false;
        core.isBypassed = true;
    });
    OnboardingViewModel vm(store, 1, false, profiles);
    vm.setCalibrationPreview(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"setEnabled", "applyReferenceProfile", "setBypass"}));
    const auto applied = sent<UICommand::ApplyReferenceProfile>();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].id, "macbook_pro_14");
    EXPECT_TRUE(applied[0].bindToCurrentDevice);
    // Ending the bypass is SetBypass with false; the before chip sends the same command with true.
    EXPECT_FALSE(sent<UICommand::SetBypass>()[0].value);
    commands.clear();
    // The store already counts as on and not bypassed after the first call, so the second one
    // sends the profile alone.
    vm.setCalibrationPreview(true);
    EXPECT_EQ(names(), std::vector<std::string>{"applyReferenceProfile"});
}

TEST_F(OnboardingModelTest, TheBeforeChipBypassesAndClearsBothFlagsSoTheNextAfterSendsNoBass) {
    builtInGranted();
    OnboardingViewModel vm(store, 1, false, profiles);
    // From the before state the bass chip turns on both flags, which gives the before chip two
    // things to clear.
    vm.toggleBassMagicPreview();
    ASSERT_TRUE(vm.isCalibrationPreviewActive());
    ASSERT_TRUE(vm.isBassMagicPreviewActive());
    commands.clear();
    vm.setCalibrationPreview(false);
    EXPECT_EQ(names(), std::vector<std::string>{"setBypass"});
    EXPECT_TRUE(sent<UICommand::SetBypass>()[0].value);
    EXPECT_FALSE(vm.isCalibrationPreviewActive());
    EXPECT_FALSE(vm.isBassMagicPreviewActive());
    commands.clear();
    vm.setCalibrationPreview(true);
    // Just this kind is looked at, because the after chip is free to send its profile and the end
    // of the bypass here.
    EXPECT_TRUE(sent<UICommand::SetBassMagic>().empty());
}

TEST_F(OnboardingModelTest, TheBassChipAlternatesWhileAfterPlaysAndFromBeforeTurnsEverythingOn) {
    builtInGranted();
    OnboardingViewModel vm(store, 1, false, profiles);
    vm.toggleBassMagicPreview();
    // The profile goes out before the bass. There is no setEnabled or setBypass, since this store
    // was neither off nor bypassed.
    EXPECT_EQ(names(), (std::vector<std::string>{"applyReferenceProfile", "setBassMagic"}));
    commands.clear();
    vm.toggleBassMagicPreview();
    vm.toggleBassMagicPreview();
    const auto bass = sent<UICommand::SetBassMagic>();
    // The bass was on after the first toggle, so these two send off and on again: 0.0, then 0.35.
    ASSERT_EQ(bass.size(), 2u);
    EXPECT_EQ(bass[0].amount, 0.0);
    EXPECT_EQ(bass[1].amount, 0.35);
    EXPECT_EQ(bass[1].cutoffHz, std::nullopt);
    EXPECT_TRUE(bass[1].undo.is<UndoCommitMode::Discrete>());
}

TEST_F(OnboardingModelTest, OffTheBuiltInSpeakersNeitherPreviewSendsAnything) {
    struct Case {
        const char* name;
        bool headphones;
        bool bluetooth;
        bool builtIn;
        bool listed;
    };
    // A built-in device is not enough: headphones on its jack rule it out in the first row. In the
    // last row the list is empty, so the device's own isBuiltIn is not there to be found.
    const Case cases[] = {
        {"headphones on the built-in jack", true, false, true, true},
        {"a Bluetooth output", false, true, false, true},
        {"an external device", false, false, false, true},
        {"a default device missing from the list", false, false, true, false},
    };
    for (const Case& c : cases) {
        commands.clear();
        AudioDeviceInfo device;
        device.id = 7;
        device.isBuiltIn = c.builtIn;
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.outputDevices = c.listed ? std::vector{device} : std::vector<AudioDeviceInfo>{};
            core.defaultOutputDeviceID = 7;
            core.currentDeviceIsHeadphones = c.headphones;
            core.currentDeviceIsBT = c.bluetooth;
        });
        test::givenCoreChange(store,
                              [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
        OnboardingViewModel vm(store, 1, false, profiles);
        // Set by hand, as if a preview had been playing when the output changed. It tells the two
        // calls apart: the bass request leaves the flag, while the after request clears it and
        // still sends nothing.
        vm.isCalibrationPreviewActive.set(true);
        EXPECT_FALSE(vm.isBuiltInSpeakerOutput()) << c.name;
        vm.toggleBassMagicPreview();
        EXPECT_TRUE(vm.isCalibrationPreviewActive()) << "a bass request changes nothing: " << c.name;
        vm.setCalibrationPreview(true);
        EXPECT_FALSE(vm.isCalibrationPreviewActive()) << c.name;
        EXPECT_TRUE(commands.empty()) << c.name;
    }
}

TEST_F(OnboardingModelTest, TearDownStopsUsingTheStoreFreesTheCatalogueAndUndoesNoPreview) {
    builtInGranted();
    OnboardingViewModel vm(store, 1, false, profiles);
    // The bypass this sends gives tearDown a preview it could undo, and the visit to the settings
    // below gives it a flag to clear.
    vm.setCalibrationPreview(false);
    ASSERT_TRUE(store.isBypassed());
    vm.openSystemSettings();
    commands.clear();
    vm.tearDown();
    EXPECT_EQ(cacheClears, 1);
    EXPECT_FALSE(vm.detectedMacProfile());
    EXPECT_FALSE(vm.openedSystemSettings());
    EXPECT_TRUE(store.isBypassed()) << "the before chip's bypass stays";
    // The store is still alive here, so the silence of these calls comes from the model having let
    // go of it.
    vm.runPermissionPrimaryAction();
    vm.replayVerificationChime();
    vm.toggleBassMagicPreview();
    EXPECT_TRUE(commands.empty());
}

TEST(OnboardingProfileSource, TheProgramsSourceChoosesTheShippedEntryByThisComputersModel) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    // After the bundle path is set, so a catalogue cached earlier from another bundle is not used.
    ReferenceProfileCatalogStore::clearCache();
    std::string model;
    // The reader refers to the local `model`, so the test can change the answer between calls; it
    // has to be taken out again before the function ends.
    setHardwareModelReader([&] { return model; });
    const OnboardingProfileSource& source = OnboardingProfileSource::shared();
    // The line break at the end must not keep the model from matching.
    model = "Mac15,3\n";
    const auto found = source.detectMacProfile();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "apple_macbook_pro_14_m1_m5");
    // The second answer differs from the first, so the model is read again at the call and not
    // remembered.
    model = "";
    EXPECT_FALSE(source.detectMacProfile()) << "an unknown computer has no entry";
    // Reader, catalogue cache and bundle path belong to the whole process and would otherwise
    // reach later tests.
    setHardwareModelReader(nullptr);
    ReferenceProfileCatalogStore::clearCache();
    Bundle::setMainBundlePath(std::nullopt);
}
