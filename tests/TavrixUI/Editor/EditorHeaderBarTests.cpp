/*
 * The header row is checked in three ways: by pixels grabbed from the whole view, by the geometry
 * of its buttons, pills and badge, and by the commands and callbacks its buttons set off. Core
 * changes supply the device name, the engine state and the active scene, and the host callbacks
 * decide whether the mixer and settings buttons show. The width tests rest on an order of giving
 * way, in which the device pill shrinks while the power button keeps its size. Where a layout is
 * read after a store change, the events are processed first.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Expected inks are taken from this palette, so a view compared with it must use the dark graphite
// theme.
const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};

// Grabs the view anew at each call, so the colour is that of the moment. The point is given in the
// widget's own coordinates and mapped to the view, because the probe covers the view as a whole.
QColor at(EditorFixture& f, QWidget* w, QPointF local) {
    GrabProbe probe(*f.view);
    const QPoint p = w->mapTo(f.view.get(), local.toPoint());
    return probe.pixel(p.x(), p.y());
}

// The dot begins after the left padding, so its centre lies half a dot further in. A padding of 10
// and a dot of 8 would give x = 14.
QPointF dotCentre(const DrawnButton& button) {
    return {button.look().padH + button.look().dotSize / 2, button.height() / 2.0};
}

} // namespace

TEST(EditorHeaderBar, ThePowerButtonShowsWhetherTheEqualizerIsAudible) {
    EditorFixture f;
    DrawnButton* power = f.view->header()->powerButton();
    EXPECT_TRUE(GrabProbe::isNear(at(f, power, dotCentre(*power)), QColor(61, 224, 133), 2));
    power->click();
    EXPECT_TRUE(f.store.isBypassed());
    // The look is checked first and the painted pixel afterwards, so a button that changed its
    // look without repainting would still fail.
    EXPECT_EQ(power->look().dot, graphite.faintInk());
    const QColor faint = at(f, power, dotCentre(*power));
    // The tolerance is wide on purpose in this negative check: with 40 a slightly dimmed green
    // still counts as green and fails, where 2 would let it pass.
    EXPECT_FALSE(GrabProbe::isNear(faint, QColor(61, 224, 133), 40)) << faint.name().toStdString();
    EXPECT_EQ(f.count<UICommand::SetBypass>(), 1u);
}

TEST(EditorHeaderBar, TheStatusDotFollowsTheEngineAndTheTileSaysWhy) {
    EditorFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Error{"the device went away"};
    });
    QWidget* tile = f.view->header()->statusTile();
    // The tile is 26 points wide, so a point at 24, 24 lies in its lower right corner, on the
    // status dot.
    EXPECT_TRUE(GrabProbe::isNear(at(f, tile, {24, 24}), toQColor(StandardColors::red), 3))
        << at(f, tile, {24, 24}).name().toStdString();
    // The prefix has nine characters: six of the name, a space, the dash and a space. The words
    // after it are left open.
    EXPECT_EQ(tile->toolTip().left(9), QString("Tavrix \u2014 "));
}

TEST(EditorHeaderBar, WindowButtonsFollowTheHostsCallbacksAndThePin) {
    EditorFixture f;
    EditorHeaderBar* header = f.view->header();
    // isVisibleTo asks whether the button would show when the view does, so the answer depends on
    // the button's own hidden state and not on the window's.
    EXPECT_FALSE(header->mixerButton()->isVisibleTo(f.view.get()));
    EXPECT_FALSE(header->settingsButton()->isVisibleTo(f.view.get()));
    EXPECT_TRUE(header->pinButton()->isVisibleTo(f.view.get())) << "the pin alone";

    // Counts the store's change notifications: pinning and unpinning must give one each, so two in
    // all.
    int applied = 0;
    f.store.setStateChangeHandler([&] { ++applied; });
    header->pinButton()->click();
    EXPECT_TRUE(f.store.isEQWindowPinned());
    QApplication::processEvents();
    const QColor tinted = at(f, header->pinButton(), {4, 13});
    // Only the lead of blue over red is checked, so the exact strength of the tint may change
    // without breaking the test.
    EXPECT_GT(tinted.blue(), tinted.red() + 10) << "pinned tile blue-tinted: " << tinted.name().toStdString();
    header->pinButton()->click();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(f.count<UICommand::SetEQWindowPinned>(), 2u);

    std::vector<SettingsTab> opened;
    int mixers = 0;
    // The buttons appear within this call, as the next line checks without processing events. The
    // first callback serves the mixer button and the second the settings button.
    f.view->setHostCallbacks([&] { ++mixers; }, [&](SettingsTab t) { opened.push_back(t); }, nullptr);
    EXPECT_TRUE(header->settingsButton()->isVisibleTo(f.view.get()));
    header->settingsButton()->click();
    header->mixerButton()->click();
    EXPECT_EQ(opened, (std::vector<SettingsTab>{SettingsTab::general}));
    EXPECT_EQ(mixers, 1);
}

TEST(EditorHeaderBar, TheDeviceNameGivesWidthFirstWhenTheRowIsShort) {
    // The same long name is laid out in a row with room to spare and in one that is too short. The
    // first member of each pair names the screenshot.
    for (auto [name, width] : {std::pair{"editor-header-1200", 1200}, std::pair{"editor-header-860", 860}}) {
        EditorFixture f(AppThemeMode::graphite, QSize(width, 660));
        givenCoreChange(f.store, [](CoreStateSnapshot& core) {
            core.currentDeviceName = "A Very Long External USB Audio Interface Name";
        });
        givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentSampleRate = 96000; });
        f.view->setHostCallbacks([] {}, [](SettingsTab) {}, nullptr);
        QApplication::processEvents();
        EditorHeaderBar* header = f.view->header();
        const int power = header->powerButton()->width();
        EXPECT_EQ(power, header->powerButton()->sizeHint().width()) << "the power button keeps its size";
        if (width == 1200) {
            EXPECT_EQ(header->devicePill()->width(), header->devicePill()->sizeHint().width());
        } else {
            EXPECT_LT(header->devicePill()->width(), header->devicePill()->sizeHint().width()) << "the name elides first";
        }
        EXPECT_LE(header->presetGroup()->geometry().right(), header->compareSlot()->geometry().left());
        writeScreenshot(name, f.view->grab(header->geometry().adjusted(-6, -6, 6, 6)).toImage());
        // Narrower than everything at its ideal: the device pill gives first, then the preset group.
        const int free = header->compareSlot()->geometry().left() - header->presetGroup()->geometry().right();
        // Takes away the free space and 20 pixels more. With the preset group ending at 700 and
        // the compare slot starting at 730, free is 30 and the header loses 50. The header is
        // resized directly and read at once, so it must lay out its row during the resize itself.
        header->resize(header->width() - free - 20, header->height());
        EXPECT_LT(header->devicePill()->width(), header->devicePill()->sizeHint().width()) << "the device pill gave";
        // The pill gives way only down to its minimum hint; what is still lacking then has to come
        // from elsewhere in the row.
        EXPECT_GE(header->devicePill()->width(), header->devicePill()->minimumSizeHint().width());
        EXPECT_EQ(header->powerButton()->width(), power);
        EXPECT_LE(header->presetGroup()->geometry().right(), header->compareSlot()->geometry().left());
    }
}

namespace {

// The room between two neighbours of the row, left to right.
int gapBetween(const QWidget* a, const QWidget* b) { return b->geometry().left() - (a->geometry().left() + a->width()); }

// The three fields go into one snapshot, so the view never sees a scene without its app name. A
// second call with another name changes the badge's text while the scene stays on.
void startScene(EQStore& store, const std::string& app) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.autoAppScenesEnabled = true;
        s.activeAutoScenePresetID = "builtin_speakers";
        s.activeAutoSceneAppName = app;
    });
}

} // namespace

TEST(EditorHeaderBar, TheStatusClusterAndTheWindowButtonsKeepTheirOwnSpacing) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    // Without these callbacks the mixer and settings buttons stay hidden, and the gaps beside them
    // could not be measured.
    f.view->setHostCallbacks([] {}, [](SettingsTab) {}, nullptr);
    QApplication::processEvents();
    EditorHeaderBar* h = f.view->header();
    // The 26-point tile's frame, not its overhanging dot, starts the cluster.
    EXPECT_EQ(h->devicePill()->x() - h->statusTile()->x(), 26 + 6);
    EXPECT_EQ(gapBetween(h->powerButton(), h->mixerButton()), 6);
    EXPECT_EQ(gapBetween(h->mixerButton(), h->pinButton()), 4);
    EXPECT_EQ(gapBetween(h->pinButton(), h->settingsButton()), 4);
    // The last pixel of the settings button is the last pixel of the header, so the row ends flush
    // with no padding.
    EXPECT_EQ(h->settingsButton()->geometry().right(), h->width() - 1);
    startScene(f.store, "Music");
    QApplication::processEvents();
    ASSERT_TRUE(h->sceneBadge()->isVisible());
    // With a badge between them, the tile is followed by a gap of 5 and not 6, and the gap of 6
    // moves to the badge's other side.
    EXPECT_EQ(h->sceneBadge()->x() - h->statusTile()->x(), 26 + 5);
    EXPECT_EQ(gapBetween(h->sceneBadge(), h->devicePill()), 6);
}

// The row was laid out while the window was still hidden: the badge must take its room then.
TEST(EditorHeaderBar, AnEditorOpenedWithASceneActiveMakesRoomForItsBadge) {
    EditorFixture f(AppThemeMode::graphite, QSize(1200, 660));
    // Hiding the window before the scene starts makes the change arrive while nothing is on
    // screen, as for an editor opened later.
    f.view->hide();
    startScene(f.store, "Music");
    f.view->show();
    QApplication::processEvents();
    EditorHeaderBar* h = f.view->header();
    ASSERT_TRUE(h->sceneBadge()->isVisible());
    EXPECT_GE(h->sceneBadge()->x(), h->statusTile()->x() + 26);
    EXPECT_LE(h->sceneBadge()->geometry().right(), h->devicePill()->x()) << "the badge sits before the device pill";
    // A width equal to the hint means the badge was neither squeezed nor left at the size of an
    // earlier text.
    EXPECT_EQ(h->sceneBadge()->width(), h->sceneBadge()->sizeHint().width());

    // A longer scene text while open: the row follows at once.
    startScene(f.store, "A Much Longer Application");
    QApplication::processEvents();
    EXPECT_EQ(h->sceneBadge()->width(), h->sceneBadge()->sizeHint().width());
    EXPECT_LE(h->sceneBadge()->geometry().right(), h->devicePill()->x());
    writeScreenshot("editor-header-scene", f.view->grab(h->geometry().adjusted(-6, -6, 6, 6)).toImage());
}
