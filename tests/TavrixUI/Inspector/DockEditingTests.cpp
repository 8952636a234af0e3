/*
 * Drives the band dock's widgets with mouse, key and click input, then reads the outcome in the
 * store's preset, in the commands sent to the core and in painted pixels. An edit made in the dock
 * reaches the store and sends a command, while givenCoreChange plays the other direction, a core
 * snapshot that changes state under the widgets. Drags go through trackMouse as press, moves and
 * release, with the position given as a fraction of the track. Tests of partial updates compare a
 * widget that lived through changes with a freshly built or wholly repainted one.
 */
#include "../Graph/Model/GraphBands.hpp"
#include "../Editor/EditorTestFixture.hpp"

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Inspector/BandHeaderButtons.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/BandValueBlock.hpp"
#include "TavrixUI/Inspector/DockHeaderBar.hpp"
#include "TavrixUI/Inspector/DynamicEQBlock.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/ScreenPixels.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>

#include <map>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Spreads n peaking bands 50 Hz apart with gains cycling from -2 to 2 dB, so neighbouring bands
// differ. For example i = 0 gives 50 Hz at -2 dB, i = 6 gives 350 Hz at -1 dB, and n = 0 gives an
// empty list.
std::vector<EQBand> bands(size_t n) {
    std::vector<EQBand> out;
    for (size_t i = 0; i < n; ++i) out.push_back(graphBand(FilterType::peaking, 50.0 * double(i + 1), double(i % 5) - 2));
    return out;
}

/// Counts the paints each watched widget receives.
class PaintCounts final : public QObject {
public:
    // Watching starts the widget's count at zero, so paints made before this call are not
    // included. Calling it again for the same widget resets the count.
    void watch(QWidget* w) {
        counts_[w] = 0;
        w->installEventFilter(this);
    }
    // The lookup uses at(), so asking for a widget that was never watched throws instead of
    // reading as zero paints.
    int operator[](QWidget* w) const { return counts_.at(w); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++counts_[static_cast<QWidget*>(o)];
        // Returning false passes the event on, so the widget still draws itself as usual while
        // being counted.
        return false;
    }

private:
    std::map<QWidget*, int> counts_;
};

// Adds shortcuts to the editor fixture for the card and for key presses.
struct DockFixture : BandsEditorFixture {
    using BandsEditorFixture::BandsEditorFixture;
    SelectedBandCard* card() const { return dock()->card(); }
    // Sends the key straight to the target, without going through the focus widget, and returns
    // once it has been handled. The store can be read on the next line.
    void key(QWidget* target, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(target, &event);
    }
};

/// Each of the card's tracks a drag edits a band through.
struct DraggedTrack {
    const char* name;
    // A plain function pointer, filled below by lambdas that capture nothing. It takes the card as
    // an argument because each loop pass builds a new fixture, and so a new card.
    StudioPrecisionTrack* (*track)(SelectedBandCard*);
};
// The drag tests below run once per entry, so a track added here is covered by each of them. The
// name goes into the failure trace.
const DraggedTrack draggedTracks[] = {
    {"frequency", [](SelectedBandCard* c) { return c->frequencyBlock()->track(); }},
    {"gain", [](SelectedBandCard* c) { return c->gainBlock()->track(); }},
    {"q", [](SelectedBandCard* c) { return c->qBlock()->track(); }},
    {"dynamic range", [](SelectedBandCard* c) { return c->dynamicBlock()->rangeTrack(); }},
    {"dynamic threshold", [](SelectedBandCard* c) { return c->dynamicBlock()->thresholdTrack(); }},
};

} // namespace

