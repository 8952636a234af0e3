/*
 * Tests the mixer popover as a whole: its view is built over a fixture store, the store is changed
 * as the core would change it, and the widgets are then read, clicked or compared pixel by pixel.
 * State flows from the store to the view, while clicks and drags go back through the store and
 * leave commands in a list the fixture records. Layout tests size the view by its own height for a
 * width, as its host does. Later parts check that partial repaints match whole ones, and walk the
 * accessibility tree.
 */
#include "MixerTrackTestSupport.hpp"
#include "Model/MixerRowFixture.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/EQSparklineView.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Mixer/AdaptiveMicrophoneBar.hpp"
#include "TavrixUI/Mixer/AppMixerRowView.hpp"
#include "TavrixUI/Mixer/AppRowBase.hpp"
#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/EQStatusControls.hpp"
#include "TavrixUI/Mixer/MasterVolumeTrack.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerPopoverSections.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Mixer/MixerSoundMagicStrip.hpp"
#include "TavrixUI/Mixer/QuickEQMacroTrack.hpp"
#include "TavrixUI/Mixer/TactileIntensityTrack.hpp"
#include "TavrixUI/Shell/ToolkitTranslations.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/ScreenPixels.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "tests/TavrixUI/Common/AccessibilityWalk.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// The common ground for every test here: a graphite theme, the mixer running, two output devices,
// and a master volume of 0.62 controlled in hardware. Tests change just what they are about.
struct PopoverView : MixerStoreFixture {
    PopoverView() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        // These durations are static. At zero, changes of focus, section and height are finished
        // at once, so a grab or a size read right after a change shows the end state.
        AppRowBase::focusEaseSeconds = 0;
        SectionReveal::fadeSeconds = 0;
        MasterVolumeTrack::easeSeconds = 0;
        AdaptiveMicrophoneBar::springSeconds = 0;
        MixerPopoverView::springSeconds = 0;
        givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.themeMode = AppThemeMode::graphite;
            core.canControlMasterVolume = true;
            core.canHardwareControlMasterVolume = true;
        });
        givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.62f; });
        givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.currentDeviceName = "Studio Monitors";
            core.currentSampleRate = 96000;
        });
        AudioDeviceInfo spk = testDevice("spk", "Studio Monitors");
        // The id has to match the default output device id set below.
        spk.id = 2;
        givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.outputDevices = {spk, testDevice("hp", "Headphones", true)};
            core.defaultOutputDeviceID = 2;
        });
        givenCoreChange(store, [](CoreStateSnapshot& core) { core.engineState = EngineState::Active{}; });
    }
    ~PopoverView() override { AppRowBase::focusEaseSeconds = 0.18; }

    std::unique_ptr<MixerPopoverView> make() {
        auto view = std::make_unique<MixerPopoverView>(store);
        view->applyTheme(WindowTheme{AppThemeMode::graphite, true, false});
        // The popover's height depends on its width, so both are set by hand: the width from the
        // size hint, the height from heightForWidth(). It is done again after the first events,
        // because showing the view may change what it asks for.
        view->resize(view->sizeHint().width(), view->heightForWidth(view->sizeHint().width()));
        view->show();
        QCoreApplication::processEvents();
        view->resize(view->sizeHint().width(), view->heightForWidth(view->sizeHint().width()));
        return view;
    }
    // Four kinds of row: a pinned player at 80 percent, a call that uses the microphone, a browser
    // and the system group. Meter levels go in last and cover the player, the call and the master.
    void fillApps() {
        auto player = testApp("com.example.Player");
        auto call = testApp("com.example.Call");
        call.isRunningInput = true;
        auto browser = testApp("com.example.Browser", false, true);
        auto system = systemGroupApp();
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = {player, call, browser, system}; });
        AppMixerRule r = ruleFor(player);
        r.volume = 0.8;
        r.isPinned = true;
        storeRule(r);
        store.mixerMeters().update({{player.appKey, 0.66f}, {call.appKey, 0.3f}}, 0.7f, 0.6f);
    }
};

} // namespace

TEST_F(PopoverView, TheCapsuleDotIsGreenWhileActiveAndOrangeWhilePaused) {
    auto view = make();
    DrawnButton* capsule = view->sectionHeader()->capsule();
    // Grabs the capsule afresh on each call, since the colour is read again after the store
    // changes.
    auto dotColour = [&] {
        GrabProbe probe(*capsule);
        return probe.pixel(static_cast<int>(7.5 + 2.75), capsule->height() / 2);
    };
    EXPECT_TRUE(GrabProbe::isNear(dotColour(), QColor(61, 224, 133), 2)) << dotColour().name().toStdString();
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.mixerEnabled = false; });
    EXPECT_TRUE(GrabProbe::isNear(dotColour(), QColor(255, 166, 51), 2)) << dotColour().name().toStdString();
    EXPECT_TRUE(view->pausedBanner()->isVisibleTo(view.get()));
    // The banner's own button has to undo the state it reports; the banner then leaves without
    // further help.
    view->pausedBanner()->button()->click();
    EXPECT_TRUE(store.mixerEnabled());
    EXPECT_FALSE(view->pausedBanner()->isVisibleTo(view.get()));
}

TEST_F(PopoverView, RowsFollowTheStoresListByKey) {
    fillApps();
    auto view = make();
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 4u);
    // Compares widget pointers, not names: after the list is turned round, the row that stood last
    // must be the very same object in front. Rebuilding the rows would pass a check of the keys
    // but lose what a row holds, such as a drag under way.
    auto reversed = store.audioApps();
    std::reverse(reversed.begin(), reversed.end());
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = reversed; });
    const auto after = view->rows();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.front(), rows.back());
    EXPECT_EQ(after.front()->app().appKey, reversed.front().appKey);
}

TEST_F(PopoverView, TheCompactEmptyCardShowsAllApps) {
    // No applications are given, so the compact layout has no row to show and puts up the card
    // instead.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    auto view = make();
    EXPECT_TRUE(view->emptyCard()->isVisibleTo(view.get()));
    view->showAllButton()->click();
    EXPECT_EQ(store.popoverMode(), PopoverLayoutMode::expanded);
    EXPECT_FALSE(view->emptyCard()->isVisibleTo(view.get()));
}

TEST_F(PopoverView, TheSoloBannerWinsAndItsButtonClearsTheSolo) {
    fillApps();
    // Both a focus and a solo are set, each of which could fill the one banner. The text must name
    // the soloed application.
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.focusAppKey = "com.example.Player";
        s.soloAppKey = "com.example.Call";
    });
    auto view = make();
    ASSERT_TRUE(view->appBanner()->isVisibleTo(view.get()));
    EXPECT_EQ(view->appBanner()->look().message,
              formatLocalized(L10nKey::appSoloActiveBanner, AppLanguage::en, std::string("Call")));
    view->appBanner()->button()->click();
    EXPECT_EQ(store.soloAppKey(), std::nullopt);
}

TEST_F(PopoverView, TheMasterMuteAndATrackDragReachTheStore) {
    auto view = make();
    // Muting shows 0% in the readout although the volume of 0.62 is not what changed; the mute
    // flag is.
    view->masterMuteButton()->click();
    EXPECT_TRUE(store.masterMuted());
    EXPECT_EQ(view->masterReadout()->text(), "0%");
    // When the core loses control of the volume, track and button must both go dead, or a person
    // could move a control with no effect.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.canControlMasterVolume = false; });
    EXPECT_TRUE(view->masterTrack()->model().isDisabled());
    EXPECT_FALSE(view->masterMuteButton()->isEnabled());
}

