/*
 * Tests the whole editor window and the band dock at its foot: stacking and sizes of the sections,
 * the delete alert, local view state, canvas transparency and the selected band's card. Tests push
 * core state in with givenCoreChange or set flags in the view's local state, and read back
 * geometry, pixels and commands. The delete alert is bound to the flag showDeletePresetConfirm,
 * which opens it when set and is cleared by either answer. Several tests also write screenshots
 * for people, which assert nothing by themselves.
 */
#include "../Graph/Model/GraphBands.hpp"
#include "EditorTestFixture.hpp"
#include "Model/FakeStreamingOutput.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

} // namespace

TEST(EQEditorView, TheSectionsStackHeaderGraphCardAndDockOnTheGraphiteWindowFill) {
    EditorFixture f;
    const auto sections = f.view->sections();
    // With no banner showing there are just these four sections; a banner would add one between
    // the header and the graph.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0], static_cast<QWidget*>(f.view->header()));
    EXPECT_EQ(sections[1], static_cast<QWidget*>(f.view->graph()));
    EXPECT_EQ(sections[2], static_cast<QWidget*>(f.view->processingCard()));
    EXPECT_EQ(sections[3], static_cast<QWidget*>(f.view->dock()));
    // Starting at -1 lets the first section begin at 0. Each later one must not start above the
    // previous section's bottom edge.
    int lastBottom = -1;
    for (QWidget* s : sections) {
        EXPECT_GE(s->geometry().top(), lastBottom) << s->objectName().toStdString();
        lastBottom = s->geometry().bottom();
    }
    const int graphHeight = f.view->graph()->height();
    EXPECT_GE(graphHeight, 230);
    EXPECT_LE(graphHeight, 360);

    GrabProbe probe(*f.view);
    // Four pixels in from opposite corners lies in the margin around the sections, where only the
    // window's own fill is drawn.
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(4, 4), QColor(10, 11, 14), 2)) << probe.pixel(4, 4).name().toStdString();
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(f.view->width() - 4, f.view->height() - 4), QColor(10, 11, 14), 2));
}

TEST(EQEditorView, TheContentNeverLaysOutBelowItsMinimumAndTheGraphKeepsItsHeightFirst) {
    EditorFixture f;
    EXPECT_EQ(f.view->minimumSizeHint(), QSize(860, 580));
    f.view->resize(860, 580);
    QApplication::processEvents();
    EXPECT_GE(f.view->graph()->height(), 230) << "a short window keeps the graph's height";
    // The graph grows only up to 360, so at a height of 1100 the remaining space has to go
    // elsewhere.
    f.view->resize(1200, 1100);
    QApplication::processEvents();
    EXPECT_EQ(f.view->graph()->height(), 360) << "a tall window gives the graph its most";
}

// The host window, as the shell makes it: a menu bar above the content, the content's least size
// as its own.
TEST(EQEditorView, AtTheSmallestWindowTheCardLeavesTheGraphsFrequencyLabelsWhole) {
    EditorFixture f(AppThemeMode::graphite, QSize(860, 580));
    f.view->setTestBench(std::make_shared<AcousticTestBenchPlayer>(std::make_shared<FakeStreamingOutput>()));
    f.view->setHostCallbacks([] {}, [](SettingsTab) {}, nullptr);
    QMainWindow window;
    window.menuBar()->addMenu("Tavrix");
    // The main window takes ownership of its central widget, so the fixture gives it up to avoid a
    // double delete. f.view is empty from here on, and only the plain pointer below may be used.
    // The window is declared after the fixture and dies first, taking the view with it while the
    // store still exists.
    window.setCentralWidget(f.view.release());
    auto* view = static_cast<EQEditorView*>(window.centralWidget());
    window.setMinimumSize(860, 580);
    window.resize(860, 580);
    window.show();
    QApplication::processEvents();
    // Asks once more for 860 × 580 after showing. The menu bar has by now raised the window's
    // least height to 580 plus its own, so the request must not squeeze the content.
    window.resize(860, 580);
    QApplication::processEvents();
    EXPECT_GE(view->height(), 580) << "the content keeps its least height under the menu bar";
    EXPECT_EQ(window.minimumHeight(), 580 + window.menuBar()->height());
    const QRect graph = view->graph()->geometry(), card = view->processingCard()->geometry(),
                dock = view->dock()->geometry();
    // The bottom of a QRect is its last row inside, so strictly greater means that the two do not
    // share a single row.
    EXPECT_GT(card.top(), graph.bottom()) << "the frequency labels along the graph's foot stay whole";
    EXPECT_GT(dock.top(), card.bottom());
    // For a view 580 high the dock may reach 570 at most, which proves that it is not cut off at
    // the window's foot.
    EXPECT_LE(dock.bottom(), view->height() - 14 + 4);
    writeScreenshot("editor-minimum", window.grab().toImage());
}