// The step grows with the frequency: Shift+Up takes 200 Hz to 205 but 40 Hz only to 41. Alt+Down
// steps back by the same 5 Hz, which shows that both modifiers lead to this finer stepping.
TEST(DockEditing, ArrowKeysOnTheFrequencyTrackStepOffTheGridWithTheBandsKey) {
    DockFixture f({graphBand(FilterType::peaking, 200, 0), graphBand(FilterType::peaking, 40, 0)});
    StudioPrecisionTrack* track = f.card()->frequencyBlock()->track();
    f.key(track, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(f.store.preset().bands[0].freq, 205);
    f.key(track, Qt::Key_Down, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(f.store.preset().bands[0].freq, 200);
    // Kept in a local because the reference taken from cmds[1] below points into it.
    const auto cmds = f.commands();
    ASSERT_EQ(cmds.size(), 2u);
    const auto& apply = std::get<UICommand::ApplyPreset>(cmds[1].value);
    // The coalescing key holds the band's id, so steps on two different bands carry different keys
    // even though they come from the same track.
    EXPECT_EQ(apply.undo, UndoCommitMode(UndoCommitMode::Coalesced{"dock_freq_" + f.store.preset().bands[0].id.string()}));
    f.store.selectBand(f.store.preset().bands[1].id);
    f.key(track, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(f.store.preset().bands[1].freq, 41) << "the card now edits the second band";
}

// Checks the whole command sequence of a drag: begin, one preset for the press, one for the move,
// commit. The release lands where the move ended and adds no fifth command.
TEST(DockEditing, ADragOnTheGainTrackIsOneUndoTransaction) {
    DockFixture f({graphBand(FilterType::peaking, 1000, 0), graphBand(FilterType::peaking, 3000, 0)});
    StudioPrecisionTrack* track = f.card()->gainBlock()->track();
    trackMouse(track, QEvent::MouseButtonPress, 0.75);
    trackMouse(track, QEvent::MouseMove, 0.6);
    trackMouse(track, QEvent::MouseButtonRelease, 0.6);
    const auto cmds = f.commands();
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<UICommand::BeginUndoTransaction>(cmds.front().value));
    EXPECT_TRUE(std::holds_alternative<UICommand::CommitUndoTransaction>(cmds.back().value));
    // Edits inside the drag carry the undo mode None, since the surrounding begin and commit
    // already make them one step.
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(cmds[1].value).undo.is<UndoCommitMode::None>());
    // The gain track runs from -24 to 24 dB, so the fraction 0.6 stands for -24 + 48 * 0.6 = 4.8
    // dB.
    EXPECT_NEAR(f.store.preset().bands[0].gain, 4.8, 0.05);
}

// Guards partial repainting from both sides: widgets the edit doesn't concern must not paint, and
// the picture left on screen must still equal a complete repaint. Skipping a needed repaint would
// pass the first check but fail the second.
TEST(DockEditing, GainStepsRepaintOnlyTheGainReadoutAndTrackAndLeaveWhatAWholeRepaintWould) {
    std::vector<EQBand> list = {graphBand(FilterType::lowshelf, 90, 4), graphBand(FilterType::peaking, 400, -3)};
    list[0].dynamicRangeDB = -6;
    DockFixture f(list);
    f.view->show();
    // Captured once before the counters are installed, so that the dock's first painting is not
    // counted against the widgets that should stay still.
    screenPixels(*f.dock());
    SelectedBandCard* card = f.card();
    StudioPrecisionTrack* gain = card->gainBlock()->track();
    PaintCounts paints;
    // Beside the gain block, nothing of the card is drawn again.
    const std::vector<QWidget*> still = {card->frequencyBlock(), card->frequencyBlock()->track(), card->qBlock(),
                                         card->qBlock()->track(), card->dynamicBlock(), card->titleButton()};
    for (QWidget* w : still) paints.watch(w);
    paints.watch(gain);
    trackMouse(gain, QEvent::MouseButtonPress, 0.75);
    // Capturing after each move keeps Qt from merging the update requests of several moves into
    // one paint. That is why at least three paints of the gain track can be expected below.
    for (double x : {0.6, 0.3, 0.45}) {
        trackMouse(gain, QEvent::MouseMove, x);
        screenPixels(*f.dock());
    }
    trackMouse(gain, QEvent::MouseButtonRelease, 0.45);
    // Proves that the drag did edit the band, which began at 4 dB. The last fraction 0.45 stands
    // for -24 + 48 * 0.45 = -2.4 dB. Without an edit the zero counts below would mean nothing.
    EXPECT_NE(f.store.preset().bands[0].gain, 4);
    EXPECT_GE(paints[gain], 3);
    for (size_t i = 0; i < still.size(); ++i) EXPECT_EQ(paints[still[i]], 0) << "widget " << i;
    // The live picture has to be taken before the loop that updates every child, because that loop
    // would paint over stale pixels. The zero counts are read earlier for the same reason, as the
    // loop raises them.
    const QImage live = screenPixels(*f.dock());
    for (QWidget* w : f.dock()->findChildren<QWidget*>()) w->update();
    EXPECT_EQ(live, screenPixels(*f.dock()));
}

// The fade lies over the chips, so a chip repainted below it has to come out blended exactly as in
// a full repaint, without drawing its neighbours again.
TEST(DockEditing, AGainDragUnderTheSelectorsFadeDrawsOnlyTheSelectedChipAgainAndShowsWhatAWholeRepaintShows) {
    DockFixture f(bands(12));
    f.view->show();
    BandSelectorStrip* strip = f.dock()->headerBar()->selector();
    screenPixels(*strip);
    // Twelve bands make the strip fade. If it did not, the rest would pass without touching the
    // case it is about, so the test stops here.
    ASSERT_TRUE(strip->fades());
    const std::vector<BandChip*>& chips = strip->chips();
    PaintCounts paints;
    for (BandChip* chip : chips) paints.watch(chip);
    StudioPrecisionTrack* gain = f.card()->gainBlock()->track();
    trackMouse(gain, QEvent::MouseButtonPress, 0.75);
    for (double x : {0.6, 0.3, 0.45}) {
        trackMouse(gain, QEvent::MouseMove, x);
        screenPixels(*strip);
    }
    trackMouse(gain, QEvent::MouseButtonRelease, 0.45);
    // No band was selected by the test, so the card and the drag work on the first band, whose
    // chip is number 0. Every later chip must keep a count of zero.
    EXPECT_GE(paints[chips[0]], 3);
    for (size_t i = 1; i < chips.size(); ++i) EXPECT_EQ(paints[chips[i]], 0) << "chip " << i;
    const QImage live = screenPixels(*strip);
    strip->viewport()->update();
    EXPECT_EQ(live, screenPixels(*strip));

    // Scrolled, the chips pass under the fade: what shows is what a whole repaint shows.
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum() / 2);
    const QImage scrolled = screenPixels(*strip);
    // Makes sure the scroll really moved the chips, otherwise the comparison after it would only
    // repeat the unscrolled one.
    EXPECT_NE(scrolled, live);
    strip->viewport()->update();
    EXPECT_EQ(scrolled, screenPixels(*strip));
}