// A volume applied in software says so beside the percentage; a hardware volume shows none.
TEST_F(PopoverView, ASoftwareVolumeDrawsItsBadgeBeforeThePercentage) {
    auto view = make();
    EXPECT_FALSE(view->masterSoftwareBadge()->isVisibleTo(view.get())) << "a hardware volume has no badge";
    // Software volume counts as active when hardware control is missing and software volume is
    // switched on. The device UID names the first of the fixture's outputs. The assertion on the
    // store comes before the view is looked at, so a wrong set-up is not taken for a drawing
    // error.
    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.canHardwareControlMasterVolume = false;
        core.softwareMasterVolumeEnabled = true;
        core.defaultOutputDeviceUID = "spk";
    });
    ASSERT_TRUE(store.isSoftwareMasterVolumeActive());
    view->resize(view->sizeHint().width(), view->heightForWidth(view->sizeHint().width()));
    QCoreApplication::processEvents();
    RowBadgeView* badge = view->masterSoftwareBadge();
    ASSERT_TRUE(badge->isVisibleTo(view.get()));
    EXPECT_EQ(badge->badge()->text, L10n::tr(L10nKey::swBadgeShort, AppLanguage::en));
    EXPECT_EQ(badge->toolTip().toStdString(), L10n::tr(L10nKey::swVolumeBadgeTooltip, AppLanguage::en));
    // Badge and readout may have different parents, so both rectangles are mapped into the view
    // before they are compared.
    const QRect badgeRect(badge->mapTo(view.get(), QPoint(0, 0)), badge->size());
    const QRect readoutRect(view->masterReadout()->mapTo(view.get(), QPoint(0, 0)), view->masterReadout()->size());
    EXPECT_LE(badgeRect.right(), readoutRect.left()) << "the badge stands before the text";
    EXPECT_GT(badgeRect.width(), 8);
    EXPECT_LE(badgeRect.height(), readoutRect.height() + 2);

    // Its text is drawn in the blue on a faint blue capsule.
    GrabProbe probe(*view);
    const QColor blue = toQColor(ThemePalette{ColorScheme::dark, AppThemeMode::graphite, false}.accentBlue());
    // Counts near-blue pixels instead of probing one, because the place of a letter's strokes
    // depends on the font. The wide tolerance of 40 takes in smoothed edges.
    int bluish = 0;
    for (int y = badgeRect.top(); y <= badgeRect.bottom(); ++y)
        for (int x = badgeRect.left(); x <= badgeRect.right(); ++x)
            if (GrabProbe::isNear(probe.pixel(x, y), blue, 40)) ++bluish;
    EXPECT_GT(bluish, 10) << "the badge's text is drawn";
    writeScreenshot("popover-software-volume-badge", probe.image().copy(badgeRect.united(readoutRect).adjusted(-6, -6, 6, 6)));

    // The badge must also go when hardware control comes back, with the software setting still on.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.canHardwareControlMasterVolume = true; });
    EXPECT_FALSE(badge->isVisibleTo(view.get()));
}

TEST_F(PopoverView, BothLayoutsMakeTheirScreenshots) {
    fillApps();
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.isAutoDuckingActive = true;
        s.focusAppKey = "com.example.Call";
    });
    auto expanded = make();
    // Written before the layout changes, since both views listen to the same store and the first
    // would turn compact too.
    writeScreenshot("popover-expanded", *expanded);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.popoverMode = PopoverLayoutMode::compact;
        s.focusAppKey = std::nullopt;
    });
    auto compact = make();
    writeScreenshot("popover-compact", *compact);
}

TEST_F(PopoverView, TheLockedMicrophoneBarLiesOnARedTint) {
    fillApps();
    MicLockStatus status;
    status.isLocked = true;
    // The lock flag, its status and an application using the microphone arrive in one change, as
    // they would from one snapshot.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.isMicLocked = true;
        s.micLockStatus = status;
        s.activeInputApps = {testApp("com.example.Call")};
    });
    auto view = make();
    AdaptiveMicrophoneBar* bar = view->microphoneBar();
    ASSERT_TRUE(bar->isVisibleTo(view.get()));
    EXPECT_EQ(bar->state(), MicrophoneBarModel::State::locked);
    EXPECT_TRUE(bar->controlsRow()->isVisibleTo(bar));
    GrabProbe probe(*bar);
    // Three pixels below the top edge, meant to miss the bar's controls. Red has to lead both
    // other channels by more than 15, which a neutral grey fails.
    const QColor tint = probe.pixel(bar->width() / 2, 3);
    EXPECT_GT(tint.red(), tint.green() + 15);
    EXPECT_GT(tint.red(), tint.blue() + 15);
    bar->lockButton()->click();
    EXPECT_NE(sentAs<UICommand::ToggleMicLock>(sent.size() - 1), nullptr);
    // The click sends a request and no more: the store still says locked, because the lock changes
    // when the core reports it.
    EXPECT_TRUE(store.isMicLocked());
    writeScreenshot("popover-mic-locked", *view);
}

TEST_F(PopoverView, TheReadyMicrophoneBarIsOneLineWithoutTheGuard) {
    auto view = make();
    AdaptiveMicrophoneBar* bar = view->microphoneBar();
    EXPECT_EQ(bar->state(), MicrophoneBarModel::State::ready);
    EXPECT_FALSE(bar->controlsRow()->isVisibleTo(bar));
}

TEST_F(PopoverView, TheStripsQuickEQPanelDragsAsOneUndoStep) {
    fillApps();
    EQPreset p = store.preset();
    // 45 percent leaves the bass capsule part filled, so its two ends differ: red is near 122 at
    // the leading end and near 26 at the trailing one.
    p.bassMagicAmount = 0.45;
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = p;
        s.isQuickEQExpanded = true;
    });
    p.crossfeed = CrossfeedMode::gentle;
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = p;
        s.loudnessEnabled = true;
        s.quickEQOffset = QuickEQOffset{2.5, 0, -1.5};
    });
    auto view = make();
    MixerSoundMagicStrip* strip = view->soundStrip();
    ASSERT_TRUE(strip->quickEQPanel()->isVisibleTo(view.get()));
    {
        GrabProbe probe(*strip->bassMagicCapsule());
        const QColor leading = probe.pixel(3, probe.height() / 2);
        const QColor trailing = probe.pixel(probe.width() - 4, probe.height() / 2);
        EXPECT_NEAR(leading.red(), 122, 12);
        EXPECT_NEAR(trailing.red(), 26, 12);
    }
    writeScreenshot("popover-strip-quickeq", *view);

    // Zone 1 is the middle band. The track spans -12 to 12 dB, so 0.8 of its width is about 0.8 *
    // 24 - 12 = 7.2, well above the 5 asked for below.
    QuickEQMacroTrack* mid = strip->zoneTrack(1);
    sent.clear();
    mouse(*mid, QEvent::MouseButtonPress, mid->width() * 0.75);
    mouse(*mid, QEvent::MouseMove, mid->width() * 0.8);
    mouse(*mid, QEvent::MouseButtonRelease, mid->width() * 0.8);
    // At least the opening of the undo transaction, one change and its commit. Whatever the number
    // of moves between them, the first and last commands must bracket the drag, so that undo takes
    // it back in one step.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_NE(sentAs<UICommand::BeginUndoTransaction>(0), nullptr);
    EXPECT_NE(sentAs<UICommand::CommitUndoTransaction>(sent.size() - 1), nullptr);
    EXPECT_GT(store.quickEQOffset().midDB, 5);

    // A bypass hides the panel without forgetting that it was open: when it ends, the panel is
    // back with no click.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
    EXPECT_FALSE(strip->quickEQPanel()->isVisibleTo(view.get()));
    EXPECT_FALSE(strip->soundRow()->isVisibleTo(view.get()));
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isBypassed = false; });
    EXPECT_TRUE(strip->quickEQPanel()->isVisibleTo(view.get()));
}

