/*
 * Plays pointer input against the mixer popover and checks that the rows stay put beneath the
 * pointer. Pointer hands moves and clicks to the toolkit as window events, while PopoverPointer
 * acts both as the core, by changing the app list in the store, and as the host, by resizing the
 * panel in refit. The tests alternate the two: place the pointer, change the store, refit if the
 * size may differ, then compare row order, row positions and the widget under the pointer. An
 * order held back while the pointer is on the list is expected once it leaves.
 */
#include "Model/MixerRowFixture.hpp"
#include "PopoverTestSupport.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Mixer/AppMixerRowView.hpp"
#include "TavrixUI/Mixer/AppRowBase.hpp"
#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerPopoverSections.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <map>

// The namespace macros let the declaration match a toolkit built inside a namespace of its own.
// The signature has to agree with the library's export, or the test does not link.
QT_BEGIN_NAMESPACE
// The toolkit's own entry for pointer input as the window system delivers it, so that it works
// out enter and leave itself, and holds the implicit grab of a pressed button.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

using namespace tavrix;
using namespace tavrix::test;

namespace {

/// The pointer over one window.
class Pointer {
public:
    explicit Pointer(QWidget& window) : window_(window) {}

    /// Onto the middle of `widget`, or `at` in its coordinates.
    void moveTo(QWidget& widget, std::optional<QPoint> at = std::nullopt) {
        position_ = widget.mapTo(&window_, at.value_or(widget.rect().center()));
        send(QEvent::MouseMove, Qt::NoButton);
    }
    // The held buttons are updated before the event goes out, because the toolkit expects a press
    // to include its own button in the state and a release to leave it out.
    void press() {
        held_ = Qt::LeftButton;
        send(QEvent::MouseButtonPress, Qt::LeftButton);
    }
    void release() {
        held_ = Qt::NoButton;
        send(QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    void click() {
        press();
        release();
    }
    // Looks up the last position afresh without sending a move, so after a relayout it tells what
    // has come to lie under a still pointer. Null where no child widget is there.
    QWidget* under() const { return window_.childAt(position_); }

private:
    // The window handle exists only once the window has been created natively, so the panel must
    // be shown before the first move. Events are run at the end, so that a caller can check the
    // outcome as soon as the call returns.
    void send(QEvent::Type type, Qt::MouseButton button) {
        QWindow* handle = window_.windowHandle();
        // The screen's cursor goes along, as the toolkit reads it back.
        if (type == QEvent::MouseMove) QCursor::setPos(window_.mapToGlobal(position_));
        // Far apart in time: no two clicks make a double click.
        time_ += 1000;
        qt_handleMouseEvent(handle, position_, handle->mapToGlobal(position_), held_, button, type,
                            Qt::NoModifier, time_);
        QCoreApplication::processEvents();
    }

    QWidget& window_;
    // In the window's coordinates, and kept between events, so a press lands where the last move
    // ended.
    QPoint position_;
    Qt::MouseButtons held_ = Qt::NoButton;
    int time_ = 0;
};

/// The popover in a panel with room around it, refitted to the popover as the host does it.
struct PopoverPointer : MixerStoreFixture {
    const std::vector<std::string> coreOrder{"com.example.Player", "com.example.Call", "com.example.Browser",
                                             std::string(AudioAppInfo::systemGroupKey)};
    std::map<std::string, AudioAppInfo> apps;
    // Owns the popover through its layout. As a member it is destroyed before the base fixture, so
    // the view goes before the store it was built on.
    QWidget panel;
    MixerPopoverView* view = nullptr;
    Pointer pointer{panel};

    // The store gets its apps before the view is built, so the popover starts out with all four
    // rows in the core's order.
    PopoverPointer() {
        preparePopoverTest();
        givenCoreChange(store, [](CoreStateSnapshot& core) { core.engineState = EngineState::Active{}; });
        for (const std::string& key : coreOrder)
            apps[key] = key == AudioAppInfo::systemGroupKey ? systemGroupApp() : testApp(key);
        listInCoreOrder(coreOrder);
        auto* layout = new QVBoxLayout(&panel);
        // The margin leaves a strip where the pointer is off the popover but still in the window;
        // the 60 in refit is this 30 on both sides.
        layout->setContentsMargins(30, 30, 30, 30);
        view = new MixerPopoverView(store);
        view->applyTheme(WindowTheme{AppThemeMode::dark, true, false});
        layout->addWidget(view);
        panel.show();
        refit();
        // Into the window first: the toolkit takes the first move as the window's enter.
        pointer.moveTo(panel, QPoint(2, 2));
    }
    // The easing time is static and outlives the fixture, so it is put back for whichever test
    // runs next.
    ~PopoverPointer() override { AppRowBase::focusEaseSeconds = 0.18; }

    // Replaces the whole list within one change, so leaving a key out acts as that app quitting. A
    // key that has no entry in apps throws.
    void listInCoreOrder(const std::vector<std::string>& keys) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.audioApps.clear();
            for (const std::string& key : keys)
                s.audioApps.push_back(apps.at(key));
        });
    }
    // Events run before measuring, so that pending layout work is reflected in the size hint, and
    // again after the resize, so that positions can be read straight away. The height depends on
    // the width, which is why the width is settled first.
    void refit() {
        QCoreApplication::processEvents();
        const int width = view->sizeHint().width();
        panel.resize(width + 60, view->heightForWidth(width) + 60);
        QCoreApplication::processEvents();
    }
    // Read from the view, not the store, since the two are meant to differ while an order is held
    // back.
    std::vector<std::string> shownOrder() const {
        std::vector<std::string> keys;
        for (AppRowBase* row : view->rows())
            keys.push_back(row->app().appKey);
        return keys;
    }
    // Gives null for an app without a row, which is how the quitting test sees that the row is
    // gone.
    AppRowBase* row(const std::string& key) const {
        for (AppRowBase* r : view->rows())
            if (r->app().appKey == key) return r;
        return nullptr;
    }
    /// Each row's top in the panel, top to bottom.
    std::vector<int> rowTops() const {
        std::vector<int> tops;
        for (AppRowBase* r : view->rows())
            tops.push_back(r->mapTo(&panel, QPoint()).y());
        return tops;
    }
    // The widget under the pointer is the innermost one, so a part of a button or track has to
    // count as that button or track.
    bool liesIn(const QWidget* inner, const QWidget& outer) const {
        return inner && (inner == &outer || outer.isAncestorOf(inner));
    }
};

} // namespace