TEST(DockEditing, APartOfTheSelectorRepaintsAsTheWholeSelectorDid) {
    // Rectangles cutting through chips left of the fade, the strip scrolled and not.
    DockFixture f(bands(12));
    f.view->show();
    BandSelectorStrip* strip = f.dock()->headerBar()->selector();
    ASSERT_TRUE(strip->fades());
    // The second pass scrolls by 37 pixels, so the same viewport rectangles cut through other
    // parts of the chips.
    for (int scroll : {0, 37}) {
        strip->horizontalScrollBar()->setValue(scroll);
        strip->viewport()->update();
        // The reference follows an update of the whole viewport and is taken again for each scroll
        // position. The partial updates below change no state, so each of them has to reproduce it
        // exactly.
        const QImage whole = screenPixels(*strip);
        const int w = strip->viewport()->width();
        // The first rectangle has fixed numbers and covers x 13 to 52 and y 3 to 11. The other two
        // follow the viewport's width, so they stay near its middle and its first third if the
        // dock is resized.
        for (const QRect& part : {QRect(13, 3, 40, 9), QRect(w / 2 - 7, 0, 31, 30), QRect(w / 3, 6, 57, 5)}) {
            strip->viewport()->update(part);
            EXPECT_EQ(screenPixels(*strip), whole) << "scrolled " << scroll << ", at " << part.x();
        }
    }
}

// Edits a copy of the preset and hands it back as a core snapshot, so the change reaches the dock
// from the core and not as a user's edit. The index is not checked and must lie within the
// preset's bands.
static void editBandAt(EQStore& s, size_t i, const std::function<void(EQBand&)>& edit) {
    EQPreset p = s.preset();
    edit(p.bands[i]);
    givenCoreChange(s, [&](CoreStateSnapshot& snapshot) { snapshot.preset = p; });
}

/// What a chip shows and tells: its tooltip, name, values and pixels.
static std::vector<std::tuple<QString, QString, BandChipValues, UUID, QImage>> chipLooks(const DockFixture& f) {
    std::vector<std::tuple<QString, QString, BandChipValues, UUID, QImage>> out;
    for (BandChip* c : f.dock()->headerBar()->selector()->chips())
        out.emplace_back(c->toolTip(), c->accessibleName(), c->values(), c->bandID(), c->grab().toImage());
    return out;
}

// Chips whose band and settings stay are not given their content again; each kind of change must
// still reach the chips it concerns, as a strip built afresh on the same state shows them.
TEST(DockEditing, AfterEachKindOfChangeEveryChipShowsWhatAFreshStripShows) {
    // Tracks the theme f currently has. The theme case replaces it through its reference capture,
    // so the fresh fixtures built in that case and in the later one use the light theme too.
    WindowTheme theme{AppThemeMode::graphite, true, false};
    struct Case {
        const char* name;
        std::function<void(DockFixture&)> change;
    };
    // The cases run in order on one fixture and their changes add up: the last one also has the
    // new type, selection, solo, language and theme. The removal comes last because the earlier
    // cases address bands by their index in the four-band list.
    const Case cases[] = {
        {"the selected band's gain", [](DockFixture& f) { editBandAt(f.store, 0, [](EQBand& b) { b.gain = 5.5; }); }},
        {"another band's frequency", [](DockFixture& f) { editBandAt(f.store, 2, [](EQBand& b) { b.freq = 7200; }); }},
        {"a band's type", [](DockFixture& f) { editBandAt(f.store, 1, [](EQBand& b) { b.type = FilterType::highshelf; }); }},
        {"the selection", [](DockFixture& f) { f.store.selectBand(f.store.preset().bands[1].id); }},
        {"the solo", [](DockFixture& f) {
             const UUID solo = f.store.preset().bands[2].id;
             test::givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.soloBandID = solo; });
         }},
        {"the language", [](DockFixture& f) { test::givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.language = AppLanguage::fr; }); }},
        {"the theme", [&](DockFixture& f) {
             theme = WindowTheme{AppThemeMode::light, false, false};
             test::givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.themeMode = theme.mode; });
             f.view->applyTheme(theme);
         }},
        {"the first band removed", [](DockFixture& f) {
             EQPreset p = f.store.preset();
             p.bands.erase(p.bands.begin());
             givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
         }},
    };
    DockFixture f(bands(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded before the change so the test can tell a change that reached the chips from one
        // that has no visible effect at all.
        const auto before = chipLooks(f);
        c.change(f);
        QApplication::processEvents();
        // Built from the bands f holds now, which keeps their ids, so selection and solo can be
        // carried over by id.
        DockFixture fresh(f.store.preset().bands);
        // A store without a selection has no id to hand over, so the fresh one is then left as it
        // was built.
        if (f.store.selectedBandID()) fresh.store.selectBand(*f.store.selectedBandID());
        test::givenCoreChange(fresh.store, [&](CoreStateSnapshot& s) { s.soloBandID = f.store.soloBandID(); });
        test::givenCoreChange(fresh.store, [&](CoreStateSnapshot& s) { s.language = f.store.language(); });
        test::givenCoreChange(fresh.store, [&](CoreStateSnapshot& s) { s.themeMode = theme.mode; });
        fresh.view->applyTheme(theme);
        // Lets queued work of the fresh editor run before its chips are grabbed, as was done for f
        // after its change.
        QApplication::processEvents();
        const auto expected = chipLooks(fresh);
        // Compares the fresh strip with the old looks, not with f's current ones. A case whose
        // change no chip shows would prove nothing, so it fails here.
        ASSERT_NE(expected, before) << "the change shows on the chips";
        const auto looks = chipLooks(f);
        ASSERT_EQ(looks.size(), expected.size());
        for (size_t i = 0; i < looks.size(); ++i) EXPECT_TRUE(looks[i] == expected[i]) << "chip " << i;
    }
}

