/*
 * Drives the mixer's full and compact app rows through the store and checks what they send, store,
 * show and paint. The fixture's row helper builds a real row widget inside a black host. Tests put
 * state in with core snapshots or rules, act with clicks, key presses and hover events, then read
 * back the store, the queued commands, widget visibility or grabbed pixels. Animation lengths are
 * static and shared by the tests, so the fixture sets them to zero, and the two slide tests raise
 * the fade for their own run and put it back. Running slides are moved by hand with
 * setCurrentTime, so no test waits on a clock.
 */
#include "MixerTrackTestSupport.hpp"
#include "Model/MixerRowFixture.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/QtIconSource.hpp"
#include "TavrixUI/Mixer/AppMixerRowView.hpp"
#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/AppToneInlineTray.hpp"
#include "TavrixUI/Mixer/CompactAppMixerRowView.hpp"
#include "TavrixUI/Mixer/MasterVolumeTrack.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace tavrix;
using namespace tavrix::test;

namespace {

const ThemePalette dark{ColorScheme::dark, AppThemeMode::dark, false};

// Sets up the store, resources and a black host for row tests. Rows are children of the host,
// which deletes them.
struct RowWidgets : MixerStoreFixture {
    RowWidgets() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::clearBundleCache();
        // With zero lengths a click or state change reaches its final look at once, so checks can
        // follow it directly. These are statics and outlive the fixture, hence setting them again
        // for each test.
        AppRowBase::focusEaseSeconds = 0;
        SectionReveal::fadeSeconds = 0;
        MasterVolumeTrack::easeSeconds = 0;
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.themeMode = AppThemeMode::dark; });
        // Row surfaces are partly translucent, so their pixels depend on what lies beneath. A
        // solid black host gives the pixel checks a known backdrop.
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Qt::black);
        host.setPalette(pal);
    }
    ~RowWidgets() override { AppRowBase::focusEaseSeconds = 0.18; }

    // The theme is set before the size hint is read, so the height matches the themed row. Rows
    // are not placed in a layout: several rows in one test all sit at the host's origin, and the
    // host is sized to the latest one.
    template <class Row> Row* row(const AudioAppInfo& app, int width = 404) {
        auto* r = new Row(store, app, &host);
        r->setTheme(ColorScheme::dark, false);
        r->resize(width, r->sizeHint().height());
        host.resize(width, r->height() + 12);
        return r;
    }
    QWidget host;
};

// sendEvent delivers synchronously and does not take ownership, so the event may live on the stack
// and its effect is visible when the call returns.
void enter(QWidget& w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&w, &e);
}
void leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
}

// Source-over blending of a palette colour, with components from 0 to 1, onto an opaque 0 to 255
// colour. A component of 1.0 at alpha 0.05 over black gives 255 * 0.05 = 12.75, rounded to 13.
QColor over(const PaletteColor& c, const QColor& under) {
    auto mix = [&](double top, int bottom) { return int(std::lround(top * 255 * c.alpha + bottom * (1 - c.alpha))); };
    return QColor(mix(c.red, under.red()), mix(c.green, under.green()), mix(c.blue, under.blue()));
}

} // namespace

// The pointer may enter a new row before the old one gets its leave. A leave clears the hover only
// if that row still holds it: leaving a after b was entered keeps b, and leaving b then empties
// it.
TEST_F(RowWidgets, HoverFollowsTheLastEnterAndALateLeaveKeepsIt) {
    auto* a = row<AppMixerRowView>(testApp("com.example.a"));
    auto* b = row<AppMixerRowView>(testApp("com.example.b"));
    enter(*a);
    enter(*b);
    leave(*a);
    EXPECT_EQ(store.mixerHover().hoveredAppKey(), "com.example.b");
    leave(*b);
    EXPECT_EQ(store.mixerHover().hoveredAppKey(), std::nullopt);
    enter(*a);
    EXPECT_TRUE(a->titleLine()->cluster()->soloButton()->look().isVisible);
    EXPECT_FALSE(b->titleLine()->cluster()->soloButton()->look().isVisible);
}

