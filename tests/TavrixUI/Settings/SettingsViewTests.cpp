/*
 * Runs a SettingsView against the fixture's store and checks what a user would see and what the
 * view sends. State goes in through givenCoreChange() on the store or a notice passed to
 * receive(); clicks on widgets found by object name come out as entries in the sent, alerts and
 * panels records. settle() stands between a change and the checks that need the view laid out or
 * redrawn again. Where no settle() follows a click, the test also shows that the view reacts
 * within the click itself. Looks are checked by grabbing a widget and comparing single pixels.
 */
#include "tests/TavrixUI/Settings/SettingsViewFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Settings/AppScenesCard.hpp"
#include "TavrixUI/Settings/SettingsPage.hpp"
#include "TavrixUI/Settings/SettingsTabButton.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QComboBox>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace tavrix;
using tavrix::test::givenCoreChange;
using tavrix::test::GrabProbe;
using tavrix::test::SettingsViewFixture;

namespace {

// Adds what the scrolling tests share. topInViewport() gives 0 when the widget's top edge lies
// exactly on the viewport's, and a negative value once it has scrolled past it.
struct SettingsViewTest : SettingsViewFixture {
    /// The top of a widget in the scroll area's viewport.
    int topInViewport(QWidget* w) const { return w->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y(); }
    QWidget* scenesCard() const { return find("audio_auto_scenes"); }
    // Replaces the whole rule map instead of adding to it: addRules(16) leaves exactly
    // com.example.app0 to com.example.app15, whatever was there before. The tests call it before
    // the view is made, so the card has its full height at the first layout.
    void addRules(int n) {
        std::map<std::string, std::string> rules;
        for (int i = 0; i < n; ++i) rules["com.example.app" + std::to_string(i)] = "builtin_flat";
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.appSceneRules = rules; });
    }
};

// The point is given in w's own coordinates and mapped into root's, because the grab was taken of
// root. w must be root itself or lie inside it, as mapTo() requires.
QColor sampleColour(const GrabProbe& grab, QWidget* w, QWidget& root, QPoint at) {
    return grab.pixel(w->mapTo(&root, at).x(), w->mapTo(&root, at).y());
}

} // namespace

// Takes three requests in turn: the anchor given at opening, the same anchor again by notice, and
// an anchor that names nothing. Each of them must leave no pending anchor behind, or a later
// layout could scroll the user away again.
TEST_F(SettingsViewTest, OpeningOnTheAudioTabWithTheScenesAnchorPutsTheCardAtTheTopOnce) {
    addRules(16); // a card taller than the viewport can reach the top
    open(SettingsTab::audio, "audio_auto_scenes");
    // Stops the test here, since topInViewport() would call mapTo() through a null pointer.
    ASSERT_NE(scenesCard(), nullptr);
    EXPECT_EQ(vm->pendingScrollAnchor(), std::nullopt);
    // Shows that the view had to move; a card that began at the top would meet the next check
    // without any scrolling.
    EXPECT_GT(view->scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(topInViewport(scenesCard()), 0);

    // Back to the top first, so the repeated request has a distance to cover and cannot pass by
    // standing still.
    view->scrollArea()->verticalScrollBar()->setValue(0);
    view->receive({WindowNotice::OpenSection{"audio", "audio_auto_scenes"}});
    settle();
    EXPECT_EQ(topInViewport(scenesCard()), 0) << "the same request again scrolls again";

    view->scrollArea()->verticalScrollBar()->setValue(0);
    view->receive({WindowNotice::OpenSection{"audio", "no_such_section"}});
    settle();
    EXPECT_EQ(vm->pendingScrollAnchor(), std::nullopt) << "an unknown anchor is cleared";
    // The bar was set to 0 just before, so 0 here means the unknown anchor moved nothing.
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), 0);
}

