/*
 * Drives the hot key settings model with a fake key monitor, a fake clipboard and a clock the test
 * moves by hand. Starting a recording installs the monitor and suspends the hot keys; the test
 * then feeds keys to the captured handler, which returns true when it swallows the key. The
 * outcome is read from the model, the store and `sent`, the list of commands to the core. Many
 * tests clear `sent` after starting, so that the suspension is not counted with what the key
 * caused.
 */
#include "tests/TavrixUI/Settings/Model/SettingsModelFixture.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

using namespace tavrix;
using tavrix::test::SettingsModelFixture;
using tavrix::test::givenCoreChange;

namespace {

// The tests lean on the default bindings: keyE with control and option belongs to toggleEQ, and
// keyM with the same modifiers to toggleMixer, while keyQ with them is free.
constexpr uint32_t keyE = 14, keyM = 46, keyQ = 12, shiftKey = 56, commandKey = 55;
// These are event flags, as a key press carries them. Stored bindings use CarbonModifier instead,
// so expected bindings have to be spelled with that type.
constexpr uint32_t controlOption = EventModifier::control | EventModifier::option;

// Stands in for the system's key monitor. The model owns the token it gets back, and the monitor
// counts as installed for as long as that token lives.
struct RecorderFixture : SettingsModelFixture {
    /// The monitor the model installed, while it is installed.
    std::function<bool(const RecordedKey&)> monitor;
    // Held weakly, so that the fixture does not keep the token alive itself; it expires as soon as
    // the model lets go of it.
    std::weak_ptr<int> monitorToken;
    std::vector<std::string> clipboard;
    // Declared after the members its callbacks write to, so they exist before the model and
    // outlive it. The pointer lets a test destroy the model early.
    std::unique_ptr<HotKeysViewModel> vm = std::make_unique<HotKeysViewModel>(
        store,
        [this](std::function<bool(const RecordedKey&)> handler) {
            monitor = std::move(handler);
            auto token = std::make_shared<int>(0);
            monitorToken = token;
            return std::shared_ptr<void>(token);
        },
        [this](const std::string& t) { clipboard.push_back(t); });

    bool monitorInstalled() const { return !monitorToken.expired(); }
    // Calls the handler captured last, even if its token has expired. A recording must have been
    // started first, as calling an empty function throws.
    bool press(uint32_t keyCode, uint32_t flags) { return monitor(RecordedKey{keyCode, flags, {}}); }
    // Picks out the suspension commands in the order sent, true for suspend and false for resume,
    // and passes over the others.
    std::vector<bool> suspensions() const {
        std::vector<bool> out;
        for (auto& c : sent)
            if (auto* s = std::get_if<UICommand::SetHotKeysSuspended>(&c.command.value)) out.push_back(s->value);
        return out;
    }
    std::string title(HotKeyAction a) const { return HotKeysViewModel::actionTitle(a, store.language()); }
};

} // namespace

TEST_F(RecorderFixture, EscapeEndsRecordingWithOrWithoutModifiersAndLeavesTheWarningAlone) {
    // Escape is tried bare, with control and option, and with command, because it must end the
    // recording before any check of shortcuts could accept it or warn about it.
    for (uint32_t flags : {0u, controlOption, uint32_t(EventModifier::command)}) {
        vm->showConflictWarning("earlier");
        vm->startRecording(HotKeyAction::toggleMixer);
        sent.clear();
        EXPECT_TRUE(press(HotKeysViewModel::escapeKeyCode, flags));
        EXPECT_EQ(vm->recordingAction(), std::nullopt);
        EXPECT_FALSE(monitorInstalled());
        EXPECT_EQ(suspensions(), std::vector<bool>{false});
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_EQ(vm->conflictWarning(), std::nullopt) << "starting cleared it; escape adds none";
    }
}

TEST_F(RecorderFixture, ModifierKeysAndUnmodifiedKeysAreSwallowedWhileRecordingGoesOn) {
    vm->startRecording(HotKeyAction::toggleMixer);
    sent.clear();
    // Holding shift reports a key of its own. Modifier keys must be swallowed even with a modifier
    // flag set, or the recording would end before the real key arrives.
    for (uint32_t code : HotKeysViewModel::modifierKeyCodes()) EXPECT_TRUE(press(code, EventModifier::shift));
    EXPECT_TRUE(press(keyQ, 0));
    EXPECT_TRUE(press(keyQ, EventModifier::capsLock | EventModifier::function)) << "other flags do not count";
    EXPECT_EQ(vm->recordingAction(), HotKeyAction::toggleMixer);
    EXPECT_TRUE(monitorInstalled());
    EXPECT_TRUE(sent.empty());
    (void)shiftKey;
    (void)commandKey;
}