TEST(EQEditorView, ConfirmingTheDeleteAlertSendsOneDeleteAndCancellingSendsNothing) {
    EditorFixture f;
    // The id is made active without adding a preset that carries it, so the alert finds no name
    // and falls back to the default one.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "user_aaaa"; });
    f.view->localState().showDeletePresetConfirm.set(true);
    ASSERT_NE(f.view->deleteAlert(), nullptr);
    EXPECT_TRUE(f.view->deleteAlert()->isVisible());
    // Enter presses the default button, so a hasty key press keeps the preset.
    EXPECT_EQ(f.view->deleteAlert()->defaultButton(), f.view->deleteAlertCancelButton()) << "cancel is the default";
    EXPECT_EQ(f.view->deleteAlert()->buttonRole(f.view->deleteAlertDeleteButton()), QMessageBox::DestructiveRole);
    f.view->deleteAlertCancelButton()->click();
    EXPECT_EQ(f.count<UICommand::DeleteActiveCustomPreset>(), 0u);
    EXPECT_FALSE(f.view->localState().showDeletePresetConfirm());
    EXPECT_EQ(f.view->deleteAlert(), nullptr);

    // Each opening makes a new alert, so the pointer is fetched again instead of being kept across
    // the cancel.
    f.view->localState().showDeletePresetConfirm.set(true);
    ASSERT_NE(f.view->deleteAlert(), nullptr);
    EXPECT_NE(f.view->deleteAlert()->text().indexOf("Flat"), -1) << "no preset matches: the default preset name";
    f.view->deleteAlertDeleteButton()->click();
    EXPECT_EQ(f.count<UICommand::DeleteActiveCustomPreset>(), 1u);
    EXPECT_FALSE(f.view->localState().showDeletePresetConfirm());
}

// The desktop cuts a title its bar cannot hold wherever it likes (it showed "Delete… oom”?"): the
// alert is as wide as its title, and only a long name is shortened, at its end.
TEST(EQEditorView, TheDeleteAlertsTitleFitsItsBarAndShortensOnlyTheName) {
    EditorFixture f;
    const QString longWord = QString(60, QChar('W'));
    struct Case {
        const char* what;
        QString name;
        bool whole;
    };
    const Case cases[] = {
        {"a short name", "Living Room", true},
        {"a long name", "The speakers in the living room after the new couch came", false},
        {"one long word", longWord, false},
    };
    // The widths are measured in the font Qt registers for this title bar class, so the test and
    // the limit below speak of the same text size.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
            NamedPreset named;
            named.id = "user_aaaa";
            named.name = c.name.toStdString();
            named.preset = EQPreset::flat();
            // The preset is listed this time, so the alert can look up its name. The id stays the
            // same in every case and only the name changes.
            s.presets = {named};
            s.activePresetID = named.id;
        });
        f.view->localState().showDeletePresetConfirm.set(true);
        QMessageBox* alert = f.view->deleteAlert();
        ASSERT_NE(alert, nullptr);
        // The alert has to be laid out before its width is compared further down.
        QApplication::processEvents();
        const QString title = alert->windowTitle();
        EXPECT_TRUE(title.startsWith(QString::fromUtf8("Delete “")) &&
                    title.endsWith(QString::fromUtf8("”?")))
            << title.toStdString();
        // The opening words with the quote take 8 characters and the closing quote with the
        // question mark 2. For Living Room the title has 21 characters, so 11 are taken from index
        // 8.
        const QString shown = title.mid(8, title.size() - 10);
        if (c.whole) {
            EXPECT_EQ(shown, c.name);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // Without its ellipsis the rest must be a prefix of the name, which rules out a cut in
            // the middle or at the start.
            EXPECT_TRUE(c.name.startsWith(shown.chopped(1))) << "the name's start, cut at its end";
            // The limit covers the shortened name together with its ellipsis, not the whole title.
            EXPECT_LE(metrics.horizontalAdvance(shown), EQEditorView::deleteAlertTitleNameWidth);
        }
        EXPECT_GE(alert->width(), EQEditorView::deleteAlertTitleWidth(metrics, title))
            << "the bar holds the title";
        EXPECT_EQ(alert->text(), title);
        // Cancelling clears the flag, so that setting it in the next case opens a new alert with
        // the new name.
        f.view->deleteAlertCancelButton()->click();
        ASSERT_EQ(f.view->deleteAlert(), nullptr);
    }
}

