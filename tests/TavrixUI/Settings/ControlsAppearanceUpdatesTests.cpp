/*
 * Drives the tabs of the settings window through the shared fixture. A test usually puts a state
 * into the store, opens a tab, clicks a widget found by its object name, and then checks the
 * widgets, the model state and the commands collected in sent. That list grows during a test, so
 * tests that refer to a message by its index clear it first or rely on nothing having been sent
 * yet. What a tab takes from env has to be set before open(). Clipboard texts and opened links are
 * recorded, and timed changes are reached by advancing dispatch.
 */
#include "tests/TavrixUI/Settings/SettingsViewFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Settings/HotKeysSettingsSection.hpp"
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"
#include "TavrixUI/Settings/SettingsPage.hpp"
#include "TavrixUI/Settings/SettingsTabButton.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

using namespace tavrix;
using tavrix::test::givenCoreChange;
using tavrix::test::givenSnapshot;
using tavrix::test::GrabProbe;
using tavrix::test::SettingsViewFixture;

namespace {

struct TabsTest : SettingsViewFixture {
    // The raw name is a string_view and need not end in a zero byte, so its size is passed along
    // with its pointer.
    QWidget* row(HotKeyAction a) const {
        const std::string_view raw = json::toRaw(a);
        return find(QString::fromLatin1("hotKeyRow:") + QString::fromUtf8(raw.data(), qsizetype(raw.size())));
    }
    // The chips of the rows share one object name, so the search starts from the action's own row.
    // That row must exist, because the result is dereferenced.
    DrawnButton* chip(HotKeyAction a) const { return row(a)->findChild<DrawnButton*>("shortcutChip"); }
    // The object name holds the whole example address for the word and not just the word shown on
    // the chip.
    DrawnButton* urlChip(const std::string& word) const {
        return find<DrawnButton>(QString::fromStdString("urlChip:" + AppIdentity::urlExample(word)));
    }
    // Counts commands of one type at any position since sent was last cleared, where sentAs looks
    // at a single index.
    template <class C> size_t count() const {
        size_t n = 0;
        for (auto& c : sent) n += std::holds_alternative<C>(c.command.value);
        return n;
    }
    /// The chip's fill at its left inner edge.
    static QColor fillOf(QWidget* w) { return GrabProbe(*w).pixel(4, w->height() / 2); }
    // The palette colour is made opaque first, so that its own transparency plays no part in the
    // comparison.
    static bool near(const QColor& a, const PaletteColor& b, int tolerance = 10) {
        return GrabProbe::isNear(a, toQColor(b.withAlpha(1)), tolerance);
    }
    // Sends the two events Qt sends for a real key: ShortcutOverride, with which a widget can
    // claim the key before shortcuts see it, and then KeyPress. The result is what sendEvent
    // reported for the KeyPress alone.
    bool keyPress(QWidget* target, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent override(QEvent::ShortcutOverride, key, mods);
        QApplication::sendEvent(target, &override);
        QKeyEvent press(QEvent::KeyPress, key, mods);
        const bool delivered = QApplication::sendEvent(target, &press);
        settle();
        return delivered;
    }
};

} // namespace

TEST_F(TabsTest, TheControlsTabAsksForTheTrustWhenShownAndEndsARecordingWhenLeft) {
    // Starting on another tab makes the switch to the controls tab the action under test.
    open(SettingsTab::general);
    click(view->tabButton(SettingsTab::controls));
    EXPECT_EQ(count<UICommand::RefreshAccessibilityTrust>(), 1u);
    click(chip(HotKeyAction::toggleMixer));
    EXPECT_EQ(view->hotKeys().recordingAction(), HotKeyAction::toggleMixer);
    EXPECT_TRUE(view->isRecordingHotKey());
    // Leaving the tab ends the recording but must keep this warning. Hiding the window, tested
    // further down, is what clears it.
    view->hotKeys().showConflictWarning("still here");
    sent.clear();
    click(view->tabButton(SettingsTab::audio));
    EXPECT_EQ(view->hotKeys().recordingAction(), std::nullopt);
    // The one message turns the suspension of the hot keys off again; no binding is sent, because
    // no key was pressed.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sentAs<UICommand::SetHotKeysSuspended>(0)->value);
    EXPECT_EQ(view->hotKeys().conflictWarning(), std::string("still here"));
}