// A snapshot (an undo, a scene switch) takes the dragged band away mid-drag; the card falls back
// to the first band, which the rest of the drag must leave alone.
TEST(DockEditing, HeaderButtonsAfterValueStepsAndAnyOtherChangeNameAndDrawThemselvesAsFreshOnes) {
    BandCardContent start;
    start.index = 2;
    start.band = peak(1000, 3);
    start.canRemove = true;
    start.palette = {ColorScheme::dark, AppThemeMode::dark, false};
    start.lang = AppLanguage::en;
    struct Case {
        const char* what;
        std::function<void(BandCardContent&)> change;
    };
    // Each change is applied on top of new gain, frequency and Q values. The first entry adds
    // nothing to them and so covers a plain value step.
    const std::vector<Case> cases = {
        {"values only", [](BandCardContent&) {}},
        {"another index", [](BandCardContent& c) { c.index = 5; }},
        {"disabled", [](BandCardContent& c) { c.band.enabled = false; }},
        {"soloed", [](BandCardContent& c) { c.soloed = true; }},
        {"the last band", [](BandCardContent& c) { c.canRemove = false; }},
        {"another type", [](BandCardContent& c) { c.band.type = FilterType::lowshelf; }},
        {"another language", [](BandCardContent& c) { c.lang = AppLanguage::zhHans; }},
        {"the light look", [](BandCardContent& c) { c.palette = {ColorScheme::light, AppThemeMode::light, false}; }},
    };
    // Compares what a user sees, hears through a screen reader and can press. Sizes are compared
    // before the pixels, as a failure there also explains a pixel mismatch.
    const auto same = [](QAbstractButton& kept, QAbstractButton& fresh, const std::string& what) {
        EXPECT_EQ(kept.toolTip(), fresh.toolTip()) << what;
        EXPECT_EQ(kept.accessibleName(), fresh.accessibleName()) << what;
        EXPECT_EQ(kept.isEnabled(), fresh.isEnabled()) << what;
        EXPECT_EQ(kept.property("tavrixAccessibleToggle"), fresh.property("tavrixAccessibleToggle")) << what;
        EXPECT_EQ(kept.size(), fresh.size()) << what;
        EXPECT_TRUE(kept.grab().toImage() == fresh.grab().toImage()) << what;
    };
    for (const Case& c : cases) {
        // Two steps of a drag, then the change.
        BandCardContent step = start, end = start;
        // The gain goes 3, 5, 7 over the three contents, while frequency and Q move only in the
        // last. The case's own change is put on the end content alone, so it arrives together with
        // new values.
        step.band.gain = 5;
        end.band.gain = 7;
        end.band.freq = 1500;
        end.band.q = 2;
        c.change(end);
        // A generic lambda, because the round, type and title buttons are separate classes that
        // share only the call to setContent.
        const auto given = [&](auto& button) {
            button.setContent(start);
            button.setContent(step);
            button.setContent(end);
        };
        for (BandRoundButtonKind kind : {BandRoundButtonKind::enable, BandRoundButtonKind::solo, BandRoundButtonKind::remove}) {
            // The kept button receives all three contents and the fresh one only the last.
            // Anything the kept one wrongly carries over from an earlier content shows up as a
            // difference.
            BandRoundButton kept(kind), fresh(kind);
            given(kept);
            fresh.setContent(end);
            same(kept, fresh, std::string(c.what) + ", round button " + std::to_string(int(kind)));
        }
        for (FilterType type : {FilterType::peaking, FilterType::lowshelf, FilterType::highpass}) {
            FilterTypeButton kept(type), fresh(type);
            // Both type buttons get the same fixed size by hand, so their pictures can be compared
            // pixel by pixel.
            kept.resize(30, 24);
            fresh.resize(30, 24);
            given(kept);
            fresh.setContent(end);
            same(kept, fresh, std::string(c.what) + ", type button " + std::to_string(int(type)));
        }
        BandTitleButton kept, fresh;
        given(kept);
        fresh.setContent(end);
        // Each title is sized from its own hint after its last content. A kept button whose hint
        // still belonged to an earlier content would end up with another size and fail the size
        // check.
        kept.resize(kept.sizeHint());
        fresh.resize(fresh.sizeHint());
        same(kept, fresh, std::string(c.what) + ", title");
    }
}