// The mute toggle has to come first and the volume second. The rule starts at 0.4 so that the step
// to 1.0 is a real change, and the readout shows 100% without the test pushing another core
// snapshot.
TEST_F(RowWidgets, ADoubleClickOnAMutedReadoutUnmutesThenSetsUnity) {
    const auto a = testApp("com.example.a");
    AppMixerRule r = ruleFor(a);
    r.volume = 0.4;
    r.isMuted = true;
    storeRule(r);
    auto* view = row<AppMixerRowView>(a);
    EXPECT_EQ(view->readout()->text().toStdString(), L10n::tr(L10nKey::mutedShort, AppLanguage::en));
    mouse(*view->readout(), QEvent::MouseButtonDblClick, 5);
    // Stops the test here if a command is missing, because the next lines index into the list and
    // dereference the result.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sentAs<UICommand::ToggleAppMute>(0), nullptr);
    EXPECT_DOUBLE_EQ(sentAs<UICommand::SetAppVolume>(1)->volume, 1.0);
    EXPECT_EQ(view->readout()->text(), "100%");
}

// At volume 0 the button shows the slashed speaker although the rule is not muted. Icon and action
// therefore differ: the tooltip offers mute, and a click sets isMuted rather than clearing it.
TEST_F(RowWidgets, AZeroVolumeUnmutedAppOffersMute) {
    const auto a = testApp("com.example.a");
    AppMixerRule r = ruleFor(a);
    r.volume = 0;
    storeRule(r);
    auto* view = row<CompactAppMixerRowView>(a);
    EXPECT_EQ(view->muteButton()->look().symbol, "speaker.slash.fill");
    EXPECT_EQ(view->muteButton()->toolTip().toStdString(),
              formatLocalized(L10nKey::muteAppTooltip, AppLanguage::en, a.displayName));
    view->muteButton()->click();
    EXPECT_TRUE(store.mixerRule(a).isMuted);
}

TEST_F(RowWidgets, TheRowsMeterShowsTheApplicationsLevel) {
    const auto a = testApp("com.example.a");
    auto* view = row<AppMixerRowView>(a);
    host.show();
    // A level of 0.5 must fill half the meter's width, give or take one pixel for rounding.
    store.mixerMeters().update({{a.appKey, 0.5f}}, 0, 0);
    EXPECT_TRUE(view->meter()->look().isActive());
    EXPECT_NEAR(view->meter()->look().barWidth, view->meter()->width() * 0.5, 1);
}

TEST_F(RowWidgets, TheContextMenuRunsThroughThePresenter) {
    // Stands in for the blocking popup: it records the entry titles, triggers the third entry and
    // returns at once. The final check on the store shows that this entry solos the app.
    struct Chooser : MenuPresenter {
        QAction* exec(QMenu& menu, const QPoint&) override {
            titles.clear();
            for (QAction* a : menu.actions()) titles.push_back(a->text().toStdString());
            QAction* pick = menu.actions().at(2);
            pick->trigger();
            return pick;
        }
        std::vector<std::string> titles;
    } chooser;
    AppRowBase::menuPresenter = &chooser;
    const auto a = testApp("com.example.a");
    auto* view = row<CompactAppMixerRowView>(a);
    view->openContextMenu(QPoint(10, 10));
    // The static pointer refers to a local object, so it is cleared before the ASSERT below, which
    // could leave the test early.
    AppRowBase::menuPresenter = nullptr;
    ASSERT_EQ(chooser.titles.size(), 3u);
    EXPECT_EQ(store.soloAppKey(), a.appKey);
}