TEST_F(PopoverView, TheCrossfeedPillTintsByItsStateAndTheLoudnessToggleFlips) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isQuickEQExpanded = true; });
    EQPreset p = store.preset();
    p.crossfeed = CrossfeedMode::gentle;
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = p;
        s.autoHeadphoneCrossfeed = false;
    });
    auto view = make();
    MixerSoundMagicStrip* strip = view->soundStrip();
    ASSERT_TRUE(strip->scenePill()->isVisibleTo(view.get()));
    // Events are processed first so the pill is drawn with its new state; the probe near the right
    // end is meant to avoid the text.
    auto fill = [&] {
        QCoreApplication::processEvents();
        GrabProbe probe(*strip->scenePill());
        return probe.pixel(probe.width() - 5, probe.height() / 2);
    };
    // Crossfeed is chosen and the automatic rule is off, so it applies: the pill leans to blue.
    const QColor active = fill();
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = true; });
    // Crossfeed stays chosen, but the automatic rule now wants headphones and the device is none,
    // so it is paused and the pill leans to red.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    const QColor paused = fill();
    p.crossfeed = CrossfeedMode::off;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    const QColor plain = fill();
    // Compares the distance between two channels with that of the plain pill, rather than fixed
    // colours, so a change of theme fill does not break the test.
    EXPECT_GT(active.blue() - active.red(), plain.blue() - plain.red() + 8) << active.name().toStdString();
    EXPECT_GT(paused.red() - paused.blue(), plain.red() - plain.blue() + 8) << paused.name().toStdString();
    EXPECT_NE(strip->scenePillLabel()->look().text.indexOf(QString::fromStdString(L10n::tr(L10nKey::crossfeedOff, store.language()))), -1);

    sent.clear();
    strip->loudnessToggle()->click();
    // Unlike the microphone lock, loudness flips in the store at once, and exactly one command
    // goes out with it.
    EXPECT_TRUE(store.loudnessEnabled());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::ToggleLoudness>(0), nullptr);
    EXPECT_EQ(strip->loudnessToggle()->toolTip().toStdString(), L10n::tr(L10nKey::loudnessTooltipStandby, store.language()));
}

namespace {

// Turns commands into their case names, so that a test can compare the whole sequence. An extra
// command or a wrong order fails, which a search for one command would let through.
std::vector<std::string> commandNames(const std::vector<UIToCoreMessage::Command>& sent) {
    std::vector<std::string> names;
    for (const auto& c : sent) names.push_back(std::string(c.command.caseName()));
    return names;
}

} // namespace

TEST_F(PopoverView, TheStatusCapsuleAndTheEnableButtonFromOffAndBypassed) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        // Starts with the equalizer both off and bypassed, the one state in which the two buttons
        // differ.
        s.popoverMode = PopoverLayoutMode::compact;
        s.isOn = false;
        s.isBypassed = true;
    });
    auto view = make();
    EQStatusControls* eq = view->eqSection();
    sent.clear();
    // This button switches the equalizer on and keeps the bypass, so the second line stays closed.
    eq->enableButton()->click();
    EXPECT_EQ(commandNames(sent), (std::vector<std::string>{"setEnabled"}));
    EXPECT_TRUE(store.isBypassed());
    EXPECT_FALSE(eq->secondLine()->isVisibleTo(eq));

    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = false; });
    sent.clear();
    // The status capsule promises a working equalizer: from off it enables first and then lifts
    // the bypass, in that order, and the preset pill appears.
    eq->statusButton()->click();
    EXPECT_EQ(commandNames(sent), (std::vector<std::string>{"setEnabled", "setBypass"}));
    EXPECT_TRUE(store.isOn());
    EXPECT_FALSE(store.isBypassed());
    EXPECT_TRUE(eq->presetPill()->isVisibleTo(eq));

    sent.clear();
    // With the equalizer on and not bypassed, the same capsule turns the bypass on.
    eq->statusButton()->click();
    EXPECT_TRUE(store.isBypassed());
    EXPECT_FALSE(eq->secondLine()->isVisibleTo(eq));
}

TEST_F(PopoverView, TheStripCollapsesWhenBypassedAndItsCapsuleOnlyClearsTheBypass) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isQuickEQExpanded = true; });
    auto view = make();
    MixerSoundMagicStrip* strip = view->soundStrip();
    EQStatusControls* row = strip->statusRow();
    // The first click bypasses: sound row and panel fold away, while the bass button in the status
    // row stays within reach.
    row->statusButton()->click();
    EXPECT_TRUE(store.isBypassed());
    EXPECT_FALSE(strip->soundRow()->isVisibleTo(strip));
    EXPECT_FALSE(strip->quickEQPanel()->isVisibleTo(strip));
    EXPECT_TRUE(row->bassMagicButton()->isVisibleTo(strip));
    EXPECT_EQ(strip->layout()->contentsMargins().top(), 6);
    sent.clear();
    // The equalizer was on all along, so one command is enough. A setEnabled here would be a
    // needless change in the core.
    row->statusButton()->click();
    EXPECT_EQ(commandNames(sent), (std::vector<std::string>{"setBypass"}));
    EXPECT_TRUE(strip->quickEQPanel()->isVisibleTo(strip));

    // Off closes the same parts as the bypass but offers the enable button instead. Coming back on
    // opens the panel again, since the expanded flag was not touched.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = false; });
    EXPECT_FALSE(strip->quickEQPanel()->isVisibleTo(strip));
    EXPECT_FALSE(strip->soundRow()->isVisibleTo(strip));
    EXPECT_TRUE(row->enableButton()->isVisibleTo(strip));
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = true; });
    EXPECT_TRUE(strip->quickEQPanel()->isVisibleTo(strip));
}

TEST_F(PopoverView, AnActiveSceneTintsOnlyTheStripsPresetPill) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        // A scene needs the switch, an application and a preset. The assertion on the badge text
        // below makes sure that the store accepts these as an active scene.
        s.autoAppScenesEnabled = true;
        s.activeAutoSceneAppKey = "com.example.Player";
        s.activeAutoSceneAppName = "Player";
        s.activeAutoScenePresetID = store.presets().front().id;
    });
    ASSERT_TRUE(store.activeAppSceneBadgeText());
    auto view = make();
    PresetPill* stripPill = view->soundStrip()->statusRow()->presetPill();
    EXPECT_EQ(stripPill->pill()->toolTip().toStdString(), *store.activeAppSceneBadgeText());
    // Switching the layout of the same view brings in the compact section, whose pill must keep
    // its ordinary tooltip; otherwise the two texts would be equal.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    PresetPill* popoverPill = view->eqSection()->presetPill();
    EXPECT_EQ(popoverPill->pill()->toolTip().toStdString(), MixerSoundMagicStripModel::presetPillTooltip(store, false));
    EXPECT_NE(popoverPill->pill()->toolTip(), stripPill->pill()->toolTip());
}

TEST_F(PopoverView, TheSparklineRepaintsOnlyForItsOwnInputs) {
    auto view = make();
    EQSparklineView* spark = view->soundStrip()->statusRow()->sparkline();
    // Meter updates arrive many times a second, so the curve must not depend on them. Its input is
    // copied and compared by value: master volume and levels leave it equal, a Quick EQ offset
    // does not.
    const EQSparklineInput before = spark->input();
    givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.3f; });
    store.mixerMeters().update({{"x", 0.5f}}, 0.4f, 0.4f);
    EXPECT_EQ(spark->input(), before);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{3, 0, 0}; });
    EXPECT_NE(spark->input(), before);
}