TEST_F(TabsTest, AKeyPressWhileRecordingBecomesTheBindingAndNoShortcutFires) {
    open(SettingsTab::controls);
    click(chip(HotKeyAction::toggleAB));
    sent.clear();
    // Meta is the control key and Alt the option key here.
    EXPECT_TRUE(keyPress(view.get(), Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_EQ(view->hotKeys().recordingAction(), HotKeyAction::toggleAB) << "a modifier key alone keeps recording";
    // Q has the key code 12, and Qt's Meta and Alt become control and option, so the expected
    // binding is {12, control | option, true}.
    keyPress(view.get(), Qt::Key_Q, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(view->hotKeys().recordingAction(), std::nullopt);
    // The new binding must be the first of the two messages, since it is read at index 0 below.
    ASSERT_EQ(sent.size(), 2u);
    const auto* update = sentAs<UICommand::UpdateHotKeyBinding>(0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->binding, (HotKeyBinding{12, CarbonModifier::control | CarbonModifier::option, true}));
    EXPECT_EQ(update->action, HotKeyAction::toggleAB);
    EXPECT_EQ(chip(HotKeyAction::toggleAB)->text().toStdString(), update->binding.displayString());
}

TEST_F(TabsTest, AModifiedKeyWithoutACodeWarnsAndEndsTheRecording) {
    open(SettingsTab::controls);
    click(chip(HotKeyAction::toggleMixer));
    sent.clear();
    // This key has no code that a binding could hold. The recording therefore ends with a warning
    // that names the combination, and the single message sent is the end of the suspension, not a
    // binding.
    keyPress(view.get(), Qt::Key_Launch1, Qt::ControlModifier);
    EXPECT_EQ(view->hotKeys().recordingAction(), std::nullopt);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sentAs<UICommand::SetHotKeysSuspended>(0)->value);
    EXPECT_EQ(view->hotKeys().conflictWarning(), formatLocalized(L10nKey::hotKeyReservedSystemWarning, store.language(),
                                                                 std::string("Ctrl+Launch (1)")));
    EXPECT_TRUE(find("conflictBanner")->isVisible());
}

TEST_F(TabsTest, HidingTheWindowClearsTheWarning) {
    open(SettingsTab::controls);
    view->hotKeys().showConflictWarning("shown before the window hid");
    settle();
    ASSERT_TRUE(find("conflictBanner")->isVisible());
    view->hide();
    settle();
    EXPECT_EQ(view->hotKeys().conflictWarning(), std::nullopt);
    view->show();
    settle();
    EXPECT_EQ(view->hotKeys().conflictWarning(), std::nullopt) << "the next opening starts without it";
}

TEST_F(TabsTest, ShortcutChipsNameTheKeysTheGrabHolds) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        // Key code 14 is E, and the command modifier is shown as Ctrl here. The mixer's binding is
        // not touched, so its chip shows the default.
        s.hotKeyBindings["toggleEQ"] = HotKeyBinding{14, CarbonModifier::command | CarbonModifier::shift, true};
    });
    open(SettingsTab::controls);
    EXPECT_EQ(chip(HotKeyAction::toggleMixer)->text(), "Meta+Alt+M");
    EXPECT_EQ(chip(HotKeyAction::toggleEQ)->text(), "Ctrl+Shift+E");
    test::writeScreenshot("settings-hotkeys", *view);
}

TEST_F(TabsTest, RowsFollowTheMasterSwitchAndShowTheirIssues) {
    // Giving the mixer the EQ's default binding makes a duplicate, and both rows must be marked
    // for it. A duplicate has no tooltip, while a failed registration has one with the error code,
    // so the two kinds of issue can be told apart.
    HotKeyBinding same = defaultBinding(HotKeyAction::toggleEQ);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.hotKeyBindings["toggleMixer"] = same;
        s.hotKeyRegistrationErrors = {{"toggleAB", -9878}};
    });
    open(SettingsTab::controls);
    auto issue = [&](HotKeyAction a) { return row(a)->findChild<QWidget*>("bindingIssue"); };
    EXPECT_TRUE(issue(HotKeyAction::toggleMixer)->isVisible());
    EXPECT_TRUE(issue(HotKeyAction::toggleEQ)->isVisible());
    EXPECT_TRUE(issue(HotKeyAction::toggleMixer)->toolTip().isEmpty());
    EXPECT_FALSE(issue(HotKeyAction::toggleMicLock)->isVisible());
    EXPECT_EQ(issue(HotKeyAction::toggleAB)->toolTip().toStdString(),
              formatLocalized(L10nKey::hotKeySystemConflictWithCode, store.language(),
                              L10n::tr(L10nKey::hotKeySystemConflictHint, store.language()), int64_t(-9878)));

    // The master switch disables the chip and the individual switch of every action, while the
    // reset button stays usable.
    click(find("hotKeysEnableToggle"));
    ASSERT_FALSE(store.hotKeysEnabled());
    for (HotKeyAction a : json::allCases<HotKeyAction>()) {
        EXPECT_FALSE(chip(a)->isEnabled());
        EXPECT_FALSE(row(a)->findChild<QWidget*>("bindingEnabled")->isEnabled());
    }
    EXPECT_TRUE(find("resetHotKeysButton")->isEnabled());
}