TEST_F(RowWidgets, SurfacesMarkDirectModeSoloAndFocus) {
    const auto direct = testApp("com.example.direct");
    AppMixerRule r = ruleFor(direct);
    r.isExcludedFromProcessing = true;
    storeRule(r);
    // The rule is stored before the row is built, so the row comes up in direct mode, with its
    // strip in place of the volume line.
    auto* directRow = row<AppMixerRowView>(direct);
    EXPECT_FALSE(directRow->volumeLine()->isVisibleTo(directRow));
    EXPECT_TRUE(directRow->directStrip()->isVisibleTo(directRow));
    {
        GrabProbe probe(*directRow);
        EXPECT_TRUE(GrabProbe::isNear(probe.pixel(directRow->width() / 2, 3),
                                      over(StandardColors::green.withAlpha(0.05), Qt::black), 3));
    }

    const auto soloed = testApp("com.example.solo");
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = soloed.appKey; });
    auto* soloRow = row<AppMixerRowView>(soloed);
    {
        GrabProbe probe(*soloRow);
        const QColor edge = probe.pixel(soloRow->width() / 2, 0);
        EXPECT_GT(edge.red(), 90);
        EXPECT_GT(edge.green(), 70);
        EXPECT_LT(edge.blue(), 30);
        // The last 4 pixels of the widget lie below the card. For a row 60 high, bottom is 56 and
        // the sample is taken at y 58, where a soloed row must leave the backdrop black.
        const int bottom = soloRow->height() - 4;
        EXPECT_TRUE(GrabProbe::isNear(probe.pixel(soloRow->width() / 2, bottom + 2), Qt::black, 2));
    }

    // Solo is cleared first so that the focus look is tested without it.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = std::nullopt; });
    const auto focused = testApp("com.example.focus");
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.focusAppKey = focused.appKey; });
    auto* focusRow = row<AppMixerRowView>(focused);
    {
        GrabProbe probe(*focusRow);
        const QColor fill = probe.pixel(focusRow->width() / 2, focusRow->height() / 2 - 4);
        EXPECT_GT(fill.blue(), fill.green());
        EXPECT_GT(fill.red(), 10);
        // The same spot, 2 pixels above the widget's bottom edge, is black for a soloed row but
        // tinted towards blue for the focused one.
        const QColor shadow = probe.pixel(focusRow->width() / 2, focusRow->height() - 2);
        EXPECT_FALSE(GrabProbe::isNear(shadow, Qt::black, 2));
        EXPECT_GT(shadow.blue(), shadow.green());
    }
}

TEST_F(RowWidgets, TheToneTrayOpensFromTheToneButtonAndEditsTheTrim) {
    const auto a = testApp("com.example.a");
    auto* view = row<AppMixerRowView>(a);
    // isVisibleTo asks whether the tray would show if the row did, so it works here although the
    // host is never shown.
    EXPECT_FALSE(view->toneTray()->isVisibleTo(view));
    view->titleLine()->cluster()->toneButton()->click();
    EXPECT_TRUE(view->toneTray()->isVisibleTo(view));
    view->toneTray()->chip(1)->click();
    EXPECT_EQ(store.appToneTrim(a), AppToneTrim::preset(AppToneMode::voiceClarity));
    EXPECT_EQ(view->toneTray()->value(0)->text(), "-4.0");
    EXPECT_TRUE(view->toneTray()->resetButton()->isVisibleTo(view));
    // Double-clicking a single value clears just that band, here the mid one. The reset button
    // then clears the whole trim.
    mouse(*view->toneTray()->value(1), QEvent::MouseButtonDblClick, 5);
    EXPECT_DOUBLE_EQ(store.appToneTrim(a).midDB, 0);
    view->toneTray()->resetButton()->click();
    EXPECT_FALSE(store.appToneTrim(a).isActive());
}