// Without addRules() the card is too short to reach the viewport's top, so the scroll stops at the
// bar's maximum.
TEST_F(SettingsViewTest, AShortScenesCardNearTheEndScrollsAsFarAsTheContentGoes) {
    open(SettingsTab::audio, "audio_auto_scenes");
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // Without this, a page that fits the viewport would pass the next check with 0 equal to 0.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// Builds the view by hand in place of open(), because the notice has to arrive while the window is
// still hidden. The model starts on the general tab with no anchor, so both the tab and the anchor
// come from the notice.
TEST_F(SettingsViewTest, AnAnchorWaitsForTheWindowToShow) {
    addRules(16);
    vm = std::make_shared<SettingsViewModel>(SettingsTab::general, std::nullopt);
    view = std::make_unique<SettingsView>(store, vm, env);
    view->resize(644, 564);
    view->receive({WindowNotice::OpenSection{"audio", "audio_auto_scenes"}});
    // Lets queued work run while the view is hidden; the anchor must outlast it, as a scroll
    // before the first showing has no final layout to aim at.
    dispatch.runUntilIdle();
    EXPECT_EQ(vm->pendingScrollAnchor(), std::string("audio_auto_scenes"));
    view->show();
    settle();
    EXPECT_EQ(vm->pendingScrollAnchor(), std::nullopt);
    EXPECT_EQ(topInViewport(scenesCard()), 0);
}

TEST_F(SettingsViewTest, TheTabBarSelectsTabsAndTheSectionFollows) {
    open(SettingsTab::general);
    EXPECT_EQ(view->shownSection(), "general");
    click(view->tabButton(SettingsTab::audio));
    EXPECT_EQ(vm->selectedTab(), SettingsTab::audio);
    EXPECT_TRUE(view->tabButton(SettingsTab::audio)->isSelected());
    EXPECT_FALSE(view->tabButton(SettingsTab::general)->isSelected());
    EXPECT_EQ(view->scrollArea()->widget(), view->page(SettingsTab::audio));
    EXPECT_EQ(view->shownSection(), "audio");
    // A second click on the tab already selected must keep its page in place.
    click(view->tabButton(SettingsTab::audio));
    EXPECT_EQ(view->scrollArea()->widget(), view->page(SettingsTab::audio));
    EXPECT_TRUE(sent.empty()) << "selecting a tab sends nothing";
}

// The two flags of colors() are selected, then hovered. Hovering may change the fill of an
// unselected tab only; a selected one keeps its fill and its accent symbol, in the light and the
// dark scheme alike. The second half checks the same rule on drawn pixels.
TEST_F(SettingsViewTest, ASelectedTabUnderThePointerKeepsTheSelectedLook) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const ThemePalette p{scheme, AppThemeMode::system, false};
        const auto selected = SettingsTabButton::colors(p, true, false);
        EXPECT_EQ(SettingsTabButton::colors(p, true, true).fill, selected.fill);
        EXPECT_EQ(SettingsTabButton::colors(p, true, true).symbol, p.accentBlue());
        EXPECT_NE(SettingsTabButton::colors(p, false, true).fill, SettingsTabButton::colors(p, false, false).fill);
    }
    open(SettingsTab::general);
    SettingsTabButton* general = view->tabButton(SettingsTab::general);
    // Four pixels in from the left edge at half height, to read the button's fill and not its
    // symbol or label. Each GrabProbe is a new picture, so the one taken after setHovered() shows
    // the new state.
    const QColor before = GrabProbe(*general).pixel(4, general->height() / 2);
    general->setHovered(true);
    EXPECT_EQ(GrabProbe(*general).pixel(4, general->height() / 2), before);
    SettingsTabButton* audio = view->tabButton(SettingsTab::audio);
    const QColor idle = GrabProbe(*audio).pixel(4, audio->height() / 2);
    audio->setHovered(true);
    EXPECT_NE(GrabProbe(*audio).pixel(4, audio->height() / 2), idle);
}