TEST_F(TabsTest, ARecordingChipShowsThePromptOnTheAccentAndACopiedChipIsGreen) {
    SettingsView& v = open(SettingsTab::controls);
    click(chip(HotKeyAction::toggleEQ));
    EXPECT_EQ(chip(HotKeyAction::toggleEQ)->text(), text(L10nKey::hotKeysRecordPrompt));
    // The fill is read from the rendered chip, so this checks what is painted and not just a
    // stored state.
    EXPECT_TRUE(near(fillOf(chip(HotKeyAction::toggleEQ)), v.look().accentBlue()))
        << fillOf(chip(HotKeyAction::toggleEQ)).name().toStdString();
    test::writeScreenshot("settings-controls", v);

    click(urlChip("toggle-eq"));
    EXPECT_EQ(clipboard.back(), AppIdentity::urlExample("toggle-eq"));
    EXPECT_EQ(urlChip("toggle-eq")->text(), text(L10nKey::diagnosticsCopied));
    EXPECT_TRUE(near(fillOf(urlChip("toggle-eq")), v.look().accentGreen())) << fillOf(urlChip("toggle-eq")).name().toStdString();
    // The copied state is temporary. Advancing the clock by 1.5 seconds is enough for the chip to
    // show its own word again, without a real wait.
    dispatch.advance(1.5);
    settle();
    EXPECT_EQ(urlChip("toggle-eq")->text(), "toggle-eq");
}

TEST_F(TabsTest, WithoutAutomationOnlyTheFirstThreeChipsLookAvailable) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.allowExternalURLAutomation = false; });
    open(SettingsTab::controls);
    // Compared by blue minus red, because an available chip is tinted blue. Its difference must
    // exceed that of an unavailable chip by more than 8, so a barely visible change does not pass.
    const QColor available = fillOf(urlChip("open-settings"));
    const QColor unavailable = fillOf(urlChip("mic-lock"));
    EXPECT_GT(available.blue() - available.red(), unavailable.blue() - unavailable.red() + 8);
    EXPECT_EQ(fillOf(urlChip("open-mixer")), available);
    EXPECT_EQ(fillOf(urlChip("preset/Flat")), unavailable);
    // The chips must follow the switch in place; the tab is not opened again.
    click(find("urlAutomationEnableToggle"));
    EXPECT_EQ(fillOf(urlChip("mic-lock")), available);

    struct Case {
        int width, columns;
    };
    // The widths sit at the edges of the steps, which are 128 apart: 122 gives one column, 250 two
    // and 378 three. 249 is one short of two columns, and 505 is one short of 122 + 3 × 128 = 506,
    // so it stays at three.
    for (Case c : {Case{378, 3}, Case{505, 3}, Case{249, 1}, Case{250, 2}, Case{122, 1}})
        EXPECT_EQ(ChipGrid::columnsFor(c.width), c.columns) << c.width;
}