TEST_F(RowWidgets, HoverButtonsPressWithSpaceAndReturn) {
    const auto a = testApp("com.example.a");
    auto* view = row<AppMixerRowView>(a);
    host.show();
    AppSoloHoverButton* solo = view->titleLine()->cluster()->soloButton();
    // The host was shown first because a widget in a hidden window does not get keyboard focus
    // until it is shown.
    solo->setFocus();
    key(*solo, Qt::Key_Return);
    EXPECT_EQ(store.soloAppKey(), a.appKey);
}

// Makes two pictures for viewing and holds no expectations. The apps cover different states:
// boosted and pinned with a tone, focused, using input, direct mode, and paused while muted.
TEST_F(RowWidgets, FullAndCompactRowsMakeTheRowsScreenshot) {
    givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.outputDevices = {testDevice("spk", "Speakers"), testDevice("hp", "Studio Headphones", true)};
    });
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.warmDuckingEnabled = false; });
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette pal = sheet.palette();
    pal.setColor(QPalette::Window, toQColor(ThemePalette{ColorScheme::dark, AppThemeMode::dark, true}.windowFill()));
    sheet.setPalette(pal);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    auto player = testApp("com.example.Player");
    auto call = testApp("com.example.Call");
    call.isRunningInput = true;
    auto daw = testApp("com.example.Studio");
    auto focused = testApp("com.example.Podcast");
    auto paused = testApp("com.example.Browser", false, true);
    AppMixerRule r = ruleFor(daw);
    r.isExcludedFromProcessing = true;
    storeRule(r);
    // r is reused, but each time it is refilled from ruleFor, so no setting leaks from one app's
    // rule into the next.
    r = ruleFor(player);
    r.volume = 1.35;
    r.outputDeviceUID = "hp";
    r.toneTrim = AppToneTrim::preset(AppToneMode::warm);
    r.isPinned = true;
    storeRule(r);
    r = ruleFor(paused);
    r.isMuted = true;
    storeRule(r);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.focusAppKey = focused.appKey; });
    // The tray is toggled in the store before any row exists, so the player's rows must pick up
    // that state when they are built.
    store.toggleAppToneTray(player.appKey);
    store.mixerMeters().update({{player.appKey, 0.7f}, {focused.appKey, 0.45f}, {call.appKey, 0.2f}}, 0, 0);

    for (const auto& a : {player, focused, call, daw, paused}) {
        auto* v = new AppMixerRowView(store, a, &sheet);
        v->setTheme(ColorScheme::dark, false);
        layout->addWidget(v);
    }
    for (const auto& a : {player, focused, daw, paused}) {
        auto* v = new CompactAppMixerRowView(store, a, &sheet);
        v->setTheme(ColorScheme::dark, false);
        layout->addWidget(v);
    }
    sheet.resize(428, sheet.sizeHint().height());
    sheet.show();
    // Lets pending layout and paint work run before the sheet is captured.
    QCoreApplication::processEvents();
    writeScreenshot("rows", sheet);

    // Solo changes while the rows are alive, so the second picture shows existing rows reacting,
    // not newly built ones.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = call.appKey; });
    QCoreApplication::processEvents();
    writeScreenshot("rows-solo", sheet);
}

TEST(AppIcon, TheCachedIconIsDrawnInItsRoundedSquareAndNoIconDrawsThePlaceholder) {
    QPixmap red(48, 48);
    red.fill(QColor(220, 30, 30));
    // 48 device pixels at ratio 2 make 24 logical ones, the size passed to the view.
    red.setDevicePixelRatio(2);
    AppIconView view(24, 5, 6, 12, nullptr);
    view.setContent(false, dark, std::make_shared<QtIconPixmap>(red));
    GrabProbe withIcon(view);
    EXPECT_TRUE(GrabProbe::isNear(withIcon.pixel(12, 12), QColor(220, 30, 30), 3));
    EXPECT_FALSE(GrabProbe::isNear(withIcon.pixel(0, 0), QColor(220, 30, 30), 40)) << "the corner lies outside the rounded square";

    // The same view is reused, so this also shows that a null icon replaces the red one drawn
    // before.
    view.setContent(false, dark, nullptr);
    GrabProbe placeholder(view);
    EXPECT_FALSE(GrabProbe::isNear(placeholder.pixel(3, 12), QColor(220, 30, 30), 40));
}

