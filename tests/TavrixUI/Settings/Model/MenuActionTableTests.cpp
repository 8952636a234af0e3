/*
 * Checks the titles of the hot key actions and the warning shown when a recorded key already
 * belongs to another action. The view model is given a registrar that stores its key handler in
 * the fixture, so the test plays key presses by calling that handler directly.
 */
#include "tests/TavrixUI/Settings/Model/SettingsModelFixture.hpp"
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

using namespace tavrix;
using tavrix::test::SettingsModelFixture;
using tavrix::test::givenCoreChange;

namespace {
struct MenuActions : SettingsModelFixture {
    // Filled when the view model calls its registrar; calling it before then would throw
    // std::bad_function_call.
    std::function<bool(const RecordedKey&)> monitor;
};
} // namespace

TEST_F(MenuActions, EveryHotKeyActionHasItsOwnTitleAndAConflictNamesTheOtherAction) {
    const std::pair<HotKeyAction, const char*> titles[] = {
        {HotKeyAction::toggleMixer, "Show Mixer"},       {HotKeyAction::toggleEQ, "Turn EQ On or Off"},
        {HotKeyAction::toggleMicLock, "Microphone Lock"}, {HotKeyAction::toggleAB, "Compare A/B"},
        {HotKeyAction::toggleFocusBubble, "Focus Bubble"},
    };
    for (auto [action, title] : titles) EXPECT_EQ(HotKeysViewModel::actionTitle(action, AppLanguage::en), title);

    // Control-option with M, E, K, A and F are the five defaults.
    constexpr uint32_t controlOption = EventModifier::control | EventModifier::option;
    // M has no row because the recording is for toggleMixer itself, and each row needs another
    // action as the owner.
    const std::pair<uint32_t, const char*> conflicts[] = {
        {14, "Meta+Alt+E is already used by “Turn EQ On or Off”."},
        {40, "Meta+Alt+K is already used by “Microphone Lock”."},
        {0, "Meta+Alt+A is already used by “Compare A/B”."},
        {3, "Meta+Alt+F is already used by “Focus Bubble”."},
    };
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    HotKeysViewModel vm(
        store,
        [this](std::function<bool(const RecordedKey&)> handler) {
            monitor = std::move(handler);
            // A dummy token: releasing it frees an int and leaves monitor in place.
            return std::shared_ptr<void>(std::make_shared<int>(0));
        },
        [](const std::string&) {});
    for (auto [keyCode, warning] : conflicts) {
        // Each row starts its own recording, so none depends on whether a conflict ends the one
        // before.
        vm.startRecording(HotKeyAction::toggleMixer);
        monitor(RecordedKey{keyCode, controlOption, {}});
        EXPECT_EQ(vm.conflictWarning(), std::optional<std::string>(warning)) << keyCode;
    }
}