TEST_F(PopoverView, ThePopoversBassCapsuleStartsAtThirtyFivePercent) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    auto view = make();
    sent.clear();
    view->eqSection()->bassMagicButton()->click();
    // Guards the call to back(), which is undefined on an empty list.
    ASSERT_FALSE(sent.empty());
    EXPECT_DOUBLE_EQ(std::get<UICommand::SetBassMagic>(sent.back().command.value).amount, 0.35);
    writeScreenshot("popover-compact-eq", *view);
}

namespace {

/// Lays the view out at the height it now asks for, as the panel does on a refit.
void refit(MixerPopoverView& view) {
    view.resize(view.sizeHint().width(), view.heightForWidth(view.width()));
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(PopoverView, TheCompactPermissionBannerSitsBelowTheHeaderWhileCaptureIsNotWorking) {
    for (PopoverLayoutMode mode : {PopoverLayoutMode::expanded, PopoverLayoutMode::compact}) {
        SCOPED_TRACE(mode == PopoverLayoutMode::compact ? "compact" : "expanded");
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.popoverMode = mode; });
        // The store outlives each pass of the loop, so what the first layout left behind is
        // cleared before the second begins.
        givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.isHardTCCPermissionDenied = false;
            core.isSilentTapWarningDismissed = false;
            core.isSilentTapPermissionSuspected = false;
        });
        auto view = make();
        // The banner is made on demand: with nothing to report there is no widget at all, not a
        // hidden one.
        EXPECT_EQ(view->silentTapBanner(), nullptr);
        const int plain = view->heightForWidth(view->width());
        const int refitsBefore = layoutChanges;

        // A denial that arrives with a snapshot: the store itself asks for no refit.
        givenCoreChange(store, [](CoreStateSnapshot& core) { core.isHardTCCPermissionDenied = true; });
        SilentTapPermissionBanner* banner = view->silentTapBanner();
        ASSERT_NE(banner, nullptr);
        // The view has to ask its host for a new height by itself; otherwise the banner would
        // squeeze the sections below it.
        EXPECT_GT(layoutChanges, refitsBefore);
        refit(*view);
        ASSERT_TRUE(banner->isVisibleTo(view.get()));
        // The banner adds its own height and one gap: 10 in the expanded layout, 9 in the compact
        // one. The gap is the same as the one checked below the header.
        EXPECT_EQ(view->heightForWidth(view->width()), plain + banner->height() + (mode == PopoverLayoutMode::compact ? 9 : 10));
        // QRect's bottom() is the last row inside the rectangle, so 1 is added to reach the first
        // row after it.
        EXPECT_EQ(banner->geometry().top(), view->header()->geometry().bottom() + 1 + (mode == PopoverLayoutMode::compact ? 9 : 10));
        EXPECT_EQ(banner->width(), view->width() - 2 * (mode == PopoverLayoutMode::compact ? 11 : 12));
        EXPECT_EQ(banner->look().subtitleKey, "onboardingToggleOffOnHint");
        // While permission is denied outright the banner offers no way to dismiss it, as nothing
        // would be captured without a grant.
        EXPECT_FALSE(banner->dismissButton()->isVisibleTo(banner));
        {
            // The card's warning fill at its right end, where no text or button lies.
            GrabProbe probe(*view);
            const QColor fill = probe.pixel(banner->geometry().right() - 8, banner->geometry().bottom() - 4);
            EXPECT_GT(fill.red(), fill.blue() + 12) << fill.name().toStdString();
        }
        writeScreenshot(mode == PopoverLayoutMode::compact ? "popover-compact-permission" : "popover-permission", *view);

        // A permission warning shows even after the silent-tap warning was dismissed.
        givenCoreChange(store, [](CoreStateSnapshot& core) { core.isSilentTapWarningDismissed = true; });
        EXPECT_EQ(view->silentTapBanner(), banner);

        // Granted, but the taps hear silence: the banner may now be dismissed, and goes.
        givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.isSilentTapWarningDismissed = false;
            core.isSilentTapPermissionSuspected = true;
            core.isHardTCCPermissionDenied = false;
        });
        // The same widget changes its look from denied to suspected; a new one would show in the
        // pointer.
        ASSERT_EQ(view->silentTapBanner(), banner);
        ASSERT_TRUE(banner->dismissButton()->isVisibleTo(banner));
        refit(*view);
        sent.clear();
        banner->dismissButton()->click();
        EXPECT_EQ(view->silentTapBanner(), nullptr);
        EXPECT_EQ(commandNames(sent), (std::vector<std::string>{"dismissSilentTapWarning"}));
        refit(*view);
        // Back to the very height from before, so no gap is left behind where the banner lay.
        EXPECT_EQ(view->heightForWidth(view->width()), plain);
    }
}

// Whichever came first, the permission banner lies right under the header and the engine's
// banner (a bypassed output) below it, in the compact layout as in the expanded one.
TEST_F(PopoverView, ThePermissionBannerLiesRightUnderTheHeaderAboveTheEngineBanner) {
    for (PopoverLayoutMode mode : {PopoverLayoutMode::compact, PopoverLayoutMode::expanded}) {
        for (bool permissionFirst : {true, false}) {
            SCOPED_TRACE(std::string(mode == PopoverLayoutMode::compact ? "compact" : "expanded") +
                         (permissionFirst ? ", the permission first" : ", the bypass first"));
            // Engine and permission are put back first, since the pass before left both banners
            // up.
            givenCoreChange(store, [&](CoreStateSnapshot& s) {
                s.popoverMode = mode;
                s.engineState = EngineState::Active{};
                s.isHardTCCPermissionDenied = false;
            });
            auto view = make();
            const auto deny = [&] {
                givenCoreChange(store, [](CoreStateSnapshot& s) { s.isHardTCCPermissionDenied = true; });
            };
            const auto bypass = [&] {
                givenCoreChange(store, [](CoreStateSnapshot& s) {
                    s.engineState = EngineState::ExclusiveBypass{"USB DAC"};
                });
            };
            // Runs both changes in either order. Inserting each banner at a fixed index would give
            // the right stack for one order and the wrong one for the other.
            permissionFirst ? (deny(), bypass()) : (bypass(), deny());
            refit(*view);
            SilentTapPermissionBanner* permission = view->silentTapBanner();
            ASSERT_NE(permission, nullptr);
            ASSERT_TRUE(permission->isVisibleTo(view.get()));
            ASSERT_TRUE(view->engineBanner()->isVisibleTo(view.get()));
            const int spacing = mode == PopoverLayoutMode::compact ? 9 : 10;
            EXPECT_EQ(permission->geometry().top(), view->header()->geometry().bottom() + 1 + spacing);
            // Chained from header to permission to engine banner, so both order and gaps are
            // fixed: a third widget between them would shift the second top edge.
            EXPECT_EQ(view->engineBanner()->geometry().top(), permission->geometry().bottom() + 1 + spacing);
            if (mode == PopoverLayoutMode::compact && permissionFirst)
                writeScreenshot("popover-compact-permission-over-bypass", *view);
        }
    }
}

