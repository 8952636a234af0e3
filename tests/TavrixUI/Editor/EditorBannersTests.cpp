/*
 * Banner state reaches the editor through the store, as a core snapshot applied by givenCoreChange
 * or as an import status raised on the store itself. The tests then read sections(), the view's
 * ordered list of widgets, to see which banners stand and in what order. Button presses are judged
 * by the commands the fixture has recorded and by what the store holds afterwards. The layout
 * tests compare the screen places of the widgets below the banners before and after a change, some
 * of them before the event loop has run and some after.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Editor/EditorStatusBanner.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAbstractButton>
#include <QApplication>

#include <functional>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

using Kind = EditorBanner::Kind;

// The list is built anew from sections() and keeps the view's order, so it shows the banners of
// this moment. Sections of other types fail the cast and drop out.
std::vector<EditorStatusBanner*> banners(const EQEditorView& view) {
    std::vector<EditorStatusBanner*> out;
    for (QWidget* w : view.sections())
        if (auto* b = qobject_cast<EditorStatusBanner*>(w)) out.push_back(b);
    return out;
}

// Gives the first banner of the kind, or null when none stands, which is how the tests check that
// a banner has gone. A test that needs the banner asserts that the result is not null before using
// it.
EditorStatusBanner* bannerOf(const EQEditorView& view, Kind kind) {
    for (EditorStatusBanner* b : banners(view))
        if (b->banner().kind == kind) return b;
    return nullptr;
}

} // namespace

TEST(EditorBanners, OnlyTheTwoBypassStatesShowAnEngineBanner) {
    EditorFixture f;
    // The states are applied one after another to the same store, so each check also covers the
    // change from the state before. CallBypass is among the quiet ones although it is a bypass
    // too.
    const EngineState quiet[] = {EngineState::CallBypass{"Headset"}, EngineState::Standby{"Speakers"},
                                 EngineState::Error{"boom"}, EngineState::Active{"Speakers", 48000, 0}};
    for (const EngineState& state : quiet) {
        givenCoreChange(f.store, [&](CoreStateSnapshot& core) { core.engineState = state; });
        EXPECT_TRUE(banners(*f.view).empty());
    }
    givenCoreChange(
        f.store, [](CoreStateSnapshot& core) { core.engineState = EngineState::ExclusiveBypass{"USB DAC"}; });
    ASSERT_EQ(banners(*f.view).size(), 1u);
    EXPECT_EQ(banners(*f.view)[0]->banner().kind, Kind::exclusive);
    // An exclusive bypass offers the user nothing to press, while the surround banner of the next
    // test has one button.
    EXPECT_TRUE(banners(*f.view)[0]->buttons().empty());
    // The banner sits between the header and the graph.
    EXPECT_EQ(f.view->sections()[1], static_cast<QWidget*>(banners(*f.view)[0]));
}

TEST(EditorBanners, TheStereoOverrideSendsOnlyWhenThePolicyChanges) {
    EditorFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::SurroundBypass{"HDMI TV", 6};
    });
    EditorStatusBanner* banner = bannerOf(*f.view, Kind::surround);
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(banner->buttons().size(), 1u);
    // The policy now equals the one the button asks for, so the press must send nothing. The
    // banner pointer taken earlier is used again after this change, so the view has to keep the
    // same widget while only the policy changes.
    givenCoreChange(
        f.store, [](CoreStateSnapshot& s) { s.surroundPolicy = SurroundAudioPolicy::stereoEQPassThrough; });
    banner->buttons()[0]->click();
    EXPECT_EQ(f.count<UICommand::SetSurroundPolicy>(), 0u);
    givenCoreChange(f.store,
                    [](CoreStateSnapshot& s) { s.surroundPolicy = SurroundAudioPolicy::autoBypass; });
    banner->buttons()[0]->click();
    EXPECT_EQ(f.count<UICommand::SetSurroundPolicy>(), 1u);
    // The store holds the new policy as soon as the button is pressed, with no core change in
    // between.
    EXPECT_EQ(f.store.surroundPolicy(), SurroundAudioPolicy::stereoEQPassThrough);
}

TEST(EditorBanners, UndoSendsEachPressAndDismissRemovesTheBannerAtOnce) {
    EditorFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.deletedPresetUndoBanner = "Deleted \"Mix\""; });
    EditorStatusBanner* banner = bannerOf(*f.view, Kind::deletedPreset);
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(banner->buttons().size(), 2u);
    // Button 0 is undo and button 1 is dismiss. Undo is not merged or blocked after the first
    // press, so two presses give two commands.
    banner->buttons()[0]->click();
    banner->buttons()[0]->click();
    EXPECT_EQ(f.count<UICommand::UndoLastPresetDeletion>(), 2u);
    EXPECT_NE(bannerOf(*f.view, Kind::deletedPreset), nullptr) << "undo changes nothing before the core answers";
    // Dismiss takes effect in the editor itself: the banner is gone by the next line, before any
    // answer from the core, and one command is still sent.
    banner->buttons()[1]->click();
    EXPECT_EQ(bannerOf(*f.view, Kind::deletedPreset), nullptr);
    EXPECT_EQ(f.count<UICommand::DismissDeletedPresetBanner>(), 1u);
}

TEST(EditorBanners, ALongTextIsCutToOneLineAndTheButtonsKeepTheirPlace) {
    EditorFixture f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        // Three hundred characters without a space can't be wrapped between words, so the banner
        // has to cut the text.
        s.deletedPresetUndoBanner = "Deleted \"" + std::string(300, 'x') + "\"";
    });
    QApplication::processEvents();
    EditorStatusBanner* banner = bannerOf(*f.view, Kind::deletedPreset);
    ASSERT_NE(banner, nullptr);
    // U+2026 is the single ellipsis character, not three full stops.
    EXPECT_TRUE(banner->shownText().endsWith(QChar(0x2026)));
    // QRect::right() names the last pixel inside the rectangle, one less than left plus width. In
    // a banner 400 wide the button's last pixel is 389, which leaves pixels 390 to 399, a padding
    // of 10.
    EXPECT_EQ(banner->buttons()[1]->geometry().right(), banner->width() - 11) << "the dismiss button ends at the padding";
    // The same inclusive edge applies here: in a view 900 wide the banner may reach pixel 886,
    // which leaves 13 pixels free.
    EXPECT_LE(banner->geometry().right(), f.view->width() - 14) << "the banner keeps within the window's padding";
    EXPECT_EQ(banner->height(), bannerOf(*f.view, Kind::deletedPreset)->sizeHint().height());
}

TEST(EditorBanners, TheSilentTapBannerFollowsTheEngineBannerAndPrecedesTheOthers) {
    EditorFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::ExclusiveBypass{"USB DAC"};
        core.deletedPresetUndoBanner = "Deleted \"Mix\"";
    });
    // A suspected silent tap asks for the banner whatever the engine state.
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isSilentTapPermissionSuspected = true; });
    QApplication::processEvents();
    const auto sections = f.view->sections();
    // Indices 1 to 3 are read below, so fewer than four sections must stop the test here.
    ASSERT_GE(sections.size(), 4u);
    EXPECT_TRUE(qobject_cast<EditorStatusBanner*>(sections[1]));
    EXPECT_TRUE(qobject_cast<SilentTapPermissionBanner*>(sections[2]));
    EXPECT_EQ(qobject_cast<EditorStatusBanner*>(sections[3])->banner().kind, Kind::deletedPreset);
}

TEST(EditorBanners, TheUndoCapsuleIsSolidOrangeAndTheSuccessSymbolGreen) {
    EditorFixture f(AppThemeMode::graphite, QSize(1100, 760));
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::SurroundBypass{"HDMI TV", 6};
        core.deletedPresetUndoBanner = "Deleted \"Evening Mix\"";
    });
    // An import status is set on the store directly and not through a core snapshot. With false as
    // its second argument it gives a banner of the importSuccess kind.
    f.store.showImportStatus("Imported \"Studio Flat\" with 8 filters", false);
    QApplication::processEvents();
    EditorStatusBanner* deleted = bannerOf(*f.view, Kind::deletedPreset);
    EditorStatusBanner* imported = bannerOf(*f.view, Kind::importSuccess);
    ASSERT_NE(deleted, nullptr);
    ASSERT_NE(imported, nullptr);
    writeScreenshot("editor-banners", *f.view);

    // The probe is made after the events are processed, so that both banners have their final
    // places when the pixels are read.
    GrabProbe probe(*f.view);
    // A button's geometry is relative to its banner. Adding the banner's position turns it into
    // the view's coordinates, which the probe uses.
    const QRect undo = deleted->buttons()[0]->geometry().translated(deleted->pos());
    const QPoint inUndo(undo.left() + 5, undo.center().y());
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(inUndo.x(), inUndo.y()), QColor(255, 166, 51), 2))
        << probe.pixel(inUndo.x(), inUndo.y()).name().toStdString();
    EXPECT_LT(deleted->buttons()[0]->geometry().right(), deleted->buttons()[1]->geometry().left())
        << "the dismiss button follows the undo capsule";
    // The success symbol's ring, left of its check mark.
    const QPoint inSymbol = imported->pos() + QPoint(11, imported->height() / 2);
    const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(inSymbol.x(), inSymbol.y()), toQColor(graphite.accentGreen()), 2))
        << probe.pixel(inSymbol.x(), inSymbol.y()).name().toStdString();
}

// The user aims at the graph, the card or the dock while a banner comes or goes.
TEST(EditorBanners, ABannerComingOrGoingMovesNothingBelowItAndKeepsTheGraphsHeight) {
    EditorFixture f;
    // Moving the window down leaves space on the screen above it, into which it can grow.
    f.view->move(40, 200);
    QApplication::processEvents();
    const std::vector<QWidget*> below = {static_cast<QWidget*>(f.view->graph()), f.view->processingCard(),
                                         f.view->dock()};
    // Places are taken in screen coordinates because the window's own origin moves. If a banner
    // needs 40 pixels, the window's top goes from 200 to 160 and the graph's y inside the window
    // rises by 40, yet its place on the screen stays the same. Sizes are compared as well, so a
    // graph that gave up height would be noticed.
    auto places = [&] {
        std::vector<QRect> out;
        for (QWidget* w : below) out.push_back(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        return out;
    };
    const std::vector<QRect> quiet = places();
    const int quietHeight = f.view->height();

    f.store.showImportStatus("Imported \"Studio Flat\" with 8 filters", false);
    QApplication::processEvents();
    ASSERT_NE(bannerOf(*f.view, Kind::importSuccess), nullptr);
    EXPECT_EQ(places(), quiet) << "the window grew upward by the banner's room";
    EXPECT_GT(f.view->height(), quietHeight);

    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.deletedPresetUndoBanner = "Deleted \"Mix\""; });
    QApplication::processEvents();
    EXPECT_EQ(places(), quiet) << "a second banner as well";

    // Both banners go before the events are processed, so the window has to give back the room of
    // two banners together.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.deletedPresetUndoBanner = std::nullopt; });
    expireImportStatus(f.store);
    QApplication::processEvents();
    EXPECT_EQ(places(), quiet);
    EXPECT_EQ(f.view->height(), quietHeight) << "the room goes back with the banners";
}

// A banner added to a shown window would show only on the next event turn: the window would
// grow by its room while the layout still left it out, and the graph would take that room.
TEST(EditorBanners, ABannerIsInTheLayoutAsSoonAsTheWindowGrowsForIt) {
    // Each case raises one banner by its own route: the first through the store's import status,
    // the others through a field of the core snapshot.
    struct Case {
        const char* name;
        std::function<void(EQStore&)> raise;
    };
    const Case cases[] = {
        {"import", [](EQStore& s) { s.showImportStatus("Imported \"Studio Flat\" with 8 filters", false); }},
        {"deleted preset",
         [](EQStore& s) {
             givenCoreChange(s, [](CoreStateSnapshot& snapshot) {
                 snapshot.deletedPresetUndoBanner = "Deleted \"Mix\"";
             });
         }},
        {"exclusive device",
         [](EQStore& s) {
             givenCoreChange(s, [](CoreStateSnapshot& core) {
                 core.engineState = EngineState::ExclusiveBypass{"USB DAC"};
             });
         }},
        {"capture permission",
         [](EQStore& s) {
             givenCoreChange(s, [](CoreStateSnapshot& core) { core.isHardTCCPermissionDenied = true; });
         }},
    };
    // A new fixture for each case keeps the banners from piling up, so the count below can grow by
    // exactly one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taller than the least size, which would add room of its own.
        EditorFixture f(AppThemeMode::graphite, {940, 760});
        f.view->move(40, 300);
        QApplication::processEvents();
        QWidget* graph = f.view->graph();
        const QRect quiet(graph->mapToGlobal(QPoint(0, 0)), graph->size());
        const int before = int(f.view->sections().size());

        c.raise(f.store);
        // No events are processed between raising the banner and these checks. That is the point
        // of the test: a layout put off until the next turn would pass the later check but fail
        // here.
        const std::vector<QWidget*> now = f.view->sections();
        ASSERT_EQ(int(now.size()), before + 1);
        EXPECT_TRUE(now[1]->isVisible()) << "shown with the window's growth, not a turn later";
        EXPECT_EQ(QRect(graph->mapToGlobal(QPoint(0, 0)), graph->size()), quiet) << "before the next turn";
        // The second look, after a turn, catches a late layout pass that would move the graph once
        // more.
        QApplication::processEvents();
        EXPECT_EQ(QRect(graph->mapToGlobal(QPoint(0, 0)), graph->size()), quiet);
    }
}