TEST(EQEditorView, APresetSwitchedWhileTheAlertIsOpenIsNotDeleted) {
    EditorFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "user_aaaa"; });
    f.view->localState().showDeletePresetConfirm.set(true);
    // The command deletes whichever preset is active, so sending it now would remove user_bbbb
    // although the question was about user_aaaa. The alert stays open, and its delete button only
    // closes it.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "user_bbbb"; });
    ASSERT_NE(f.view->deleteAlert(), nullptr);
    f.view->deleteAlertDeleteButton()->click();
    EXPECT_EQ(f.count<UICommand::DeleteActiveCustomPreset>(), 0u);
    EXPECT_FALSE(f.view->localState().showDeletePresetConfirm());

    // The window closing clears the flag: the alert goes without a word.
    f.view->localState().showDeletePresetConfirm.set(true);
    ASSERT_NE(f.view->deleteAlert(), nullptr);
    f.store.setEditorOpen(false);
    EXPECT_EQ(f.view->deleteAlert(), nullptr);
    EXPECT_EQ(f.count<UICommand::DeleteActiveCustomPreset>(), 0u);
}

TEST(EQEditorView, ANewEditorStartsInTheInspectorModeWithThePopoverClosed) {
    {
        EditorFixture f;
        // Both values differ from the starting ones, so state that outlived the first editor would
        // show in the second.
        f.view->localState().bandViewMode.set(EQBandViewMode::list);
        f.view->localState().showBassMagicPopover.set(true);
    }
    EditorFixture again;
    EXPECT_EQ(again.view->localState().bandViewMode(), EQBandViewMode::inspector);
    EXPECT_FALSE(again.view->localState().showBassMagicPopover());
}

TEST(EQEditorView, TheGraphsDarkCanvasIsOpaqueWhereTheWindowReducesTransparency) {
    test::EditorFixture f(AppThemeMode::dark);
    // The same view is themed twice, first translucent and then opaque, so the second pass also
    // shows that the change reaches a graph that already exists.
    for (const bool reduce : {false, true}) {
        f.view->applyTheme(WindowTheme{AppThemeMode::dark, true, reduce});
        ResponseGraphView& graph = *f.view->graph();
        EXPECT_EQ(graph.derived().palette.reduceTransparency, reduce);
        // Left of the level labels and below the top border: nothing but the canvas.
        const int alpha = GrabProbe(graph).image().pixelColor(4, graph.height() / 2).alpha();
        if (reduce)
            EXPECT_EQ(alpha, 255);
        else
            EXPECT_LT(alpha, 240) << "with a compositor the dark canvas lets the window show through";
    }
}

TEST(EQEditorView, ScreenshotsOfTheEditorInGraphiteAndLightForPeopleToLookAt) {
    for (auto [name, mode] : {std::pair{"editor-graphite", AppThemeMode::graphite},
                              std::pair{"editor-light", AppThemeMode::light}}) {
        EditorFixture f(mode);
        EQPreset p = EQPreset::flat();
        p.bands = {graphBand(FilterType::lowshelf, 90, 4), graphBand(FilterType::peaking, 400, -3),
                   graphBand(FilterType::peaking, 2500, 3), graphBand(FilterType::highshelf, 9000, -2)};
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
        // The band is selected by the id in the local copy, which is the same preset that was
        // handed to the store.
        f.store.selectBand(p.bands[2].id);
        QApplication::processEvents();
        writeScreenshot(name, *f.view);
    }
}