TEST_F(PopoverPointer,
       TheCoresNewOrderWaitsWhileThePointerIsOverTheListAndComesWhenItLeavesOrThePopoverOpensAgain) {
    const std::vector<std::string> customisedFirst{"com.example.Browser", "com.example.Player",
                                                   "com.example.Call",
                                                   std::string(AudioAppInfo::systemGroupKey)};
    ASSERT_EQ(shownOrder(), coreOrder);
    AppRowBase* browser = row("com.example.Browser");
    MixerVolumeTrack* track = browser->volumeTrack();
    // A click left of the middle turns the browser down, which gives it a rule of its own.
    pointer.moveTo(*track, QPoint(track->width() / 3, track->height() / 2));
    pointer.click();
    // Stops here if the click did not reach the track, since the rest would then say nothing about
    // a second click.
    ASSERT_LT(store.mixerRule(browser->app()).volume, 0.9);
    // The core's order then puts the customised row first.
    listInCoreOrder(customisedFirst);
    refit();
    EXPECT_EQ(shownOrder(), coreOrder) << "the rows stay while the pointer is over them";
    EXPECT_TRUE(liesIn(pointer.under(), *track)) << "the next click lands on the same track";

    // The move by itself must bring the waiting order; the list is not sent again.
    pointer.moveTo(*view->header());
    EXPECT_EQ(shownOrder(), customisedFirst) << "leaving the list takes the core's order";
    listInCoreOrder(coreOrder);
    EXPECT_EQ(shownOrder(), coreOrder) << "away from the list a new order comes at once";

    // Back onto the list, so that the next order is held again. The panel is then hidden and shown
    // without moving the pointer, which leaves the reopening as the one thing that can release it.
    pointer.moveTo(*row("com.example.Call")->volumeTrack());
    listInCoreOrder(customisedFirst);
    EXPECT_EQ(shownOrder(), coreOrder);
    panel.hide();
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownOrder(), customisedFirst) << "the popover opening again takes the core's order";
}