// The first click finds no answer queued, and the alert then counts as not confirmed: nothing is
// sent. The second click has one true answer and sends a single command.
TEST_F(SettingsViewTest, ResetAsksFirstAndSendsOnlyWhenConfirmed) {
    open(SettingsTab::general);
    click(find("resetAllButton"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, text(L10nKey::settingsResetConfirmTitle));
    EXPECT_EQ(alerts[0].cancelText, text(L10nKey::cancelButton));
    EXPECT_EQ(alerts[0].confirmText, text(L10nKey::resetButton));
    EXPECT_TRUE(sent.empty());
    // The flag must fall back after a refusal, or the question would still be pending at the next
    // click.
    EXPECT_FALSE(vm->showResetConfirm());

    answers = {true};
    click(find("resetAllButton"));
    // The size is asserted first because sentAs(0) reads the first entry.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::ResetAllSettingsToDefaults>(0), nullptr);
    settle();
    auto* status = find<StatusMessageRow>("backupStatusRow");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->message(), text(L10nKey::settingsResetSuccess));
}

TEST_F(SettingsViewTest, AThemeChangeRemakesTheButtonsLooksFromTheNewPalette) {
    SettingsView& v = open(SettingsTab::general);
    auto* reset = find<DrawnButton>("resetAllButton");
    auto* uninstall = find<DrawnButton>("uninstallButton");
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(uninstall, nullptr);
    WindowTheme dark;
    dark.mode = AppThemeMode::dark;
    // Built from the same three theme fields that applyTheme() receives below, so the expected
    // colours come from the palette rules and not from numbers written here.
    const ThemePalette after{dark.systemScheme(), dark.mode, dark.reduceTransparency};
    // A copy taken before the change. If both themes had the same fill, the checks after
    // applyTheme() would pass on a button that never changed, so the test stops in that case.
    const PaletteColor lightFill = reset->look().fill;
    ASSERT_NE(lightFill, after.raisedFill()) << "the two themes differ in the fill";
    v.applyTheme(dark);
    settle();
    EXPECT_EQ(reset->look().fill, after.raisedFill());
    EXPECT_EQ(reset->look().stroke, after.controlStroke());
    EXPECT_EQ(reset->look().ink, after.primaryInk());
    EXPECT_EQ(uninstall->look().ink, StandardColors::red) << "a role of its own stays";
    EXPECT_EQ(uninstall->look().fill, after.raisedFill());
}

TEST_F(SettingsViewTest, UninstallTakesTwoConfirmationsBeforeAnythingIsSent) {
    open(SettingsTab::general);
    // One refusal ends the sequence, so only the first question is recorded.
    answers = {false};
    click(find("uninstallButton"));
    EXPECT_EQ(alerts.size(), 1u) << "cancelling step 1 shows no step 2";
    EXPECT_TRUE(sent.empty());

    answers = {true, true};
    click(find("uninstallButton"));
    // The alerts add up over both attempts: one from the cancelled run and two from this one.
    // Indexes 1 and 2 are therefore the first and second step of the confirmed run.
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[1].confirmText, text(L10nKey::onboardingContinueButton));
    EXPECT_EQ(alerts[2].title, text(L10nKey::settingsUninstallFinalTitle));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sentAs<UICommand::PrepareForCleanUninstall>(0)->revealInFinder);
    // Both step flags must be down at the end, whichever way the questions were answered.
    EXPECT_FALSE(vm->showUninstallStep1() || vm->showUninstallStep2());
}