TEST_F(RecorderFixture, AReservedShortcutWarnsAndStops) {
    vm->startRecording(HotKeyAction::toggleMixer);
    sent.clear();
    // Command-Q quits applications.
    EXPECT_TRUE(press(keyQ, EventModifier::command));
    // Rebuilds the refused binding to obtain its display text. The assertion secures the premise
    // that this shortcut really is one the validity check rejects.
    HotKeyBinding refused{keyQ, CarbonModifier::command, true};
    ASSERT_FALSE(refused.isValidSafeBinding());
    EXPECT_EQ(vm->conflictWarning(),
              formatLocalized(L10nKey::hotKeyReservedSystemWarning, store.language(), refused.displayString()));
    EXPECT_EQ(vm->recordingAction(), std::nullopt);
    // A refusal ends the recording like an accepted key does, so the hot keys must be resumed;
    // that is the one command sent.
    EXPECT_EQ(suspensions(), std::vector<bool>{false});
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RecorderFixture, AModifiedKeyWithoutAStoredCodeWarnsWithItsNameAndStops) {
    vm->startRecording(HotKeyAction::toggleEQ);
    sent.clear();
    // The key has no code that could be stored, only a name. The warning is built from that name,
    // with control written as Meta and option as Alt.
    EXPECT_TRUE(monitor(RecordedKey{std::nullopt, controlOption, "Launch (1)"}));
    EXPECT_EQ(vm->conflictWarning(),
              formatLocalized(L10nKey::hotKeyReservedSystemWarning, store.language(), std::string("Meta+Alt+Launch (1)")));
    EXPECT_EQ(vm->recordingAction(), std::nullopt);
    EXPECT_FALSE(monitorInstalled());
    EXPECT_EQ(suspensions(), std::vector<bool>{false});
    EXPECT_EQ(sent.size(), 1u) << "nothing is committed";

    vm->startRecording(HotKeyAction::toggleEQ);
    sent.clear();
    // The same key without a modifier is swallowed and recording goes on, so the check for
    // modifiers comes before the one for a missing code.
    EXPECT_TRUE(monitor(RecordedKey{std::nullopt, 0, "Launch (1)"}));
    EXPECT_EQ(vm->recordingAction(), HotKeyAction::toggleEQ) << "without a modifier it is swallowed like any key";
    EXPECT_TRUE(sent.empty());
}

TEST_F(RecorderFixture, TheShortcutOfAnotherEnabledActionIsRefusedWithItsTitle) {
    vm->startRecording(HotKeyAction::toggleMixer);
    sent.clear();
    // toggleEQ holds this shortcut and is enabled, so the recording for toggleMixer ends with a
    // warning and toggleMixer keeps its default.
    EXPECT_TRUE(press(keyE, controlOption));
    const HotKeyBinding candidate{keyE, CarbonModifier::control | CarbonModifier::option, true};
    EXPECT_EQ(vm->conflictWarning(), formatLocalized(L10nKey::hotKeyConflictWarning, store.language(),
                                                      candidate.displayString(), title(HotKeyAction::toggleEQ)));
    EXPECT_EQ(suspensions(), std::vector<bool>{false});
    EXPECT_EQ(sent.size(), 1u) << "only the resumption";
    EXPECT_EQ(store.effectiveBinding(HotKeyAction::toggleMixer), defaultBinding(HotKeyAction::toggleMixer));
}