// Only the order waits for the pointer; a removal goes through at once. The hovered key has to be
// cleared as well, although the test sends no pointer move after the row is gone.
TEST_F(PopoverPointer, AnApplicationThatQuitsUnderThePointerTakesItsRowAway) {
    pointer.moveTo(*row("com.example.Browser")->volumeTrack());
    ASSERT_EQ(store.mixerHover().hoveredAppKey(), "com.example.Browser");
    listInCoreOrder({"com.example.Player", "com.example.Call", std::string(AudioAppInfo::systemGroupKey)});
    EXPECT_EQ(row("com.example.Browser"), nullptr);
    EXPECT_EQ(store.mixerHover().hoveredAppKey(), std::nullopt);
    EXPECT_EQ(shownOrder().size(), 3u);
}

// In the first test reaching the header was enough to release the order. With the button down the
// track still has the pointer, so the order waits, and the release over the header brings it with
// no further move.
TEST_F(PopoverPointer, ATrackHeldPastTheListsEdgeKeepsTheRowsUntilItsRelease) {
    const std::vector<std::string> customisedFirst{"com.example.Call", "com.example.Player",
                                                   "com.example.Browser",
                                                   std::string(AudioAppInfo::systemGroupKey)};
    MixerVolumeTrack* track = row("com.example.Call")->volumeTrack();
    pointer.moveTo(*track);
    pointer.press();
    // Dragged up over the header, past the list's top, with the button still down.
    pointer.moveTo(*view->header());
    listInCoreOrder(customisedFirst);
    refit();
    EXPECT_EQ(shownOrder(), coreOrder);
    pointer.release();
    EXPECT_EQ(shownOrder(), customisedFirst);
}