// Takes the dragged band away between press and release. The card then shows the first band on the
// same track, so a move that edited whatever the card shows would change the wrong band.
TEST(DockEditing, ADragWhoseBandGoesMidwayEditsNoOtherBandAndStillEndsItsUndoStep) {
    for (const DraggedTrack& c : draggedTracks) {
        SCOPED_TRACE(c.name);
        const EQBand first = graphBand(FilterType::peaking, 1000, 1, 1, -3);
        DockFixture f({first, graphBand(FilterType::peaking, 3000, 0, 1, -3)});
        // The drag is made on the second band, which leaves the first one free to serve as the
        // untouched witness.
        f.store.selectBand(f.store.preset().bands[1].id);
        StudioPrecisionTrack* track = c.track(f.card());
        // The dynamic tracks edit through their own command.
        auto edits = [&] { return f.count<UICommand::ApplyPreset>() + f.count<UICommand::SetBandDynamic>(); };
        trackMouse(track, QEvent::MouseButtonPress, 0.7);
        // The press alone already sends one edit. The later counts of one therefore mean that
        // neither the moves nor the release added anything.
        ASSERT_EQ(edits(), 1u);
        EQPreset p = f.store.preset();
        // The dragged band is the last in the list, so dropping the last entry removes exactly
        // that one.
        p.bands.pop_back();
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
        ASSERT_EQ(f.card()->content().band.id, first.id) << "the card falls back to the first band";
        trackMouse(track, QEvent::MouseMove, 0.9);
        trackMouse(track, QEvent::MouseMove, 0.2);
        EXPECT_EQ(f.store.preset().bands[0], first);
        EXPECT_EQ(edits(), 1u) << "the rest of the drag sends no edit";
        // The release must still send the commit although its band is gone, or the undo
        // transaction opened by the press would stay open.
        trackMouse(track, QEvent::MouseButtonRelease, 0.2);
        const auto cmds = f.commands();
        EXPECT_EQ(f.count<UICommand::BeginUndoTransaction>(), 1u);
        EXPECT_EQ(f.count<UICommand::CommitUndoTransaction>(), 1u);
        EXPECT_TRUE(std::holds_alternative<UICommand::CommitUndoTransaction>(cmds.back().value));

        // Clears the record so that the next count covers the second drag only. Its press sends
        // one edit and its release at the same place sends none.
        f.sent.clear();
        trackMouse(track, QEvent::MouseButtonPress, 0.9);
        trackMouse(track, QEvent::MouseButtonRelease, 0.9);
        EXPECT_EQ(edits(), 1u) << "a new drag edits the band the card shows";
        EXPECT_NE(f.store.preset().bands[0], first);
    }
}

// An undo mid-drag takes the dragged band away and a redo brings it back while the button is
// still down: the card shows the band again, but the drag that lost it edits nothing more.
TEST(DockEditing, ADragWhoseBandWentAwayAndCameBackDoesNotResumeEditingIt) {
    for (const DraggedTrack& c : draggedTracks) {
        SCOPED_TRACE(c.name);
        DockFixture f(
            {graphBand(FilterType::peaking, 1000, 1, 1, -3), graphBand(FilterType::peaking, 3000, 0, 1, -3)});
        // Three states are used: the preset before the drag, the one after the press, and the
        // first without its last band. They make up what the undo and the redo deliver.
        const EQPreset whole = f.store.preset();
        const EQBand dragged = whole.bands[1];
        f.store.selectBand(dragged.id);
        StudioPrecisionTrack* track = c.track(f.card());
        auto edits = [&] { return f.count<UICommand::ApplyPreset>() + f.count<UICommand::SetBandDynamic>(); };
        trackMouse(track, QEvent::MouseButtonPress, 0.7);
        ASSERT_EQ(edits(), 1u);
        const EQPreset edited = f.store.preset();

        // The store's own undo is followed by the snapshot that drops the band, so the move after
        // it meets a card without the dragged band.
        f.store.undo();
        EQPreset without = whole;
        without.bands.pop_back();
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = without; });
        trackMouse(track, QEvent::MouseMove, 0.9);
        f.store.redo();
        // The redo brings back a band with the same id and selects it. Matching the id again is
        // therefore not enough for the old drag to go on; it has to stay ended until the release.
        givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
            s.preset = edited;
            s.selectedBandID = dragged.id;
        });
        ASSERT_EQ(f.card()->content().band.id, dragged.id) << "the card shows the band again";
        trackMouse(track, QEvent::MouseMove, 0.2);
        trackMouse(track, QEvent::MouseMove, 0.95);
        // The whole preset is compared, so a late edit of either band would be noticed.
        EXPECT_EQ(f.store.preset(), edited) << "the band stays as the redo gave it";
        EXPECT_EQ(edits(), 1u) << "the rest of the drag sends no edit";
        trackMouse(track, QEvent::MouseButtonRelease, 0.95);
        EXPECT_EQ(f.count<UICommand::BeginUndoTransaction>(), 1u);
        EXPECT_EQ(f.count<UICommand::CommitUndoTransaction>(), 1u);
        EXPECT_TRUE(std::holds_alternative<UICommand::CommitUndoTransaction>(f.commands().back().value));

        // The new press lands at 0.2, away from the 0.7 of the first one, so the band's value has
        // to change. The record was not cleared, which makes the expected total two.
        trackMouse(track, QEvent::MouseButtonPress, 0.2);
        trackMouse(track, QEvent::MouseButtonRelease, 0.2);
        EXPECT_EQ(edits(), 2u) << "a new drag edits the band again";
        EXPECT_NE(f.store.preset().bands[1], edited.bands[1]);
    }
}