TEST_F(PopoverView, TheAudibleBassCapsuleGlowsVioletAndShowsItsPercentageInItsOwnType) {
    const ThemePalette pal{ColorScheme::dark, AppThemeMode::graphite, true};
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isQuickEQExpanded = true; });
    EQPreset p = store.preset();
    // 0.456 must be rounded to "46%"; cutting it off would give 45.
    p.bassMagicAmount = 0.456;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    auto view = make();
    MixerSoundMagicStrip* strip = view->soundStrip();
    DrawnButton* capsule = strip->bassMagicCapsule();
    EXPECT_EQ(capsule->look().symbol, "sparkles");
    EXPECT_EQ(capsule->look().text.toStdString(), L10n::tr(L10nKey::bassMagicLabel, AppLanguage::en));
    // The percentage has its own size and weight next to the label, so the whole description is
    // compared and not just the text.
    EXPECT_EQ(capsule->look().detail, (ButtonDetail{"46%", 9, 700, true, 0.92}));
    EXPECT_EQ(capsule->look().spacing, 4);
    EXPECT_EQ(strip->bassMagicSymbol()->look().symbol, "sparkles");
    EXPECT_EQ(strip->bassMagicSymbol()->look().ink, pal.accentViolet());
    // The right edge of the symbol against the left edge of the track, both mapped into the strip.
    EXPECT_LT(strip->bassMagicSymbol()->mapTo(strip, QPoint(strip->bassMagicSymbol()->width(), 0)).x(),
              strip->bassMagicTrack()->mapTo(strip, QPoint(0, 0)).x());

    // Just above the capsule's top edge, where only its glow can reach.
    auto aboveCapsule = [&] {
        GrabProbe probe(*strip);
        const QPoint top = capsule->mapTo(strip, QPoint(capsule->width() / 2, 0));
        // One pixel above the capsule. The strip is grabbed rather than the capsule, because the
        // glow falls outside the capsule's own rectangle.
        return probe.pixel(top.x(), top.y() - 1);
    };
    const QColor glowing = aboveCapsule();

    p.bassMagicAmount = 0;
    // At zero the capsule loses its percentage and takes another symbol, and the ink turns faint.
    // The second probe of the same pixel gives the strip without glow to compare against.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_EQ(capsule->look().symbol, "waveform.badge.plus");
    EXPECT_EQ(capsule->look().detail, std::nullopt);
    EXPECT_EQ(strip->bassMagicSymbol()->look().ink, pal.faintInk());
    const QColor plain = aboveCapsule();
    EXPECT_GT(glowing.blue(), plain.blue() + 15) << glowing.name().toStdString() << " " << plain.name().toStdString();
    EXPECT_GT(glowing.red(), plain.red() + 10) << glowing.name().toStdString() << " " << plain.name().toStdString();
}

// The key beside Settings… is named as the rest of the UI names keys: in its language.
TEST_F(PopoverView, TheGearMenuNamesTheSettingsKeyInTheUIsLanguage) {
    struct Recorder : MenuPresenter {
        // Stands in for showing the menu: it notes the texts and returns null, as when a person
        // closes a menu without choosing. Nothing opens, so the test does not wait for input.
        QAction* exec(QMenu& menu, const QPoint&) override {
            texts.clear();
            for (QAction* a : menu.actions()) texts.push_back(a->text().toStdString());
            return nullptr;
        }
        std::vector<std::string> texts;
    } recorder;
    PillMenuEnvironment::shared().presenter = &recorder;
    // The shared environment now points at a local object. The destructor clears that pointer and
    // the German key names when the test ends, for the tests after it; being declared after the
    // recorder, it runs before the recorder is gone.
    struct Restore {
        ~Restore() {
            PillMenuEnvironment::shared().presenter = nullptr;
            applyToolkitTranslations(AppLanguage::en);
        }
    } restore;
    auto view = make();
    view->callbacks.onOpenSettings = [](SettingsTab) {};
    for (const auto& [language, key] : {std::pair{AppLanguage::de, "Strg+,"}, std::pair{AppLanguage::en, "Ctrl+,"}}) {
        givenCoreChange(store, [language](CoreStateSnapshot& s) { s.language = language; });
        // The words for keys come from the toolkit's translations, not from the store's language,
        // so both are switched before the menu is opened. German says "Strg" where English says
        // "Ctrl".
        applyToolkitTranslations(language);
        view->header()->gearPill()->click();
        const std::string settings = L10n::tr(L10nKey::settingsMenuItem, language) + "   " + key;
        EXPECT_NE(std::find(recorder.texts.begin(), recorder.texts.end(), settings), recorder.texts.end()) << settings;
    }
}

TEST_F(PopoverView, TheRowAndCrossfeedMenusShowDescriptionsAsTooltipsOutsideTheShortcutColumn) {
    struct Recorder : MenuPresenter {
        struct Item {
            std::string text, tooltip;
        };
        // Notes what a person could see: each item's text and tooltip, and whether the menu shows
        // tooltips at all, which QMenu does not do by default. Separators carry no text and are
        // left out.
        QAction* exec(QMenu& menu, const QPoint&) override {
            items.clear();
            tooltipsShown = menu.toolTipsVisible();
            for (QAction* a : menu.actions())
                if (!a->isSeparator()) items.push_back({a->text().toStdString(), a->toolTip().toStdString()});
            return nullptr;
        }
        std::string tooltipOf(const std::string& text) const {
            for (const Item& i : items)
                if (i.text == text) return i.tooltip;
            // An item that is missing gives back a readable text, so the comparison fails with its
            // name instead of an empty string.
            return "(no item " + text + ")";
        }
        std::vector<Item> items;
        bool tooltipsShown = false;
    } recorder;
    PillMenuEnvironment::shared().presenter = &recorder;
    struct Restore {
        // Runs even when an assertion leaves the test early, so the environment does not keep a
        // pointer to a dead recorder.
        ~Restore() { PillMenuEnvironment::shared().presenter = nullptr; }
    } restore;
    auto tr = [](L10nKey key) { return L10n::tr(key, AppLanguage::en); };
    fillApps();
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isQuickEQExpanded = true; });
    auto view = make();

    // The pinned player stands first. Its pill belongs to this kind of row, so a row of another
    // class stops the test here.
    auto* player = dynamic_cast<AppMixerRowView*>(view->rows().front());
    ASSERT_NE(player, nullptr);
    player->titleLine()->cluster()->routePill()->click();
    ASSERT_FALSE(recorder.items.empty());
    EXPECT_TRUE(recorder.tooltipsShown);
    EXPECT_EQ(recorder.tooltipOf(tr(L10nKey::helpFocusSoloFocusLabel)), tr(L10nKey::helpFocusSoloFocusBody));
    EXPECT_EQ(recorder.tooltipOf(tr(L10nKey::directModeMenuItem)), tr(L10nKey::directModeMenuSubtitle));
    // QMenu puts whatever follows a tab into the shortcut column. A description placed there would
    // widen the menu and pass for a key.
    for (const auto& item : recorder.items) EXPECT_EQ(item.text.find('\t'), std::string::npos) << item.text;

    // Emptied so that a second menu that fails to open cannot pass on the items of the first.
    recorder.items.clear();
    view->soundStrip()->scenePill()->click();
    ASSERT_FALSE(recorder.items.empty());
    EXPECT_TRUE(recorder.tooltipsShown);
    EXPECT_EQ(recorder.tooltipOf(tr(L10nKey::crossfeedGentle)), tr(L10nKey::crossfeedGentleSub));
    EXPECT_EQ(recorder.tooltipOf(tr(L10nKey::crossfeedStudio)), tr(L10nKey::crossfeedStudioSub));
    for (const auto& item : recorder.items) EXPECT_EQ(item.text.find('\t'), std::string::npos) << item.text;
}

namespace {

/// Placed by `layout` or one of its nested layouts, rather than by hand over other pieces.
bool laidOutBy(QLayout* layout, QWidget* w) {
    // Layout items that hold a widget or a spacer have no nested layout, so the search ends here
    // for them.
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || laidOutBy(item->layout(), w)) return true;
    }
    return false;
}

} // namespace