TEST_F(RecorderFixture, AnAcceptedKeyIsCommittedBeforeTheHotKeysResume) {
    struct Case {
        const char* what;
        uint32_t keyCode;
        bool storedEnabled;
        bool expectedEnabled;
    };
    const Case cases[] = {
        {"the action's own shortcut again", keyM, true, true},
        {"a new shortcut", keyQ, true, true},
        // Disabled: taken by toggleEQ but accepted, as the conflict check is skipped.
        {"a disabled binding stays disabled", keyE, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a binding set anew, so what the previous case recorded does not
        // carry over.
        HotKeyBinding stored = defaultBinding(HotKeyAction::toggleMixer);
        stored.enabled = c.storedEnabled;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.hotKeyBindings["toggleMixer"] = stored; });
        vm->startRecording(HotKeyAction::toggleMixer);
        sent.clear();
        EXPECT_TRUE(press(c.keyCode, controlOption)) << c.what;
        // Exactly two commands, and their order matters: the update goes out while the hot keys
        // are still suspended, so the new binding precedes their return.
        ASSERT_EQ(sent.size(), 2u) << c.what;
        const auto* update = sentAs<UICommand::UpdateHotKeyBinding>(0);
        ASSERT_NE(update, nullptr) << c.what;
        // The enabled flag is taken from the stored binding and not set by recording. In the third
        // case keyE is stored with false, even though toggleEQ uses it.
        const HotKeyBinding expected{c.keyCode, CarbonModifier::control | CarbonModifier::option, c.expectedEnabled};
        EXPECT_EQ(update->binding, expected) << c.what;
        EXPECT_EQ(update->action, HotKeyAction::toggleMixer);
        EXPECT_EQ(sentAs<UICommand::SetHotKeysSuspended>(1)->value, false) << c.what;
        EXPECT_EQ(store.effectiveBinding(HotKeyAction::toggleMixer), expected) << c.what;
        EXPECT_FALSE(lastWasMarked());
        EXPECT_EQ(vm->conflictWarning(), std::nullopt);
    }
}

TEST_F(RecorderFixture, RecordingMovesBetweenActionsAndStopsWhenPressedAgain) {
    vm->toggleRecording(HotKeyAction::toggleMixer);
    // Moving to another action ends the first recording before the second begins, so a resume and
    // a new suspension follow the first one: true, false, true.
    vm->toggleRecording(HotKeyAction::toggleEQ);
    EXPECT_EQ(vm->recordingAction(), HotKeyAction::toggleEQ);
    EXPECT_EQ(suspensions(), (std::vector<bool>{true, false, true}));
    vm->toggleRecording(HotKeyAction::toggleEQ);
    EXPECT_EQ(vm->recordingAction(), std::nullopt);
    EXPECT_EQ(suspensions(), (std::vector<bool>{true, false, true, false}));
    sent.clear();
    vm->stopRecording();
    EXPECT_TRUE(sent.empty()) << "stop while idle sends nothing";
}

TEST_F(RecorderFixture, AKeyAfterTheStoreIsGoneStopsAndSendsNothing) {
    std::vector<UIToCoreMessage> fromOther;
    auto other = std::make_unique<EQStore>();
    other->setMessageSender([&](const UIToCoreMessage& m) { fromOther.push_back(m); });
    std::function<bool(const RecordedKey&)> handler;
    // The model refers to a store that the test can destroy on its own. The clipboard callback is
    // empty because nothing is copied here.
    HotKeysViewModel orphan(*other, [&](std::function<bool(const RecordedKey&)> h) {
        handler = std::move(h);
        return std::make_shared<int>(0);
    }, nullptr);
    orphan.startRecording(HotKeyAction::toggleAB);
    fromOther.clear();
    // The store goes while the model is still recording. The next key is still swallowed and ends
    // the recording, but no update or resumption may be sent.
    other.reset();
    EXPECT_TRUE(handler(RecordedKey{keyQ, controlOption, {}}));
    EXPECT_EQ(orphan.recordingAction(), std::nullopt);
    EXPECT_TRUE(fromOther.empty());
}

TEST_F(RecorderFixture, AMonitorOfAModelThatIsGoneLetsKeysThrough) {
    vm->startRecording(HotKeyAction::toggleMixer);
    // Copies the handler so that it can be called after the model is destroyed. It must then
    // report the key as not handled, even for escape.
    auto handler = monitor;
    vm.reset();
    EXPECT_FALSE(handler(RecordedKey{HotKeysViewModel::escapeKeyCode, 0, {}}));
}