// Goes from peaking to low shelf to notch. The shelf still uses gain, so 6 dB and the dynamic
// range of -4 dB survive; the notch has none, so the gain becomes 0 and both dynamic values are
// emptied.
TEST(DockEditing, TypeButtonsChangeTheTypeAndClearWhatANonGainTypeCannotUse) {
    EQBand peak = graphBand(FilterType::peaking, 1000, 6);
    peak.dynamicRangeDB = -4;
    DockFixture f({peak, graphBand(FilterType::peaking, 3000, 0)});
    f.card()->typeStrip()->button(FilterType::peaking)->click();
    EXPECT_TRUE(f.commands().empty()) << "the current type sends nothing";
    f.card()->typeStrip()->button(FilterType::lowshelf)->click();
    EXPECT_DOUBLE_EQ(f.store.preset().bands[0].gain, 6);
    EXPECT_EQ(f.store.preset().bands[0].dynamicRangeDB, -4);
    f.card()->typeStrip()->button(FilterType::notch)->click();
    const EQBand& b = f.store.preset().bands[0];
    EXPECT_EQ(b.type, FilterType::notch);
    EXPECT_DOUBLE_EQ(b.gain, 0);
    EXPECT_FALSE(b.dynamicRangeDB);
    EXPECT_FALSE(b.dynamicThresholdDB);
    // Two presets for three clicks, because the click on the type already set sends nothing. Each
    // type change is a discrete undo step, unlike the merged key steps and the drags.
    ASSERT_EQ(f.count<UICommand::ApplyPreset>(), 2u);
    EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.commands().back().value).undo.is<UndoCommitMode::Discrete>());
    EXPECT_TRUE(f.card()->gainBlock()->track()->state().isDisabled) << "a notch has no gain to edit";
    // The readout names the filter type where a gain would otherwise stand.
    EXPECT_EQ(f.card()->gainBlock()->header()->readoutText(), "Notch");
}

TEST(DockEditing, SoloTogglesLocallyAndRemoveClearsWhatPointsAtTheBand) {
    DockFixture f({graphBand(FilterType::peaking, 1000, 0), graphBand(FilterType::peaking, 3000, 0)});
    const UUID id = f.store.preset().bands[0].id;
    f.card()->soloButton()->click();
    EXPECT_EQ(f.store.soloBandID(), id);
    f.card()->soloButton()->click();
    EXPECT_EQ(f.store.soloBandID(), std::nullopt);
    // Solo is switched in the store at once, without waiting for a snapshot. The command carries
    // the band's id and no on or off state, so both clicks send the same thing.
    ASSERT_EQ(f.count<UICommand::ToggleBandSolo>(), 2u);
    for (const auto& c : f.commands()) EXPECT_EQ(std::get<UICommand::ToggleBandSolo>(c.value).value, id);

    // Points a numeric edit, the hover and the drag at the band about to go. Removing it has to
    // clear all three, or they would keep naming a band that no longer exists.
    f.store.beginNumericEdit(BandEditTarget{id, NumericFieldKind::gain});
    f.store.bandInteraction().hoveredBandID.set(id);
    f.store.bandInteraction().draggingBandID.set(id);
    f.sent.clear();
    f.card()->removeButton()->click();
    EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt);
    EXPECT_EQ(f.store.bandInteraction().hoveredBandID(), std::nullopt);
    EXPECT_EQ(f.store.bandInteraction().draggingBandID(), std::nullopt);
    // The raw message list is checked here, so the removal must be the one message sent, with no
    // extra message for the cleared edit or hover.
    ASSERT_EQ(f.sent.size(), 1u);
    const auto& command = std::get<UIToCoreMessage::Command>(f.sent[0].value);
    EXPECT_EQ(std::get<UICommand::RemoveBand>(command.command.value).value, id);
    EXPECT_EQ(f.store.preset().bands.size(), 2u) << "the band goes with the core's snapshot";
}