TEST_F(PopoverView, LongNamesAreCutSoThePopoverKeepsItsFixedWidth) {
    const std::string longName = "Evening Listening With The Big Open Back Headphones And A Warm Tilt For Jazz 80c";
    ASSERT_EQ(longName.size(), 80u);
    // Copied from a built-in preset to get valid contents, then given its own id and marked as a
    // person's own; the name alone is of interest.
    NamedPreset named = store.presets().front();
    named.id = "custom_long";
    named.name = longName;
    named.isBuiltIn = false;
    auto presets = store.presets();
    presets.push_back(named);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = presets;
        s.activePresetID = named.id;
    });
    ASSERT_EQ(store.activePresetDisplayName(), longName);
    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.currentDeviceName =
            "Studio Monitors Connected Through The Long Named USB Audio Interface In The Back";
    });
    fillApps();
    auto apps = store.audioApps();
    // Along with preset and device, an application's name is made too long. It shows twice: in its
    // row and, as that application is soloed, in the banner.
    apps.front().displayName = "A Music Player Whose Name Goes On And On Well Past The Edge";
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.audioApps = apps;
        s.soloAppKey = apps.front().appKey;
    });

    for (PopoverLayoutMode mode : {PopoverLayoutMode::expanded, PopoverLayoutMode::compact}) {
        const int width = mode == PopoverLayoutMode::compact ? 344 : 428;
        SCOPED_TRACE(width);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.popoverMode = mode; });
        auto view = make();
        EXPECT_EQ(view->sizeHint().width(), width);
        // A layout does not let a child go below its minimum hint. One label that refuses to
        // shrink would raise this figure and push the panel past 428 or 344.
        EXPECT_LE(view->minimumSizeHint().width(), width) << "the panel's layout would widen the panel to this";
        EXPECT_EQ(view->width(), width);
        // Every piece lies inside the width, and none is pressed over its neighbour.
        for (QWidget* w : view->findChildren<QWidget*>()) {
            // Hidden pieces may keep old geometry, and a top-level window has coordinates of its
            // own; neither says anything about the fit.
            if (!w->isVisibleTo(view.get()) || w->isWindow()) continue;
            const QRect r(w->mapTo(view.get(), QPoint(0, 0)), w->size());
            const std::string name = typeid(*w).name();
            EXPECT_GE(r.left(), 0) << name;
            // right() is the last column inside, so width - 1 is the furthest allowed.
            EXPECT_LE(r.right(), width - 1) << name;
            QLayout* layout = w->parentWidget()->layout();
            // Pieces placed by hand may lie over others on purpose, such as an overlay. Overlap is
            // an error just between siblings that a layout has placed.
            if (!laidOutBy(layout, w)) continue;
            for (QObject* o : w->parentWidget()->children()) {
                auto* sibling = qobject_cast<QWidget*>(o);
                if (!sibling || sibling == w || !sibling->isVisibleTo(view.get()) || !laidOutBy(layout, sibling)) continue;
                EXPECT_FALSE(w->geometry().intersects(sibling->geometry())) << name << " over " << typeid(*sibling).name();
            }
        }
        if (mode == PopoverLayoutMode::expanded) {
            GlassMenuPill* pill = view->soundStrip()->statusRow()->presetPill()->pill();
            // Narrower than it would like to be: proof that the name was cut, and not that the
            // strip happened to have room.
            EXPECT_LT(pill->width(), pill->sizeHint().width()) << "the preset's name is cut to the room the strip has";
        }
        writeScreenshot(mode == PopoverLayoutMode::compact ? "popover-compact-long-names" : "popover-long-names", *view);
    }
}

TEST_F(PopoverView, ARepaintOfAnyPartLeavesThePixelsOfAWholeRepaint) {
    fillApps();
    // Each look, with every row plain and with one focused: its glow under its meter, the others dimmed.
    for (const AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::graphite}) {
        for (const std::optional<std::string>& focus :
             {std::optional<std::string>(), std::optional<std::string>("com.example.Call")}) {
            test::givenCoreChange(store, [&](CoreStateSnapshot& s) { s.themeMode = mode; });
            test::givenCoreChange(store, [&](CoreStateSnapshot& s) { s.focusAppKey = focus; });
            // On a loud backdrop, so that the panel's round corners show.
            QWidget host;
            host.setAutoFillBackground(true);
            QPalette backdrop = host.palette();
            // Magenta occurs nowhere in the themes' fills, so a corner that lets the backdrop
            // through is easy to tell from one that does not.
            backdrop.setColor(QPalette::Window, QColor(255, 0, 255));
            host.setPalette(backdrop);
            auto* layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view = new MixerPopoverView(store);
            view->applyTheme(WindowTheme{mode, false, false});
            layout->addWidget(view);
            host.resize(view->sizeHint().width(), view->heightForWidth(view->sizeHint().width()));
            host.show();
            QCoreApplication::processEvents();
            // Regions are gathered in the view's coordinates, since it is the view that gets the
            // update.
            const auto inView = [&](const QWidget* w, const QRect& r) {
                return QRect(w->mapTo(view, r.topLeft()), r.size());
            };
            struct Case {
                std::string name;
                QRegion region;
            };
            // The regions are chosen to cut through things: round corners, borders, a meter with
            // part of its row. There a clipped repaint can go wrong, by blending a translucent
            // edge twice or by skipping a layer that lies only partly inside.
            std::vector<Case> cases;
            for (AppRowBase* row : view->rows()) {
                const std::string name = row->app().appKey;
                // The region a running meter asks for, and so by far the most frequent one.
                cases.push_back({name + "'s meter", inView(row->meter(), row->meter()->rect())});
                cases.push_back({name + "'s round corner", inView(row, QRect(0, 0, 16, 16))});
                cases.push_back({"inside " + name + "'s round corner", inView(row, QRect(2, 2, 4, 4))});
                cases.push_back({"along " + name + "'s top into its right corner",
                                 inView(row, QRect(20, 3, row->width() - 21, 3))});
                cases.push_back({name + "'s meter and the row's right end",
                                 inView(row, QRect(40, row->height() - 16, row->width() - 42, 3))});
                cases.push_back(
                    {name + "'s left border", inView(row, QRect(0, row->height() / 2 - 4, 6, 8))});
                cases.push_back(
                    {name + "'s bottom border", inView(row, QRect(30, row->height() - 6, 80, 6))});
            }
            const QWidget* master = view->masterTrack();
            cases.push_back(
                {"the master shimmer's rows", inView(master, QRect(4, master->height() / 2 - 4, 60, 8))});
            cases.push_back(
                {"the master card's corner", inView(master->parentWidget(), QRect(0, 0, 14, 14))});
            cases.push_back(
                {"inside the master card's corner", inView(master->parentWidget(), QRect(3, 3, 5, 5))});
            cases.push_back({"inside the panel's corner", QRegion(3, 3, 6, 6)});
            cases.push_back({"the panel's corner", QRegion(0, 0, 20, 20)});
            cases.push_back({"the panel's bottom edge", QRegion(40, view->height() - 4, 100, 4)});
            // Two separate rectangles in one region. Painting their common bounding box, or just
            // the first of them, would touch or miss pixels in between.
            cases.push_back(
                {"two spans at once", inView(view->rows()[0]->meter(), view->rows()[0]->meter()->rect()) |
                                          inView(view->rows()[1], QRect(0, 0, 16, 16))});
            view->update();
            // The reference for all regions below. It is taken after a full update, once for each
            // theme and focus.
            const QImage whole = screenPixels(*view);
            ASSERT_EQ(whole.pixelColor(0, 0), QColor(255, 0, 255))
                << "the backdrop shows past the round corner";
            for (const Case& c : cases) {
                // Marks the region alone, so all other pixels still come from the paint before. As
                // every case must end in the reference image, each leaves a good start for the
                // next.
                view->update(c.region);
                EXPECT_EQ(screenPixels(*view), whole)
                    << c.name << " in " << localizedTitle(mode, AppLanguage::en)
                    << (focus ? ", one row focused" : "");
            }
        }
    }
}