TEST_F(TabsTest, TheVolumeKeyStripFollowsInterceptionPermissionAndTap) {
    struct Case {
        bool e, t, f;
        const char* strip; // none: hidden
        bool badge;
    };
    // The rows fix the order in which the conditions count. With interception off there is no
    // strip, whatever the trust. A missing permission is reported before a failed tap, as the
    // second row has both. The badge needs interception, trust and a working tap together.
    const Case cases[] = {
        {false, true, false, nullptr, false},
        {true, false, true, "volumeKeysPermissionNeeded", false},
        {true, true, true, "volumeKeysTapFailed", false},
        {true, true, false, "volumeKeysTrustedStatus", true},
    };
    open(SettingsTab::controls);
    for (const Case& c : cases) {
        givenSnapshot(store, [&](CoreStateSnapshot& s) {
            s.volumeKeyInterceptEnabled = c.e;
            s.isAccessibilityTrustedForVolumeKeys = c.t;
            s.volumeKeyTapFailed = c.f;
        });
        settle();
        EXPECT_EQ(find("volumeKeysStatusStrip")->isVisible(), c.strip != nullptr) << c.e << c.t << c.f;
        EXPECT_EQ(find("volumeKeysActiveBadge")->isVisible(), c.badge) << c.e << c.t << c.f;
        EXPECT_EQ(find("volumeKeysReplaceHUDToggle")->isEnabled(), c.e);
        if (c.strip) {
            // The table holds the raw name of the text's key, which is turned into the key and
            // then translated.
            EXPECT_EQ(find<QLabel>("volumeKeysStatusText")->text(), text(*l10nKeyFromRaw(c.strip)));
        }
    }
    // This desktop has no settings pane for the permission: a note stands where Grant would.
    givenSnapshot(store, [](CoreStateSnapshot& s) { s.volumeKeyInterceptEnabled = true; });
    // The last case had trust granted and this snapshot does not mention it, yet the missing
    // permission is expected. The snapshot therefore starts from defaults and does not build on
    // the state before it.
    settle();
    EXPECT_FALSE(find("volumeKeysStatusButton")->isVisible()) << "no Grant button that opens nothing";
    auto* note = find<QLabel>("volumeKeysNoSettingsPane");
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "This desktop has no settings pane for the volume-key permission.");
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the whole note shows";
    givenSnapshot(store, [](CoreStateSnapshot& s) {
        s.volumeKeyInterceptEnabled = true;
        s.isAccessibilityTrustedForVolumeKeys = true;
        s.volumeKeyTapFailed = true;
    });
    settle();
    EXPECT_FALSE(note->isVisible());
    ASSERT_TRUE(find("volumeKeysStatusButton")->isVisible());
    sent.clear();
    // With trust granted and the tap failed, the same button means retry: it asks for the trust to
    // be checked again and must not request the permission.
    click(find("volumeKeysStatusButton"));
    EXPECT_EQ(count<UICommand::RefreshAccessibilityTrust>(), 1u) << "Retry still retries";
    EXPECT_EQ(count<UICommand::RequestVolumeKeyAccessibilityPermission>(), 0u);
}

TEST_F(TabsTest, ThemeTilesSendOnlyANewModeAndTheGlassRowFollowsTheFlag) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.themeMode = AppThemeMode::light; });
    int themeCallbacks = 0;
    store.setOnThemeChanged([&] { ++themeCallbacks; });
    SettingsView& v = open(SettingsTab::appearance);
    // Light is already the mode, so this click sends nothing and runs no callback. The click on
    // the dark tile below therefore gives message 0, and the meters switch after it gives message
    // 1.
    click(find("themeTile:light"));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(themeCallbacks, 0);
    test::writeScreenshot("settings-appearance", v);
    click(find("themeTile:dark"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::SetThemeMode>(0)->value, AppThemeMode::dark);
    EXPECT_EQ(themeCallbacks, 1);
    EXPECT_EQ(store.clientSeqState().pendingLocalEditSeq(), sent[0].clientSeq) << "marked as a local edit";

    // Read before the click, because the command must carry the opposite of the old value.
    const bool before = store.liveAllAppMeters();
    click(find("liveAllAppMetersItem"));
    EXPECT_EQ(sentAs<UICommand::SetLiveAllAppMeters>(1)->value, !before);

    EXPECT_EQ(find<QLabel>("glassStatusText")->text(), text(L10nKey::settingsGlassActiveStatus));
    // This theme goes straight to the view and not through the store, so the row must follow what
    // the window is given.
    WindowTheme reduced;
    reduced.mode = AppThemeMode::dark;
    reduced.reduceTransparency = true;
    v.applyTheme(reduced);
    settle();
    EXPECT_EQ(find<QLabel>("glassStatusText")->text(), text(L10nKey::settingsNoCompositorOpaqueStatus));
    EXPECT_FALSE(find("displayAccessibilityButton")->isEnabled()) << "no desktop settings address here";
}