TEST_F(RecorderFixture, AWarningLivesThreeAndAHalfSecondsFromItsLatestShowing) {
    vm->showConflictWarning("one");
    // "one" would expire at 3.5 s. "two" is shown at 3 s and lasts until 6.5 s, so it is still
    // there at 6.4 s and gone 0.1 s later; the earlier timer must not remove it.
    dispatch.advance(3);
    vm->showConflictWarning("two");
    dispatch.advance(3.4);
    EXPECT_EQ(vm->conflictWarning(), std::string("two"));
    dispatch.advance(0.1);
    EXPECT_EQ(vm->conflictWarning(), std::nullopt);
}

TEST_F(RecorderFixture, ANewerCopyKeepsItsFeedbackForItsOwnSecondAndAHalf) {
    vm->copyURL("tavrix://open-eq");
    // The first copy is due to clear at 1.5 s and the second, made at 1 s, at 2.5 s. At 1.5 s the
    // shown address is no longer the first one, so it stays; it is present at 2.49 s and gone at
    // 2.5 s.
    dispatch.advance(1);
    vm->copyURL("tavrix://toggle-eq");
    dispatch.advance(0.5);
    EXPECT_EQ(vm->copiedURL(), std::string("tavrix://toggle-eq")) << "A's job leaves B";
    dispatch.advance(0.99);
    EXPECT_TRUE(vm->copiedURL().has_value());
    dispatch.advance(0.01);
    EXPECT_EQ(vm->copiedURL(), std::nullopt);
    EXPECT_EQ(clipboard, (std::vector<std::string>{"tavrix://open-eq", "tavrix://toggle-eq"}));
}

TEST_F(RecorderFixture, CopyingTheSameChipTwiceEndsOneAndAHalfSecondsAfterTheFirst) {
    vm->copyURL("tavrix://open-eq");
    dispatch.advance(1);
    // Copying the same address again does not extend the feedback. It still shows at 1.49 s and
    // goes at 1.5 s, when the first copy's time is up, not at 2.5 s.
    vm->copyURL("tavrix://open-eq");
    dispatch.advance(0.49);
    EXPECT_TRUE(vm->copiedURL().has_value());
    dispatch.advance(0.01);
    EXPECT_EQ(vm->copiedURL(), std::nullopt);
}

TEST_F(RecorderFixture, SwitchingARowOnChecksItsShortcutButSwitchingOffNeverWarns) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        // toggleMixer is given the shortcut of toggleEQ but is switched off, a state that is
        // allowed because a disabled binding takes no part in conflicts.
        s.hotKeyBindings["toggleMixer"] = {keyE, CarbonModifier::control | CarbonModifier::option, false};
    });
    vm->setBindingEnabled(HotKeyAction::toggleMixer, true);
    EXPECT_TRUE(vm->conflictWarning().has_value());
    EXPECT_FALSE(store.effectiveBinding(HotKeyAction::toggleMixer).enabled) << "stays off";
    EXPECT_TRUE(sent.empty());

    // Switching a row off removes the warning left by the refused attempt above and sends its
    // update without a conflict check.
    vm->setBindingEnabled(HotKeyAction::toggleEQ, false);
    EXPECT_EQ(vm->conflictWarning(), std::nullopt);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sentAs<UICommand::UpdateHotKeyBinding>(0)->binding.enabled);
    vm->setBindingEnabled(HotKeyAction::toggleMixer, true);
    EXPECT_TRUE(store.effectiveBinding(HotKeyAction::toggleMixer).enabled) << "the other row is off now";
}

TEST_F(RecorderFixture, ResetWhileRecordingResumesTheHotKeysFirst) {
    vm->startRecording(HotKeyAction::toggleMixer);
    vm->showConflictWarning("x");
    sent.clear();
    // Reset ends the recording first, so the resumption is sent before the reset command. It also
    // clears the warning shown above.
    vm->resetBindings();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sentAs<UICommand::SetHotKeysSuspended>(0)->value, false);
    EXPECT_NE(sentAs<UICommand::ResetHotKeyBindings>(1), nullptr);
    EXPECT_EQ(vm->conflictWarning(), std::nullopt);
}

TEST_F(RecorderFixture, ALayoutChangeBumpsTheRevisionOnTheNextTurn) {
    // The change is only queued here: the revision stays 0 until the dispatcher runs and is 1
    // afterwards.
    vm->keyboardLayoutDidChange();
    EXPECT_EQ(vm->keyboardLayoutRevision(), 0u);
    dispatch.runUntilIdle();
    EXPECT_EQ(vm->keyboardLayoutRevision(), 1u);
}