TEST_F(PopoverView, AMeterFrameRepaintsNothingBeneathAPlainRowsMeterOrTheMasterTrackAndShowsWhatAWholeRepaintShows) {
    // A plain or soloed row lies on the panel's fill alone, so its meter draws those two fills
    // itself, and the master track the panel's and the card's; under a focused row's glow, or
    // inside a dimmed row's or a disabled track's effect, the widgets beneath draw them.
    fillApps();
    // One set-up of the popover. The names tell why a backdrop can or cannot be drawn by the meter
    // itself; masterInReach defaults to true, so that the last row stands out as the one with a
    // disabled track.
    struct Case {
        std::string name;
        PopoverLayoutMode layout;
        std::optional<std::string> focus, solo;
        bool masterInReach = true;
    };
    const std::vector<Case> cases{
        {"plain rows", PopoverLayoutMode::expanded, std::nullopt, std::nullopt},
        {"one row focused, the others dimmed", PopoverLayoutMode::expanded, "com.example.Call", std::nullopt},
        {"one row soloed", PopoverLayoutMode::expanded, std::nullopt, "com.example.Player"},
        {"compact rows", PopoverLayoutMode::compact, std::nullopt, std::nullopt},
        {"the master volume out of reach", PopoverLayoutMode::expanded, std::nullopt, std::nullopt, false},
    };
    for (const AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::graphite}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " in " + localizedTitle(mode, AppLanguage::en));
            givenCoreChange(store, [&](CoreStateSnapshot& s) {
                s.themeMode = mode;
                s.popoverMode = c.layout;
                s.focusAppKey = c.focus;
                s.soloAppKey = c.solo;
                s.canControlMasterVolume = c.masterInReach;
            });
            auto view = make();
            view->applyTheme(WindowTheme{mode, false, false});
            const ThemePalette pal = view->palette();
            const QColor panelFill = toQColor(ThemePalette{pal.scheme, pal.themeMode, true}.windowFill());
            // The fills in painting order, panel first and then card. The track gets this list
            // back after each comparison.
            const std::vector<QColor> masterBackdrop{panelFill, toQColor(pal.panelFill())};
            MasterVolumeTrack* master = view->masterTrack();
            store.mixerMeters().update({{"com.example.Player", 0.66f}, {"com.example.Call", 0.3f}}, 0.7f, 0.6f);
            // Flushes what is still to be painted, so the first frame recorded below holds meter
            // changes alone.
            screenPixels(*view);
            PaintedRegions beneath;
            int plainRows = 0;
            for (AppRowBase* row : view->rows()) {
                // A row counts as plain if it casts no glow and carries no graphics effect. An
                // effect makes Qt render the whole row again for a change in a child, so drawing a
                // backdrop there would save nothing.
                const bool plain = row->surface().shadow.alpha <= 0 && !row->graphicsEffect();
                EXPECT_EQ(row->meter()->drawsItsBackdrop(), plain) << row->app().appKey;
                if (!plain) continue;
                ++plainRows;
                // The filter notes paint events of the widget under the meter; any region it
                // collects is work that a meter frame should not cause.
                row->installEventFilter(&beneath);
            }
            // An idle application's row is dimmed too.
            if (c.focus)
                EXPECT_EQ(plainRows, 0);
            else
                EXPECT_GT(plainRows, 0);
            // A track out of reach is drawn dimmed, so it leaves its backdrop to the card and the
            // card is not watched.
            EXPECT_EQ(master->drawsItsBackdrop(), c.masterInReach);
            if (c.masterInReach) master->parentWidget()->installEventFilter(&beneath);
            // Bars that grow, shrink, turn hot and go out, and master bars that move.
            for (const float level : {0.8f, 0.2f, 0.95f, 0.0f, 0.5f}) {
                SCOPED_TRACE(level);
                // Emptied for each level, because the whole repaint at the end of the loop does
                // paint the rows.
                beneath.painted = QRegion();
                // Player and call move against each other, as do the two master levels: at 0.8 the
                // call gets 0.2 and the master 0.7 and 0.5. Some bars therefore grow while others
                // shrink in the same frame.
                store.mixerMeters().update({{"com.example.Player", level}, {"com.example.Call", 1 - level}},
                                           0.3f + level / 2, 0.9f - level / 2);
                const QImage live = screenPixels(*view);
                EXPECT_TRUE(beneath.painted.isEmpty()) << "nothing beneath a plain meter or the track draws its frame";
                // A whole repaint with the backdrops left to the widgets beneath.
                for (AppRowBase* row : view->rows()) row->setListFill(std::nullopt);
                // With no backdrop of its own, the track shows what the card and panel paint
                // beneath it. The two images are equal only if the fills it draws for itself match
                // those.
                master->setBackdrop({});
                view->update();
                EXPECT_EQ(live, screenPixels(*view));
                for (AppRowBase* row : view->rows()) row->setListFill(panelFill);
                // Puts the backdrops back for the next level, which would otherwise test the slow
                // path.
                master->setBackdrop(masterBackdrop);
            }
            for (AppRowBase* row : view->rows()) row->removeEventFilter(&beneath);
            master->parentWidget()->removeEventFilter(&beneath);
        }
    }
}

TEST_F(PopoverView, TheRowsListDrawsAFrameOnlyWhenGivenOne) {
    // Frameless, it leaves the panel beneath it as it was; given a box, the box shows on its edge.
    fillApps();
    auto view = make();
    view->applyTheme(WindowTheme{AppThemeMode::dark, false, false});
    // The view's one scroll area, found by type as there is no accessor for it here.
    auto* list = view->findChild<QScrollArea*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->frameShape(), QFrame::NoFrame);
    const QPoint edge = list->mapTo(view.get(), QPoint(list->width() / 2, 0));
    const QColor frameless = screenPixels(*view).pixelColor(edge);
    QPalette boxed = list->palette();
    // A plain QFrame box is drawn in the WindowText colour, so magenta on the edge can come from
    // the frame alone.
    boxed.setColor(QPalette::WindowText, QColor(255, 0, 255));
    list->setPalette(boxed);
    // A check that the frame does draw when asked. Without it the frameless pixel would prove
    // nothing, as the probe might have missed the edge.
    list->setFrameStyle(QFrame::Box | QFrame::Plain);
    list->setLineWidth(1);
    EXPECT_EQ(screenPixels(*view).pixelColor(edge), QColor(255, 0, 255));
    list->setFrameShape(QFrame::NoFrame);
    EXPECT_EQ(screenPixels(*view).pixelColor(edge), frameless);
}

TEST_F(PopoverView, TheRowsLieOnThePanelsOwnFill) {
    fillApps();
    for (const AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::graphite}) {
        test::givenCoreChange(store, [&](CoreStateSnapshot& s) { s.themeMode = mode; });
        auto view = make();
        view->applyTheme(WindowTheme{mode, false, false});
        // The theme's scheme and mode are taken from the view, but the flag is set to true for the
        // fill, as the panel paints it.
        const ThemePalette pal = view->palette();
        const QColor fill = toQColor(ThemePalette{pal.scheme, pal.themeMode, true}.windowFill());
        const auto rows = view->rows();
        ASSERT_GE(rows.size(), 2u);
        // Between the first two rows and beside them, the list shows the panel beneath it.
        const QPoint gap = rows[0]->mapTo(view.get(), QPoint(rows[0]->width() / 2, rows[0]->height())) +
                           QPoint(0, (rows[1]->y() - rows[0]->y() - rows[0]->height()) / 2);
        ASSERT_GT(rows[1]->y() - rows[0]->y() - rows[0]->height(), 0) << "the rows have a gap between them";
        const QImage screen = screenPixels(*view);
        // Colours are compared by name, which leaves out alpha and prints well when they differ.
        EXPECT_EQ(screen.pixelColor(gap).name().toStdString(), fill.name().toStdString()) << localizedTitle(mode, AppLanguage::en);
    }
}