// Surfaces are opaque here only because no compositor runs, and the row says so in every
// language; a Display Settings button with no pane to open is disabled with the note beside it
// that says why, as the volume keys' strip has; a desktop with an address has neither.
TEST_F(TabsTest, WithoutACompositorTheGlassRowSaysWhySurfacesAreOpaqueAndTheDisabledButtonWhy) {
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::de, AppLanguage::ja}) {
        SCOPED_TRACE(std::string(json::toRaw(language)));
        // The language is put into the store before the tab is opened, and the tab is opened again
        // in each round, so the texts are checked as that language first shows them.
        givenCoreChange(store, [language](CoreStateSnapshot& s) { s.language = language; });
        SettingsView& v = open(SettingsTab::appearance);
        WindowTheme opaque;
        opaque.mode = AppThemeMode::dark;
        opaque.reduceTransparency = true;
        v.applyTheme(opaque);
        settle();
        // Read from the table: a key missing there would read as its own name on both sides.
        auto shipped = [language](const char* key) {
            return QString::fromStdString(L10n::trRaw(key, language).value());
        };
        const QString status = find<QLabel>("glassStatusText")->text();
        EXPECT_EQ(status, shipped("settingsNoCompositorOpaqueStatus"));
        EXPECT_NE(status, text(L10nKey::settingsReduceTransparencyActiveStatus)) << "no such setting here";
        QWidget* button = find("displayAccessibilityButton");
        EXPECT_FALSE(button->isEnabled());
        auto* note = find<QLabel>("displaySettingsNoSettingsPane");
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), shipped("settingsDisplayNoSettingsPane"));
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the whole note shows";
        // Both positions are mapped to the window's coordinates, since rectangles relative to
        // different parents could not be compared.
        const QRect noteRect(note->mapTo(&v, QPoint()), note->size());
        const QRect buttonRect(button->mapTo(&v, QPoint()), button->size());
        EXPECT_FALSE(noteRect.intersects(buttonRect));
        if (language == AppLanguage::en) test::writeScreenshot("settings-appearance-no-compositor", v);
    }
    // The address is set before the tab is opened once more. With it the button is enabled and the
    // note is gone.
    env.displayAccessibilitySettingsURL = "x-desktop-settings://display";
    open(SettingsTab::appearance);
    EXPECT_TRUE(find("displayAccessibilityButton")->isEnabled());
    EXPECT_FALSE(find("displaySettingsNoSettingsPane")->isVisible());
}