TEST_F(SettingsViewTest, BackupButtonsExportOnceAndImportThroughOnePanelOnTheSettingsWindow) {
    open(SettingsTab::general);
    click(find("exportBackupButton"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::RequestBackupExport>(0), nullptr);

    // Two clicks with no answer in between: the second arrives while the first panel is still open
    // and must not open another.
    click(find("importBackupButton"));
    click(find("importBackupButton"));
    ASSERT_EQ(panels->shown.size(), 1u) << "none while one is open";
    // A reference into the panel's record, so it is read in full before finish() closes the panel.
    const FilePanelRequest& request = panels->shown[0].request;
    EXPECT_EQ(panels->shown[0].parent, static_cast<UIWindowRef>(view.get()));
    EXPECT_EQ(request.kind, FilePanelRequest::Kind::open);
    EXPECT_EQ(request.allowedExtensions, (std::vector<std::string>{"json", "tavrix-backup"}));
    EXPECT_EQ(request.title, text(L10nKey::settingsImportBackupButton).toStdString());
    panels->finish(ModalResponse::cancel);
    settle();
    // Still the one export command from above: a cancelled import sends nothing and leaves no
    // status line.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(find("backupStatusRow")->isVisible());
}

TEST_F(SettingsViewTest, TheStatusLineTakesTheStoresMessageWithItsLookAndGoesWithIt) {
    open(SettingsTab::general);
    auto* status = find<StatusMessageRow>("backupStatusRow");
    EXPECT_FALSE(status->isVisible());
    store.showBackupStatus("It failed", true);
    settle();
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->message(), "It failed");
    // Near the right edge at half height, to read the row's background clear of the message. An
    // error is told by more red than green and a success by the reverse, so the exact shades may
    // change.
    const QColor errorFill = GrabProbe(*status).pixel(status->width() - 4, status->height() / 2);
    EXPECT_GT(errorFill.red(), errorFill.green());
    // The second message replaces the first while it still shows; the row must change its look as
    // well as its text.
    store.showBackupStatus("Restored", false);
    settle();
    const QColor fine = GrabProbe(*status).pixel(status->width() - 4, status->height() / 2);
    EXPECT_GT(fine.green(), fine.red());
    // Moves the test's clock on, so the message runs out without any real waiting.
    dispatch.advance(5);
    settle();
    EXPECT_FALSE(status->isVisible());
}

TEST_F(SettingsViewTest, TheLoginBadgeAndButtonShowOnlyWhileApprovalIsNeeded) {
    // Set before open(), so the badge and the button have to be right at the first showing and not
    // only after an update.
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.launchAtLoginEnabled = true;
        s.launchAtLoginStatus = LoginItemStatus::requiresApproval;
    });
    SettingsView& v = open(SettingsTab::general);
    QWidget* badge = find("loginApprovalBadge");
    QWidget* openButton = find("loginOpenButton");
    ASSERT_TRUE(badge->isVisible());
    ASSERT_TRUE(openButton->isVisible());
    const GrabProbe grab(v);
    // Five pixels in from the button's right edge, to miss its label. The grab is of the whole
    // window, hence the mapping through sampleColour().
    const QColor orange = sampleColour(grab, openButton, v, {openButton->width() - 5, openButton->height() / 2});
    EXPECT_TRUE(GrabProbe::isNear(orange, toQColor(v.look().accentOrange()), 12)) << orange.name().toStdString();
    test::writeScreenshot("settings-general", v);

    click(openButton);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::OpenLoginItemsSettings>(0), nullptr);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.launchAtLoginStatus = LoginItemStatus::enabled; });
    settle();
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(openButton->isVisible());
}

// Invert depends on the scroll switch: it starts greyed, ignores a click, and comes alive when
// scrolling is switched on through its own checkbox.
TEST_F(SettingsViewTest, TheInvertCheckboxIsGreyedWhileScrollingIsOff) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.menuBarScrollEnabled = false; });
    SettingsView& v = open(SettingsTab::general);
    auto* invert = find<SettingsToggle>("menuBarScrollInvertItem");
    ASSERT_NE(invert, nullptr);
    EXPECT_FALSE(invert->isEnabled());
    // Only the height of this point is used; the samples are taken at x = 2 on that line, where
    // the left edge of the box is drawn.
    const QPoint box = invert->indicatorRect().center();
    const QColor greyed = GrabProbe(*invert).pixel(2, box.y());
    click(invert);
    EXPECT_TRUE(sent.empty()) << "a greyed checkbox cannot be changed";

    click(find("menuBarScrollItem"));
    ASSERT_EQ(sent.size(), 1u);
    // No settle() before this check: the dependent checkbox must follow within the click.
    EXPECT_TRUE(invert->isEnabled()) << "switching scroll on enables it at once";
    const QColor enabled = GrabProbe(*invert).pixel(2, box.y());
    // Adds opacity and darkness into one strength. Two opaque pixels of lightness 200 and 230 give
    // 255 + 55 = 310 and 255 + 25 = 280, so the darker one counts as stronger.
    EXPECT_GT(enabled.alpha() + (255 - enabled.lightness()), greyed.alpha() + (255 - greyed.lightness()))
        << "the enabled box is drawn stronger";
    (void)v;
}