TEST(DockEditing, TheLastBandCannotBeRemovedAndAddStopsAtThirtyTwoBands) {
    DockFixture one({graphBand(FilterType::peaking, 1000, 0)});
    EXPECT_FALSE(one.card()->removeButton()->isEnabled());
    // Clicking a disabled button does nothing in Qt, so the empty command list confirms that the
    // button is really disabled and not just drawn that way.
    one.card()->removeButton()->click();
    EXPECT_TRUE(one.commands().empty());

    // Starts one band below the limit: 31 bands still allow an add, and the 32nd turns the button
    // off.
    DockFixture f(bands(31));
    DockCapsuleButton* add = f.dock()->headerBar()->addButton();
    EXPECT_TRUE(add->isEnabled());
    add->click();
    ASSERT_EQ(f.count<UICommand::AddBand>(), 1u);
    const auto cmd = std::get<UICommand::AddBand>(f.commands()[0].value);
    EXPECT_DOUBLE_EQ(cmd.freq, 1000);
    EXPECT_DOUBLE_EQ(cmd.gain, 0);
    // The add button only sends a command, so the test supplies the 32nd band itself through a
    // snapshot.
    EQPreset full = f.store.preset();
    full.bands.push_back(graphBand(FilterType::peaking, 9000, 0));
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = full; });
    EXPECT_FALSE(add->isEnabled());
    const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};
    EXPECT_EQ(add->textColor(), graphite.faintInk());
    add->click();
    EXPECT_EQ(f.count<UICommand::AddBand>(), 1u);

    f.dock()->headerBar()->flatButton()->click();
    EXPECT_EQ(f.count<UICommand::ResetActivePreset>(), 1u) << "flat sends at once";
}

TEST(DockEditing, AddBandShowsTheCoresNewBandSelectedWithItsChipInView) {
    DockFixture f(bands(11));
    // Selects the third band first, so the new band has to take the selection over from another
    // one.
    f.store.selectBand(f.store.preset().bands[2].id);
    QApplication::processEvents();
    f.dock()->headerBar()->addButton()->click();
    ASSERT_EQ(f.count<UICommand::AddBand>(), 1u);
    // The core appends the band and selects it.
    CoreStateSnapshot s;
    s.isOn = true;
    s.language = AppLanguage::en;
    s.themeMode = AppThemeMode::graphite;
    s.engineState = f.store.engineState();
    // Starts from the store's current preset and appends to it, so the eleven existing bands keep
    // their ids and only the twelfth is new.
    s.preset = f.store.preset();
    s.preset.bands.push_back(graphBand(FilterType::peaking, 1000, 0));
    s.selectedBandID = s.preset.bands.back().id;
    f.store.apply(s);
    QApplication::processEvents();
    EXPECT_EQ(f.store.selectedBandID(), s.selectedBandID);
    EXPECT_EQ(f.card()->content().band.id, *s.selectedBandID) << "the card shows the new band";
    // The index counts from zero, so 11 is the twelfth band.
    EXPECT_EQ(f.card()->content().index, 11u);
    BandSelectorStrip* strip = f.dock()->headerBar()->selector();
    BandChip* chip = strip->chips().back();
    EXPECT_TRUE(chip->values().selected);
    // If all chips fitted, the last one would be in view without any scrolling and the checks
    // below would hold for the wrong reason.
    ASSERT_GT(strip->widget()->width(), strip->viewport()->width()) << "twelve chips overflow the strip";
    // Maps the chip into the viewport's coordinates, where scrolling is already taken into
    // account. QRect's right edge is the last column inside, so it has to be below the width.
    const QRect shown(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
    EXPECT_GE(shown.left(), 0);
    EXPECT_LT(shown.right(), strip->viewport()->width()) << "the whole chip";
    writeScreenshot("dock-added-band", f.view->grab(f.dock()->geometry()).toImage());
}

TEST(DockEditing, ChipsSelectTheirBandAndShowSelectionSoloAndTheFade) {
    DockFixture f(bands(4));
    BandSelectorStrip* strip = f.dock()->headerBar()->selector();
    EXPECT_FALSE(strip->fades());
    // No selection and a selection that matches no band are two separate cases: the first marks
    // the first chip, the second marks none.
    f.store.selectBand(std::nullopt);
    ASSERT_EQ(strip->chips().size(), 4u);
    EXPECT_TRUE(strip->chips()[0]->values().selected) << "nothing selected: the first chip";
    f.store.selectBand(UUID::random());
    for (BandChip* chip : strip->chips()) EXPECT_FALSE(chip->values().selected) << "a stale id: no chip";
    strip->chips()[2]->click();
    EXPECT_EQ(f.store.selectedBandID(), f.store.preset().bands[2].id);
    EXPECT_TRUE(f.commands().empty()) << "selecting sends nothing";
    EXPECT_EQ(f.card()->content().index, 2u);

    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.soloBandID = f.store.preset().bands[1].id; });
    QApplication::processEvents();
    GrabProbe probe(*f.view);
    BandChip* first = strip->chips()[0];
    // Samples 4 points left of the dot's centre, away from the middle of the dot.
    const QPoint dot = first->mapTo(f.view.get(), (first->dotCentre() - QPointF(4, 0)).toPoint());
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(dot.x(), dot.y()), QColor(64, 217, 242), 2))
        << probe.pixel(dot.x(), dot.y()).name().toStdString();
    BandChip* soloed = strip->chips()[1];
    // The ring is looked for 7.75 points above the dot's centre. Its first yellow row may come at
    // most two rows below that point, which allows for rounding.
    const QPoint ring = soloed->mapTo(f.view.get(), (soloed->dotCentre() - QPointF(0, 7.75)).toPoint());
    const auto yellowRow = probe.firstRowMatching(ring.x(), toQColor(StandardColors::yellow), 30, ring.y() - 2);
    ASSERT_TRUE(yellowRow) << "the soloed chip's ring is system yellow";
    EXPECT_LE(*yellowRow, ring.y() + 2);

    // Four bands showed no fade and the fifth brings it, so this pins the point where it begins.
    EQPreset five = f.store.preset();
    five.bands.push_back(graphBand(FilterType::peaking, 8000, 3));
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = five; });
    EXPECT_TRUE(strip->fades());
}