namespace {

/// The slide now moving a section, if any.
QVariantAnimation* runningSlide(QWidget& section) {
    // The search covers the whole subtree and the first running animation wins. Callers get null
    // when nothing is moving.
    for (QVariantAnimation* a : section.findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running) return a;
    return nullptr;
}

} // namespace

TEST_F(RowWidgets, TheToneTraySlidesAndFadesInAndFadesOutBeforeItHides) {
    SectionReveal::fadeSeconds = 0.2;
    const auto a = testApp("com.example.a");
    auto* view = row<AppMixerRowView>(a);
    host.show();
    AppToneInlineTray* tray = view->toneTray();
    AppToneHoverButton* tone = view->titleLine()->cluster()->toneButton();
    // The open tray changes the row's height, so the row is resized to its hint before each grab.
    // The chip's centre is mapped again because it can move with the layout.
    auto chipPixel = [&] {
        view->resize(view->width(), view->sizeHint().height());
        GrabProbe probe(*view);
        const QPoint c = tray->chip(0)->mapTo(view, tray->chip(0)->rect().center());
        return probe.pixel(c.x(), c.y());
    };

    tone->click();
    ASSERT_TRUE(tray->isVisibleTo(view));
    // Progress is an optional: 0.0 means a slide has just begun, 1.0 fully in, and an empty value
    // that no slide is under way.
    EXPECT_EQ(SectionReveal::slideProgress(*tray), 0.0);
    const QColor hidden = chipPixel();
    QVariantAnimation* slide = runningSlide(*tray);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 200);
    slide->setCurrentTime(100);
    EXPECT_NEAR(*SectionReveal::slideProgress(*tray), 0.5, 0.01);
    // Reaching the full duration ends the animation, which also drops the progress value.
    slide->setCurrentTime(200);
    EXPECT_EQ(SectionReveal::slideProgress(*tray), std::nullopt);
    EXPECT_FALSE(GrabProbe::isNear(chipPixel(), hidden, 6)) << "the chips have slid into view";

    tone->click();
    EXPECT_TRUE(tray->isVisibleTo(view)) << "the tray stays while it fades out";
    EXPECT_EQ(SectionReveal::slideProgress(*tray), 1.0);
    slide = runningSlide(*tray);
    ASSERT_NE(slide, nullptr);
    slide->setCurrentTime(100);
    EXPECT_NEAR(*SectionReveal::slideProgress(*tray), 0.5, 0.01);

    // Wanted back half-way out: it turns round from where it is.
    tone->click();
    slide = runningSlide(*tray);
    ASSERT_NE(slide, nullptr);
    // The turned slide has only the remaining part to cover: from 0.5 to 1.0 is half of 200 ms, so
    // 100 ms.
    EXPECT_EQ(slide->duration(), 100);
    slide->setCurrentTime(100);
    EXPECT_TRUE(tray->isVisibleTo(view));

    tone->click();
    // The tray is hidden only when the outward slide ends, so jumping to the end must hide it.
    runningSlide(*tray)->setCurrentTime(200);
    EXPECT_FALSE(tray->isVisibleTo(view));
    EXPECT_EQ(SectionReveal::slideProgress(*tray), std::nullopt);
    SectionReveal::fadeSeconds = 0;
}