// Each case switches its banner on and off twice: first with the pointer staying on the button,
// then leaving the popover after each click.
TEST_F(PopoverPointer, ABannerComingOrGoingAboveTheListLeavesEveryRowWhereItWasUnderThePointer) {
    struct Case {
        const char* name;
        AppHoverButton* (*button)(AppMixerRowView&);
        std::optional<std::string> (*key)(const EQStore&);
    };
    const Case cases[] = {
        {"solo", [](AppMixerRowView& r) -> AppHoverButton* { return r.titleLine()->cluster()->soloButton(); },
         [](const EQStore& s) { return s.soloAppKey(); }},
        {"focus",
         [](AppMixerRowView& r) -> AppHoverButton* { return r.titleLine()->cluster()->focusButton(); },
         [](const EQStore& s) { return s.focusAppKey(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast is unchecked and relies on the popover showing its full rows, as it does here
        // with no other layout mode set.
        auto* call = static_cast<AppMixerRowView*>(row("com.example.Call"));
        pointer.moveTo(*call);
        AppHoverButton* button = c.button(*call);
        pointer.moveTo(*button);
        ASSERT_TRUE(liesIn(pointer.under(), *button));
        // Measured before the click with the pointer already on the button; the rest of the case
        // is compared with these.
        const std::vector<int> tops = rowTops();
        const int height = view->heightForWidth(view->width());

        pointer.click();
        ASSERT_EQ(c.key(store), "com.example.Call");
        refit();
        ASSERT_TRUE(view->appBanner()->isVisibleTo(view));
        EXPECT_EQ(rowTops(), tops) << "the banner came";
        EXPECT_TRUE(liesIn(pointer.under(), *button));
        // Unmoved rows and an unchanged height hold together only if the banner finds its room
        // inside the height the popover already had.
        EXPECT_EQ(view->heightForWidth(view->width()), height) << "the panel keeps its height";

        pointer.click();
        ASSERT_EQ(c.key(store), std::nullopt);
        refit();
        ASSERT_FALSE(view->appBanner()->isVisibleTo(view));
        EXPECT_EQ(rowTops(), tops) << "the banner went";
        EXPECT_TRUE(liesIn(pointer.under(), *button));

        // Away from the popover it takes the layout it has without a pointer over it.
        pointer.click();
        refit();
        ASSERT_TRUE(view->appBanner()->isVisibleTo(view));
        // This point is in the panel's margin, off the popover. The banner now takes its ordinary
        // place: the rows drop by its height plus one spacing, and the popover grows by the same
        // amount.
        pointer.moveTo(panel, QPoint(5, 5));
        refit();
        const int banner = view->appBanner()->height() + view->layout()->spacing();
        std::vector<int> below = tops;
        for (int& top : below)
            top += banner;
        EXPECT_EQ(rowTops(), below);
        EXPECT_EQ(view->heightForWidth(view->width()), height + banner);
        // The position is worked out again from the button's new place, lower by the banner.
        // Switching off and leaving once more restores the starting layout for the next case.
        pointer.moveTo(*button);
        pointer.click();
        ASSERT_EQ(c.key(store), std::nullopt);
        pointer.moveTo(panel, QPoint(5, 5));
        refit();
        EXPECT_EQ(rowTops(), tops);
    }
}

TEST_F(PopoverPointer, ASoloChosenFromARowsMenuOverTheListLeavesTheRowsWhereTheyWere) {
    // The compact rows offer solo in their menu, which opens under the pointer and, as it comes,
    // takes the pointer from the list beneath it; its choice is made once it has closed.
    struct ChoosingPresenter final : MenuPresenter {
        QWidget* list = nullptr;
        std::string choice;
        // popup returns at once, so the choice can be made in code. The leave event is sent to the
        // list by hand, and the menu is hidden before the action is triggered, so the solo arrives
        // when the list has already been told that the pointer is gone.
        QAction* exec(QMenu& menu, const QPoint& at) override {
            menu.popup(at);
            QCoreApplication::processEvents();
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(list, &leave);
            QAction* chosen = nullptr;
            // Matches on the visible text. Without a match nothing is triggered, and the check of
            // the solo key after the menu fails.
            for (QAction* a : menu.actions())
                if (a->text().toStdString() == choice) chosen = a;
            menu.hide();
            if (chosen) chosen->trigger();
            return chosen;
        }
    } presenter;
    presenter.list = view->findChild<QScrollArea*>();
    presenter.choice = L10n::tr(L10nKey::soloBadgeShort, AppLanguage::en);
    AppRowBase::menuPresenter = &presenter;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    refit();
    AppRowBase* call = row("com.example.Call");
    ASSERT_NE(call, nullptr);
    pointer.moveTo(*call->volumeTrack());
    const std::vector<int> tops = rowTops();
    // The menu opens at the middle of the track, the very point where the pointer rests.
    call->openContextMenu(call->volumeTrack()->mapToGlobal(call->volumeTrack()->rect().center()));
    AppRowBase::menuPresenter = nullptr;
    ASSERT_EQ(store.soloAppKey(), "com.example.Call");
    refit();
    ASSERT_TRUE(view->appBanner()->isVisibleTo(view));
    // Must hold despite the leave event: the rows may not drop by the banner's height, as they do
    // in the test above once the pointer is really away.
    EXPECT_EQ(rowTops(), tops);
    EXPECT_TRUE(liesIn(pointer.under(), *call->volumeTrack()));
}