TEST(DockEditing, FiveBandsFadeTheSelectorsLastPoints) {
    DockFixture f(bands(12));
    BandSelectorStrip* strip = f.dock()->headerBar()->selector();
    QApplication::processEvents();
    ASSERT_TRUE(strip->fades());
    GrabProbe probe(*f.view);
    const QRect r(strip->mapTo(f.view.get(), QPoint(0, 0)), strip->size());
    // Under the fade the chips give way to the window fill; before it they show.
    const QColor fill(10, 11, 14);
    // Counts the rows that differ from the window fill in two columns, one 40 pixels before the
    // strip's right edge and one at its last column. The first must hold some chip pixels and the
    // second none.
    int chipPixelsBefore = 0, chipPixelsAtEnd = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        chipPixelsBefore += !GrabProbe::isNear(probe.pixel(r.right() - 40, y), fill, 3);
        chipPixelsAtEnd += !GrabProbe::isNear(probe.pixel(r.right(), y), fill, 4);
    }
    EXPECT_GT(chipPixelsBefore, 0);
    EXPECT_EQ(chipPixelsAtEnd, 0);
}

TEST(DockEditing, ScreenshotOfTheDockWithFiveBandsOneSoloedOneDynamic) {
    std::vector<EQBand> list = {graphBand(FilterType::lowshelf, 90, 4), graphBand(FilterType::peaking, 400, -3),
                                graphBand(FilterType::peaking, 2500, 3), graphBand(FilterType::highshelf, 9000, -2),
                                graphBand(FilterType::highpass, 30, 0)};
    list[2].dynamicRangeDB = -6;
    DockFixture f(list);
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.soloBandID = list[1].id; });
    f.store.selectBand(list[1].id);
    QApplication::processEvents();
    // The grabbed area is the dock widened by 8 pixels on each side, so its surroundings are in
    // the picture too.
    writeScreenshot("dock-editing", f.view->grab(f.view->dock()->geometry().adjusted(-8, -8, 8, 8)).toImage());
}

TEST(DockEditing, TheSoloBadgeHoldsItsWholeWordAndStaysRoundInEnglish) {
    DockFixture f({graphBand(FilterType::peaking, 1000, 0)});
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.soloBandID = f.store.preset().bands[0].id; });
    QApplication::processEvents();
    BandRoundButton* solo = f.card()->soloButton();
    // The 24-point circle has 4 points of glow on each side, which makes 32.
    EXPECT_EQ(solo->size(), QSize(32, 32)) << "the 24-point circle and its glow";

    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.language = AppLanguage::ru; });
    QApplication::processEvents();
    const double word = QFontMetricsF(uiFont(10, QFont::Bold)).horizontalAdvance(QString::fromUtf8("Соло"));
    ASSERT_GT(word, 24) << "the word is wider than the circle";
    // The 8 added to the word is the same glow margin, 4 points at each end.
    EXPECT_GE(solo->width(), int(word) + 8);
    GrabProbe probe(*solo);
    // The columns sampled below are the outer edges of the 24-point circle. Five rows under the
    // centre a circle of radius 12 reaches only about 10.9 to each side, so yellow at 12 means
    // that the badge has grown wider.
    const int cx = solo->width() / 2, cy = solo->height() / 2;
    // Below the word's ends the badge is still yellow, where the circle had ended.
    for (const int x : {cx - 12, cx + 11})
        EXPECT_TRUE(GrabProbe::isNear(probe.pixel(x, cy + 5), toQColor(StandardColors::yellow), 8))
            << x << " " << probe.pixel(x, cy + 5).name(QColor::HexArgb).toStdString();
    // Starting values for an empty result: if no dark pixel is found, the measured width comes out
    // negative and the check fails.
    int left = solo->width(), right = -1;
    for (int y = cy - 6; y <= cy + 6; ++y)
        for (int x = 0; x < solo->width(); ++x)
            if (GrabProbe::isNear(probe.pixel(x, y), Qt::black, 90))
                left = std::min(left, x), right = std::max(right, x);
    // Three pixels of slack, because the advance width includes the blank space beside the outer
    // letters and the ink is narrower.
    EXPECT_GE(right - left + 1, int(word) - 3) << "the word's ink is not cut: " << left << ".." << right;
    writeScreenshot("dock-solo-badge-ru", probe.image());
}