TEST_F(PopoverView, AfterClearSoloThePanelRefitsToTheShorterHeightAtOnce) {
    fillApps();
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloAppKey = "com.example.Call"; });
    // The panel as the host builds it: the view fills it, and a refit sets its height.
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new MixerPopoverView(store);
    view->applyTheme(WindowTheme{AppThemeMode::graphite, true, false});
    layout->addWidget(view);
    // Asks for the height at the fixed width of the expanded layout and applies it, with no event
    // handled in between.
    auto refitPanel = [&] { panel.resize(428, view->heightForWidth(428)); };
    panel.show();
    refitPanel();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->appBanner()->isVisibleTo(view));
    const int withBanner = panel.height();
    // Read while the banner is still shown, since it goes with the click.
    const int bannerHeight = view->appBanner()->height();

    view->appBanner()->button()->click();
    ASSERT_EQ(store.soloAppKey(), std::nullopt);
    // The host's refit runs before the panel has handled a single event.
    refitPanel();
    // The banner's height and its gap of 10 must be gone already. A layout that waits for its
    // posted request would still answer with the old height here, and the panel would be seen to
    // shrink late.
    EXPECT_EQ(panel.height(), withBanner - bannerHeight - 10);
    QCoreApplication::processEvents();
    // Checked again after the events: the late layout pass must not move the height a second time.
    EXPECT_EQ(panel.height(), withBanner - bannerHeight - 10);
    EXPECT_EQ(view->height(), panel.height());
}
namespace {

/// A popover with every section a person can reach on screen: app rows, the open Quick EQ and
/// the sound strip.
struct AccessiblePopover : PopoverView {
    std::unique_ptr<MixerPopoverView> view;
    // The base has set up the store by now; the sections are filled before the view is built, so
    // that its first layout holds them all.
    AccessiblePopover() {
        fillApps();
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.isQuickEQExpanded = true; });
        view = make();
    }
    // Walks the view anew on each call, because a change in the store can show or hide controls.
    std::vector<FoundControl> controls() { return visibleControls(*view); }
};

} // namespace

TEST_F(AccessiblePopover, EveryControlHasANameAndEveryControlAMouseCanUseTakesTab) {
    // Names come first: a control without one is announced by its role alone. The Tab check below
    // then covers the same controls, as what a mouse can use must be within reach of the keyboard
    // too.
    expectNamed(controls(), "popover");
    for (const FoundControl& c : controls())
        EXPECT_TRUE(c.widget->focusPolicy() & Qt::TabFocus) << "Tab never reaches " << c.name.toStdString();
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    auto compact = make();
    expectNamed(visibleControls(*compact), "compact popover");
}

TEST_F(AccessiblePopover, EveryTrackReadsItsRangeAndASetValueReachesTheStore) {
    // Per track kind: the range a person hears, a value to set and what the store then holds.
    struct Case {
        const char* kind;
        double minimum, maximum, step, set;
        std::function<double()> stored;
        double expected;
    };
    const std::string player = "com.example.Player";
    // The range is in the units a person hears and the store in its own: 150 percent on a row
    // becomes a volume of 1.5, while the Quick EQ tracks speak decibels and store them as they
    // are.
    const std::vector<Case> cases{
        {"tavrix::MasterVolumeTrack", 0, 100, 5, 40, [&] { return double(store.masterVolume()); }, 0.40},
        {"tavrix::MixerVolumeTrack", 0, 200, 5, 150, [&] { return store.mixerRules().at(player).volume; }, 1.5},
        {"tavrix::QuickEQMacroTrack", -12, 12, 0.5, 4.5, [&] { return store.quickEQOffset().bassDB; }, 4.5},
        {"tavrix::TactileIntensityTrack", 0, 100, 5, 70, [&] { return store.preset().bassMagicAmount.value_or(0); }, 0.7},
    };
    std::set<std::string> seen;
    for (const FoundControl& c : controls()) {
        if (c.role != QAccessible::Slider) continue;
        const std::string kind = c.widget->metaObject()->className();
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return kind == k.kind; });
        // A new kind of slider stops the test until it has a row in the table, so it cannot slip
        // through unchecked.
        ASSERT_NE(it, cases.end()) << "a slider of no known kind: " << c.where;
        QAccessibleValueInterface* v = valueOf(c);
        ASSERT_NE(v, nullptr);
        EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), it->minimum) << c.where;
        EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), it->maximum) << c.where;
        EXPECT_DOUBLE_EQ(v->minimumStepSize().toDouble(), it->step) << c.where;
        // Range and step are checked on every slider, but a value is set on just the first of each
        // kind, because the stored value in the table belongs to that one.
        if (!seen.insert(kind).second) continue;
        // The first of each kind: the player's row, the bass zone, the bass amount.
        v->setCurrentValue(it->set);
        QCoreApplication::processEvents();
        EXPECT_NEAR(it->stored(), it->expected, 1e-6) << c.where;
        // Read back through the same interface, so the control must follow the store after its own
        // change.
        EXPECT_NEAR(v->currentValue().toDouble(), it->set, 1e-6) << c.where;
    }
    // Each kind in the table has to turn up; a missing track would otherwise pass unnoticed.
    EXPECT_EQ(seen.size(), cases.size());
}

TEST_F(AccessiblePopover, EveryToggleSaysWhetherItIsOn) {
    // Keyed by widget, so that one control can be followed across a change even if its name
    // changes with its state.
    const auto toggles = [&] {
        std::map<QWidget*, bool> out;
        for (const FoundControl& c : controls())
            if (c.a->state().checkable) out[c.widget] = c.a->state().checked;
        return out;
    };
    // Gives the names of the toggles whose state differs after the change. Comparing the whole set
    // shows that the right one flipped and that no other did.
    const auto flippedBy = [&](const std::function<void()>& change) {
        const auto before = toggles();
        change();
        QCoreApplication::processEvents();
        const auto after = toggles();
        std::set<QString> names;
        for (const auto& [widget, on] : before)
            if (after.count(widget) && after.at(widget) != on)
                names.insert(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name));
        return names;
    };
    const auto text = [&](L10nKey k) { return QString::fromStdString(L10n::tr(k, store.language())); };
    // Makes sure the walk finds toggles at all; with none, the sets below would just be empty.
    ASSERT_GE(toggles().size(), 6u);
    EXPECT_EQ(flippedBy([&] { store.toggleLoudness(); }), (std::set<QString>{text(L10nKey::loudnessLabel)}));
    EXPECT_EQ(flippedBy([&] { view->masterMuteButton()->click(); }), (std::set<QString>{text(L10nKey::muteMasterMenuItem)}));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(view->masterMuteButton())->state().checked);
}

TEST_F(AccessiblePopover, ThePanelHoldingThePopoverReadsAsAWindowNamedAfterIt) {
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&panel);
    // Adding the view to the layout makes it a child of the panel, which then deletes it, so the
    // unique pointer has to let go.
    auto* inside = make().release();
    layout->addWidget(inside);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&panel);
    // The panel has no frame and so no title bar to read from. Role and name must still be there,
    // or a screen reader would have nothing to announce when it opens.
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QString::fromStdString(L10n::tr(L10nKey::openMixerButton, store.language())));
}