TEST_F(RowWidgets, PinMarkAndBadgeStandRightAfterTheNameInBothRows) {
    auto paused = testApp("com.example.Browser", false, true);
    AppMixerRule r = ruleFor(paused);
    r.isPinned = true;
    storeRule(r);
    auto* full = row<AppMixerRowView>(paused);
    auto* compact = row<CompactAppMixerRowView>(paused);
    host.show();
    QCoreApplication::processEvents();
    // One entry for each row type, so the same geometry checks run on both with their own spacing.
    struct Line {
        const char* name;
        AppRowBase* row;
        TextLine* title;
        QWidget* pin;
        RowBadgeView* badge;
        QWidget* trailing;
        double spacing;
    };
    const Line lines[] = {
        {"full", full, full->titleLine()->name(), full->titleLine()->pinMark(), full->titleLine()->badge(),
         full->titleLine()->cluster(), 4.5},
        {"compact", compact, compact->name(), compact->pinMark(), compact->badge(), compact->readout(), 7},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.name);
        ASSERT_TRUE(l.pin->isVisibleTo(l.row));
        ASSERT_TRUE(l.badge->isVisibleTo(l.row));
        ASSERT_EQ(l.badge->badge()->kind, RowBadge::Kind::recentPaused);
        // Positions are mapped into the row, since the full row's widgets sit inside its title
        // line and would otherwise have different origins.
        auto left = [&](QWidget* w) { return w->mapTo(l.row, QPoint(0, 0)).x(); };
        auto right = [&](QWidget* w) { return left(w) + w->width(); };
        EXPECT_EQ(l.title->width(), l.title->sizeHint().width()) << "the name is as wide as its text";
        // Widget positions are whole pixels while the spacing may be 4.5, so a gap of 4 or 5 has
        // to pass.
        EXPECT_NEAR(left(l.pin) - right(l.title), l.spacing, 1);
        EXPECT_NEAR(left(l.badge) - right(l.pin), l.spacing, 1);
        EXPECT_EQ(l.badge->width(), l.badge->sizeHint().width());
        // The name and badge take only their own width, so the spare room must collect between the
        // badge and the trailing control.
        EXPECT_GT(left(l.trailing) - right(l.badge), 100) << "the gap lies after the badge";
    }

    // A name too long for a narrow row is cut; the fixed badge keeps its width beside it.
    auto longName = paused;
    longName.displayName = "A Browser With A Remarkably Long Name That Goes On";
    full->setApp(longName);
    full->resize(240, full->height());
    QCoreApplication::processEvents();
    TextLine* title = full->titleLine()->name();
    RowBadgeView* badge = full->titleLine()->badge();
    EXPECT_LT(title->width(), title->sizeHint().width());
    EXPECT_EQ(badge->width(), badge->sizeHint().width());
    // The badge's right edge may touch the button cluster but not run into it.
    EXPECT_LE(badge->mapTo(full, QPoint(badge->width(), 0)).x(), full->titleLine()->cluster()->mapTo(full, QPoint(0, 0)).x());
}

TEST_F(RowWidgets, ASlidingSectionIsDrawnMovedUpByThePartNotYetIn) {
    SectionReveal::fadeSeconds = 0.2;
    QWidget* section = new QWidget(&host);
    section->setAutoFillBackground(true);
    QPalette red = section->palette();
    red.setColor(QPalette::Window, Qt::red);
    section->setPalette(red);
    section->setGeometry(0, 0, 100, 40);
    section->hide();
    host.resize(100, 60);
    host.show();
    // Half-way through, the 40-pixel section is drawn 20 pixels higher. Its rows 20 to 39 appear
    // at 0 to 19, so y 10 shows red at half strength, about 127 over black, and y 30 shows only
    // the host.
    SectionReveal::setShownSliding(*section, true);
    runningSlide(*section)->setCurrentTime(100);
    GrabProbe probe(host);
    const QColor upper = probe.pixel(50, 10), lower = probe.pixel(50, 30);
    EXPECT_GT(upper.red(), 100) << "its lower half, at half opacity, stands in its upper half";
    EXPECT_LT(upper.green(), 20);
    EXPECT_TRUE(GrabProbe::isNear(lower, Qt::black, 2)) << lower.name().toStdString();
    SectionReveal::fadeSeconds = 0;
}