// Every control here follows one rule: choosing what is already in effect sends nothing, and a
// real change sends one command. The sent indexes 0, 1 and 2 therefore match the three changes
// made.
TEST_F(SettingsViewTest, SwitchesAndPickersOfTheAudioTabSendThroughTheStore) {
    // 15 has no segment of its own. It lies midway between 12 at index 2 and 18 at index 3, and
    // the lower one is shown.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.duckingDepthDB = 15; });
    open(SettingsTab::audio);
    auto* depth = find<SegmentedPicker>("duckingDepthPicker");
    EXPECT_EQ(depth->selected(), 2) << "15 dB shows -12 dB";
    // A click on the shown segment must not quietly rewrite the stored 15 as 12.
    click(depth, depth->segmentRect(2).center());
    EXPECT_TRUE(sent.empty()) << "the shown segment sends nothing";
    click(depth, depth->segmentRect(3).center());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::SetDuckingDepthDB>(0)->value, 18);
    EXPECT_EQ(depth->selected(), 3);

    auto* radios = find<RadioGroup>("surroundPolicyPicker");
    click(radios, radios->optionRect(radios->selected()).center());
    EXPECT_EQ(sent.size(), 1u) << "the policy in effect sends nothing";
    // With two options, 1 - selected is always the other one: 0 gives 1 and 1 gives 0. The test
    // thus holds whichever policy is the default.
    click(radios, radios->optionRect(1 - radios->selected()).center());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sentAs<UICommand::SetSurroundPolicy>(1), nullptr);

    auto* crossfeed = find<SettingsToggle>("autoHeadphoneCrossfeedItem");
    // Read from the store, so the check does not depend on the switch's default.
    const bool before = store.autoHeadphoneCrossfeed();
    click(crossfeed);
    EXPECT_EQ(crossfeed->isChecked(), !before);
    EXPECT_NE(sentAs<UICommand::ToggleAutoHeadphoneCrossfeed>(2), nullptr);
}

// Follows one card from empty to filled and back to empty. The card is opened with no rules, so
// every row, button and box that shows later must come from a store update.
TEST_F(SettingsViewTest, TheScenesCardShowsItsBoxRowsHintAndClearAllFromTheStore) {
    open(SettingsTab::audio);
    auto* card = view->findChild<AppScenesCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->recommendedBox()->isVisible()) << "no suggestions, no box";
    EXPECT_TRUE(card->emptyHint()->isVisible());
    EXPECT_FALSE(card->clearAllButton()->isVisible());
    EXPECT_TRUE(card->addRulePill()->isVisible());

    installed = {"com.colliderli.iina", "org.videolan.vlc"};
    // The keys sort the other way round from the names: a.beta comes before z.alpha, but Alpha
    // before beta. Alpha in the first row thus rules out a list in plain key order.
    AudioAppInfo beta;
    beta.appKey = "a.beta";
    beta.displayName = "beta";
    AudioAppInfo alpha;
    alpha.appKey = "z.alpha";
    alpha.displayName = "Alpha";
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = {beta, alpha}; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.appSceneRules = {{"a.beta", "builtin_flat"}, {"z.alpha", "builtin_cinema"}};
        s.autoAppScenesEnabled = true;
        s.activeAutoSceneAppKey = "z.alpha";
    });
    settle();
    EXPECT_FALSE(card->emptyHint()->isVisible());
    EXPECT_TRUE(card->clearAllButton()->isVisible());
    EXPECT_TRUE(card->recommendedBox()->isVisible());
    ASSERT_EQ(card->section().rows.size(), 2u);
    EXPECT_EQ(card->section().rows[0].displayName, "Alpha");
    QWidget* alphaRow = find("sceneRule:z.alpha");
    QWidget* betaRow = find("sceneRule:a.beta");
    ASSERT_TRUE(alphaRow && betaRow);
    EXPECT_LT(alphaRow->y(), betaRow->y());

    // A row squeezed below its minimum hint would cut off its controls.
    for (QWidget* row : {alphaRow, betaRow}) EXPECT_GE(row->height(), row->minimumSizeHint().height());
    const QColor activeFill = GrabProbe(*alphaRow).pixel(3, alphaRow->height() / 2);
    const QColor idleFill = GrabProbe(*betaRow).pixel(3, betaRow->height() / 2);
    // Compares blue minus red, so a neutral background cancels out. If the idle row reads 240,
    // 240, 240, its difference is 0 and the active row's blue must exceed its red by more than 8.
    EXPECT_GT(activeFill.blue() - activeFill.red(), idleFill.blue() - idleFill.red() + 8)
        << "the active row is tinted blue";
    view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
    test::writeScreenshot("settings-audio", *view);

    click(betaRow->findChild<QWidget*>("removeSceneRule"));
    // An empty list must stop the test, since size() - 1 on an unsigned 0 wraps round to a huge
    // index.
    ASSERT_FALSE(sent.empty());
    // Removing a rule uses the same command as setting one, with no preset. The last entry is
    // read, so the number of commands sent earlier does not matter.
    EXPECT_EQ(sentAs<UICommand::SetAppSceneRule>(sent.size() - 1)->presetID, std::nullopt);
    click(card->clearAllButton());
    EXPECT_NE(sentAs<UICommand::ClearAllAppSceneRules>(sent.size() - 1), nullptr);
    // No core change is given after the click, so the card empties on the click alone.
    EXPECT_TRUE(card->emptyHint()->isVisible());
    EXPECT_FALSE(card->clearAllButton()->isVisible());
}