TEST(BandInspectorDock, TheCardShowsTheSelectedBandOrTheFirstAndTheEmptyCardOnlyWithoutBands) {
    EditorFixture f;
    BandInspectorDock* dock = f.view->dock();
    EQPreset p = EQPreset::flat();
    p.bands = {graphBand(FilterType::peaking, 100, 2), graphBand(FilterType::peaking, 1000, -2), graphBand(FilterType::notch, 4000, 0)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(p.bands[1].id);
    EXPECT_TRUE(dock->card()->isVisible());
    EXPECT_EQ(dock->card()->content().index, 1u);
    // A random id matches no band, so the card falls back to index 0 instead of staying on the one
    // shown before.
    f.store.selectBand(UUID::random());
    EXPECT_EQ(dock->card()->content().index, 0u) << "a stale id shows the first band";

    dock->setViewMode(EQBandViewMode::list);
    EXPECT_TRUE(dock->listScroll()->isVisible());
    EXPECT_FALSE(dock->card()->isVisible());
    QApplication::processEvents();
    // The list scrolls inside these bounds, so its height is limited however many bands there are.
    EXPECT_GE(dock->listScroll()->height(), 112);
    EXPECT_LE(dock->listScroll()->height(), 210);
    dock->setViewMode(EQBandViewMode::inspector);
    EXPECT_EQ(f.view->localState().bandViewMode(), EQBandViewMode::inspector);
    EXPECT_EQ(dock->card()->content().index, 0u) << "switching back keeps the selection";

    // Removing all bands while an id is still selected must lead to the empty card, not to a first
    // band that no longer exists.
    p.bands.clear();
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_TRUE(dock->emptyCard()->isVisible());
    EXPECT_FALSE(dock->card()->isVisible());
}

TEST(BandInspectorDock, TheTitleButtonSwitchesTheBandOffAsOneUndoStepAndItsBadgeDims) {
    EditorFixture f;
    EQPreset p = EQPreset::flat();
    p.bands = {graphBand(FilterType::peaking, 100, 2), graphBand(FilterType::peaking, 1000, -2), graphBand(FilterType::peaking, 4000, 1)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    // Index 2 is the third band: colours and contents count from 0, while the tool tips count from
    // 1 and say band 3.
    f.store.selectBand(p.bands[2].id);
    QApplication::processEvents();
    BandTitleButton* title = f.view->dock()->card()->titleButton();
    EXPECT_EQ(title->toolTip(), "Disable band 3");
    // Six pixels right of the centre is still on the badge but beside whatever is drawn in its
    // middle. The same point is read before and after the click.
    const QPoint badge = title->mapTo(f.view.get(), title->badgeCentre().toPoint() + QPoint(6, 0));
    GrabProbe before(*f.view);
    EXPECT_TRUE(GrabProbe::isNear(before.pixel(badge.x(), badge.y()), toQColor(bandColor(2)), 3));

    title->click();
    // The store shows the band as off at once, before the core has answered.
    EXPECT_FALSE(f.store.preset().bands[2].enabled);
    ASSERT_EQ(f.count<UICommand::ApplyPreset>(), 1u);
    // The list is kept in a local because apply refers into its last entry and must not outlive
    // it.
    const auto commands = f.commands();
    const auto& apply = std::get<UICommand::ApplyPreset>(commands.back().value);
    EXPECT_TRUE(apply.undo.is<UndoCommitMode::Discrete>());
    EXPECT_EQ(apply.selectedBandID, p.bands[2].id);
    EXPECT_EQ(title->toolTip(), "Enable band 3");
    GrabProbe after(*f.view);
    const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};
    EXPECT_TRUE(GrabProbe::isNear(after.pixel(badge.x(), badge.y()), toQColor(graphite.controlFill()), 3))
        << after.pixel(badge.x(), badge.y()).name().toStdString();
}

TEST(BandInspectorDock, ScreenshotOfTheSelectedBandCard) {
    EditorFixture f;
    EQPreset p = EQPreset::flat();
    p.bands = {graphBand(FilterType::lowshelf, 90, 4), graphBand(FilterType::peaking, 2500, 3)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(p.bands[1].id);
    QApplication::processEvents();
    // The grabbed area reaches 8 beyond the dock on each side, so the picture shows its edges
    // against the window.
    writeScreenshot("dock-card", f.view->grab(f.view->dock()->geometry().adjusted(-8, -8, 8, 8)).toImage());
}