TEST_F(TabsTest, AnAdHocBuildHasNoAutomaticChecksAndEveryOutcomeHasItsPanel) {
    // The store is told that automatic checks are on, but the ad hoc flag outweighs it: the toggle
    // shows off and cannot be changed.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isAdHocBuild = true; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.automaticUpdateChecksEnabled = true; });
    SettingsView& v = open(SettingsTab::updates);
    auto* autoCheck = find<SettingsToggle>("updatesAutoCheckToggle");
    EXPECT_FALSE(autoCheck->isChecked());
    EXPECT_FALSE(autoCheck->isEnabled());
    EXPECT_EQ(find<QLabel>("updatesHint")->text(), text(L10nKey::updatesAdHocBetaHint));

    // UpdateAvailable must stay last, because the checks after the loop look at the panel that it
    // leaves open.
    const std::pair<UpdateCheckOutcome, const char*> outcomes[] = {
        {UpdateCheckOutcome::UpToDate{"1.2"}, "updateOutcome:upToDate"},
        {UpdateCheckOutcome::SparkleManaged{}, "updateOutcome:sparkleManaged"},
        {UpdateCheckOutcome::Unavailable{UpdateUnavailableReason{UpdateUnavailableReason::UnreachableHost{"x"}}},
         "updateOutcome:unavailable"},
        {UpdateCheckOutcome::UpdateAvailable{"2.0", "https://example.org/get", std::nullopt, true, true},
         "updateOutcome:updateAvailable"},
    };
    for (const auto& [outcome, name] : outcomes) {
        store.handleUpdateCheckResult(outcome);
        settle();
        EXPECT_NE(find(name), nullptr) << name;
    }
    EXPECT_NE(find("installCommandRow"), nullptr) << "an ad hoc update offers the install command";
    auto* command = find<QLabel>("installCommandText");
    ASSERT_NE(command, nullptr);
    // The label shows the command with an ellipsis, U+2026, in place of its middle. Both ends must
    // survive, and the shortened text must fit the width inside the label.
    const QString shown = command->text();
    EXPECT_TRUE(shown.startsWith("sh -c 't=")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("exit $s'")) << "cut in the middle, its end stays: " << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(command->fontMetrics().horizontalAdvance(shown), command->contentsRect().width());
    test::writeScreenshot("settings-updates", v);
    click(find("downloadUpdateButton"));
    ASSERT_EQ(workspace.openedURLs().size(), 1u);
    EXPECT_EQ(workspace.openedURLs()[0], AppIdentity::downloadPageURL) << "ad hoc: the download page, whatever the update says";

    // A selection of the cut text copies the command, not the characters shown.
    command->setSelection(0, int(shown.size()));
    // Without a selection the shortcut below would have nothing to copy, and its check would say
    // nothing about selected text.
    ASSERT_TRUE(command->hasSelectedText());
    // The same pair of events as in keyPress, sent here to the label because it is the label that
    // must replace the copied text.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent copyKey(type, Qt::Key_C, Qt::ControlModifier, "c");
        QCoreApplication::sendEvent(command, &copyKey);
    }
    ASSERT_FALSE(clipboard.empty());
    EXPECT_EQ(clipboard.back(), std::string(AppIdentity::oneLineUpdateCommand));
    EXPECT_EQ(command->contextMenuPolicy(), Qt::NoContextMenu) << "no menu copies the cut text";
    // The button below copies the same command, so the old entry is removed to make sure the next
    // check sees the button's own copy.
    clipboard.clear();

    click(find("copyUpdateCommandButton"));
    EXPECT_EQ(clipboard.back(), std::string(AppIdentity::oneLineUpdateCommand));
    EXPECT_TRUE(vm->copiedUpdateCommand());

    sent.clear();
    // Starting a check drops the last outcome and hides its panel at once. The button is disabled
    // while the check runs, so a click cannot start a second one.
    click(find("checkNowButton"));
    EXPECT_EQ(store.latestUpdateOutcome(), std::nullopt);
    EXPECT_TRUE(store.isCheckingForUpdates());
    EXPECT_FALSE(find("checkNowButton")->isEnabled());
    EXPECT_FALSE(find("updateOutcomeHolder")->isVisible());
    EXPECT_EQ(count<UICommand::CheckForUpdatesManual>(), 1u);
}

TEST_F(TabsTest, TheLegalCardHoldsTheLegalButtonAndFourLinks) {
    open(SettingsTab::updates);
    EXPECT_EQ(find("aboutButton"), nullptr) << "no about callback, no about button";
    click(find("legalButton"));
    EXPECT_FALSE(vm->showLegalSheet()) << "without a sheet the flag does not stay set";
    for (const char* link : {"settingsWebsiteLink", "settingsSupportLink", "settingsPrivacyLink", "settingsTermsLink"})
        click(find(link));
    // The addresses are compared in click order, which also pins which link opens which page.
    EXPECT_EQ(workspace.openedURLs(), (std::vector<std::string>{std::string(AppIdentity::websiteURL), std::string(AppIdentity::supportURL),
                                                std::string(AppIdentity::privacyURL), std::string(AppIdentity::termsURL)}));
    test::RecordingToast toast;
    ExternalLinks::setFailureToast(&toast, [this] { return store.language(); });
    workspace.setOpenURLSucceeds(false);
    for (const char* link : {"settingsWebsiteLink", "settingsSupportLink"}) click(find(link));
    workspace.setOpenURLSucceeds(true);
    // The toast is a local object registered with static functions, so it is unregistered before
    // it goes out of scope. This comes before the ASSERT below, which could otherwise end the test
    // with the pointer still set.
    ExternalLinks::setFailureToast(nullptr, nullptr);
    ASSERT_EQ(toast.shown.size(), 2u) << "a link the desktop would not open is told";
    EXPECT_EQ(toast.shown[1].text, "This desktop could not open the link.");
    QWidget* terms = find("settingsTermsLink");
    QWidget* website = find("settingsWebsiteLink");
    EXPECT_GT(terms->y(), website->y()) << "terms alone on the second row";
    EXPECT_EQ(terms->x(), website->x());

    int abouts = 0;
    // The button depends on this callback being set when the tab is opened, hence the second
    // open().
    env.openAbout = [&] { ++abouts; };
    open(SettingsTab::updates);
    click(find("aboutButton"));
    EXPECT_EQ(abouts, 1);
}