// Each step changes the local library and gives the store the whole list again, as a save, a
// rename and a deletion would. The rule on a.beta keeps its preset throughout, so only the choices
// offered may change.
TEST_F(SettingsViewTest, AScenePickerFollowsPresetsSavedRenamedAndDeletedWhileTheWindowIsOpen) {
    NamedPreset night{"user_night", "Night", false, {}};
    std::vector<NamedPreset> library = store.presets();
    library.push_back(night);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = library;
        s.appSceneRules = {{"a.beta", "builtin_flat"}};
    });
    open(SettingsTab::audio);
    // A replaced row lingers hidden until its deferred deletion.
    auto picker = [this]() -> QComboBox* {
        // Looks the picker up anew at each call, because an update may replace the row; a pointer
        // kept from before could name a hidden or deleted one.
        for (QWidget* row : view->findChildren<QWidget*>("sceneRule:a.beta"))
            if (row->isVisible()) return row->findChild<QComboBox*>("scenePresetPicker");
        return nullptr;
    };
    // Gives an empty list when no row is visible, so a missing picker fails a check instead of
    // crashing.
    auto items = [&picker] {
        std::vector<std::string> out;
        for (int i = 0; picker() && i < picker()->count(); ++i) out.push_back(picker()->itemText(i).toStdString());
        return out;
    };
    // Compares whole names. "Late Night" does not count as "Night", which the check after the
    // rename relies on.
    auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    ASSERT_TRUE(has(items(), "Night"));

    library.push_back(NamedPreset{"user_podcast", "Podcast", false, {}});
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.presets = library; });
    settle();
    EXPECT_TRUE(has(items(), "Podcast")) << "a saved preset can be chosen";

    // Podcast was added last, so the entry before it is Night. Only its name changes; the id
    // user_night stays, which makes this a rename and not a new preset.
    library[library.size() - 2].name = "Late Night";
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.presets = library; });
    settle();
    EXPECT_TRUE(has(items(), "Late Night"));
    EXPECT_FALSE(has(items(), "Night")) << "a renamed preset shows its new name only";

    library.pop_back();
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.presets = library; });
    settle();
    EXPECT_FALSE(has(items(), "Podcast")) << "a deleted preset can no longer be chosen";
    // One item for each preset. This also rules out an empty list, on which the check for a
    // missing Podcast would pass.
    EXPECT_EQ(items().size(), library.size());
    ASSERT_NE(picker(), nullptr);
    // The item's data holds the preset's id, which does not move when names or positions in the
    // list do.
    EXPECT_EQ(picker()->currentData().toString(), "builtin_flat") << "the rule keeps its preset";
}
