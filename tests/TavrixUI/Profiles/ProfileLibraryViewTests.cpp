/*
 * Runs the profile library window against a real EQStore, with scripted network answers and
 * background work that moves on when a test calls runUntilIdle. The usual path is to set a model
 * property or click a widget, drain the queue, and then look at the widgets, the store's
 * showProfileLibrary flag and the commands collected in sent. Answers have to be registered before
 * the queue is drained, since an unanswered request counts as being offline. A few tests need no
 * window and call the drop chooser or the text helpers directly.
 */
#include "Model/OnlineAutoEQTestSupport.hpp"
#include "Model/ProfileFixtures.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Profiles/ApplyActionBar.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryTexts.hpp"
#include "TavrixUI/Profiles/OnlineHeadphonesTab.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Profiles/ProfileLibraryView.hpp"
#include "TavrixUI/Profiles/ProfileRowList.hpp"
#include "TavrixUI/Profiles/ProfileTabPane.hpp"
#include "TavrixUI/Profiles/ReferenceProfilesTab.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include "TestSupport/EQStoreSnapshot.hpp"
#include "tests/TavrixUI/Common/AccessibilityWalk.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <fstream>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

constexpr AppLanguage en = AppLanguage::en;

// The path is built before source is moved into the entry, and the id is derived from that path.
// entry(3) has the path "Rtings/over-ear/Model 3" and the name "Model 3".
AutoEQCatalogEntry entry(int i, std::string source = "Rtings") {
    AutoEQCatalogEntry e;
    e.relativePath = source + "/over-ear/Model " + std::to_string(i);
    e.id = AutoEQCatalogEntry::makeID(e.relativePath);
    e.modelName = "Model " + std::to_string(i);
    e.source = std::move(source);
    e.formFactor = AutoEQFormFactor::overEar;
    return e;
}

// Entries are numbered from 0 to count - 1. A count of 0 still gives a non-null index, which
// stands for a loaded but empty list; a null pointer is the state before a load.
std::shared_ptr<const AutoEQSearchIndex> indexOf(int count) {
    std::vector<AutoEQCatalogEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(entry(i));
    return std::make_shared<const AutoEQSearchIndex>(std::move(entries));
}

// Member order matters: the initialiser of service reads caches and fetch, so both are declared
// above it, and view comes last because it is built on the store.
struct LibraryWindow : test::ShippedBundleTest {
    dispatch::ManualDispatch manual;
    test::ScratchFolder caches;
    test::ScriptedFetch fetch;
    // The callback answers true for a text that AutoEQParser parses without error, so the service
    // judges texts by the real parser and not by a stub.
    std::shared_ptr<const OnlineAutoEQService> service = std::make_shared<const OnlineAutoEQService>(
        [](std::string_view text) { return AutoEQParser::parse(text, std::nullopt, AppLanguage::en).ok(); },
        caches.path(), fetch.fetch());
    std::unique_ptr<EQStore> store = std::make_unique<EQStore>();
    std::vector<UIToCoreMessage> sent;
    std::unique_ptr<ProfileLibraryView> view;

    // Searches from the newest message backwards and unwraps two variants, first the message and
    // then the command inside it. The result is null when no such command was sent. Otherwise it
    // points into sent, so it goes stale once sent is cleared or grows.
    const UICommand::ApplyReferenceProfile* lastApply() const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (const auto* command = std::get_if<UIToCoreMessage::Command>(&it->value))
                if (const auto* apply = std::get_if<UICommand::ApplyReferenceProfile>(&command->command.value)) return apply;
        return nullptr;
    }

    void SetUp() override {
        ShippedBundleTest::SetUp();
        // Cleared here and again in TearDown, so that a catalogue cached by one test does not
        // serve the next.
        ReferenceProfileCatalogStore::clearCache();
        store->setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        // The language is set before the view is built and the library flag before show(), so the
        // window comes up in English and the store already counts it as open.
        givenCoreChange(*store, [&](CoreStateSnapshot& s) { s.language = en; });
        store->openProfileLibrary();
        view = std::make_unique<ProfileLibraryView>(*store, nullptr, [this] {
            return ProfileLibraryViewModel::make(service, dispatch::Queue("test.library-window"), test::fixedNow);
        });
        view->show();
    }
    void TearDown() override {
        // The view goes first, so work that is still queued runs with no window left to update.
        // Draining the queue then keeps leftovers out of the next test.
        view.reset();
        manual.runUntilIdle();
        ReferenceProfileCatalogStore::clearCache();
        ShippedBundleTest::TearDown();
    }
    // Dereferences view, so it cannot be used after view.reset(), which the editor test calls at
    // its start.
    ProfileLibraryViewModel& vm() { return view->viewModel(); }
    // Registers the answer without fetching anything; the index arrives once a load has been
    // started and the queue is drained.
    void serveIndex() { fetch.answer(service->indexURL(), test::readFixture("INDEX.md.head")); }
};

} // namespace

TEST_F(LibraryWindow, IsExactlyTheFixedSizeAndEscapeOrTheCloseButtonDismissIt) {
    EXPECT_EQ(view->size(), QSize(848, 620));
    EXPECT_EQ(view->windowTitle(), "Profile Library");
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(vm().catalog()) << "showing loads the catalogue";

    // Sent straight to the window, so the test does not depend on keyboard focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &escape);
    EXPECT_FALSE(store->showProfileLibrary());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(vm().catalog()) << "hiding releases the catalogue";

    // Closing cleared the flag, so it is raised again before show(). The catalogue coming back
    // proves that releasing it is not final.
    store->openProfileLibrary();
    view->show();
    EXPECT_TRUE(vm().catalog());
    view->closeButton()->click();
    EXPECT_FALSE(store->showProfileLibrary());
    EXPECT_FALSE(view->isVisible());
}

TEST_F(LibraryWindow, ADropImportsTheFirstUsableItemAndOnlyUsableItemsCloseTheWindow) {
    // accepted is what handleDrop returns and closes is whether the window goes away. The two
    // differ: empty text and a web address are taken but leave the window open, while data of an
    // unknown type is refused outright.
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool accepted;
        bool closes;
    };
    const Case cases[] = {
        {"two files", [](QMimeData& m) { m.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")}); }, true, true},
        {"text", [](QMimeData& m) { m.setText("Preamp: -3 dB"); }, true, true},
        {"empty text", [](QMimeData& m) { m.setText(""); }, true, false},
        {"a web address", [](QMimeData& m) { m.setUrls({QUrl("https://example.com/eq.txt")}); }, true, false},
        {"nothing usable", [](QMimeData& m) { m.setData("application/x-other", "x"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have closed the window, so it is opened again for each case.
        store->openProfileLibrary();
        view->show();
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(view->handleDrop(data), c.accepted);
        EXPECT_EQ(view->isVisible(), !c.closes);
        EXPECT_EQ(store->showProfileLibrary(), !c.closes);
        // Visibility is checked before this drain, so the window has to close without waiting for
        // queued import work. Draining here keeps that work out of the next case.
        manual.runUntilIdle();
    }
}

// Each inner pair is one provider: an optional URL, then an optional text. An empty pair is passed
// over, and when there is nothing but empty pairs the drop is refused. A provider holding
// something unusable, such as a web address, a file URL on another host or text that is not valid
// UTF-8, gives DropIgnored, which is a different answer from DropRefused.
TEST(ProfileDrop, TheFirstQualifyingProviderDecidesAndItsFileWinsOverItsText) {
    const std::string file = "file:///tmp/My%20Cans.txt";
    // The percent escape is decoded, so "My%20Cans.txt" becomes "My Cans.txt".
    EXPECT_EQ(std::get<DropImportFile>(chooseDrop({{file, "text too"}})).path, "/tmp/My Cans.txt");
    EXPECT_EQ(std::get<DropImportText>(chooseDrop({{std::nullopt, "the text"}, {file, std::nullopt}})).text, "the text");
    EXPECT_EQ(std::get<DropImportFile>(chooseDrop({{}, {file, std::nullopt}})).path, "/tmp/My Cans.txt");
    EXPECT_TRUE(std::holds_alternative<DropRefused>(chooseDrop({{}, {}})));
    EXPECT_TRUE(std::holds_alternative<DropIgnored>(chooseDrop({{"https://example.com/a.txt", std::nullopt}})));
    EXPECT_TRUE(std::holds_alternative<DropIgnored>(chooseDrop({{"file://other-host/a.txt", std::nullopt}})));
    EXPECT_TRUE(std::holds_alternative<DropIgnored>(chooseDrop({{std::nullopt, "\xff\xfe"}})));
    // localhost is taken as this machine, unlike the other host name above.
    EXPECT_EQ(fileURLPath("file://localhost/etc/x.cfg"), std::filesystem::path("/etc/x.cfg"));
}

TEST_F(LibraryWindow, CountsAreGroupedOnTheOnlineTabAndPlainOnTheReferenceBadge) {
    ASSERT_TRUE(vm().catalog());
    EXPECT_EQ(view->countBadge()->text().toStdString(), std::to_string(vm().catalog()->entries.size()));

    // The index is put into the model directly, so the number under test does not depend on a
    // download.
    vm().onlineIndex.set(indexOf(4000));
    vm().activeTab.set(ProfileLibraryTab::onlineHeadphones);
    EXPECT_EQ(view->countBadge()->text(), "4,000");
    EXPECT_TRUE(view->subtitle()->text().contains("4,000"));
    EXPECT_TRUE(view->onlinePill()->look().text.contains("4,000"));

    // An empty online index hides the badge and takes the number out of the subtitle and the pill.
    // An empty reference catalogue, tested next, shows a plain 0 instead.
    vm().onlineIndex.set(indexOf(0));
    EXPECT_FALSE(view->countBadge()->isVisible());
    EXPECT_EQ(view->subtitle()->text().toStdString(), L10n::tr(L10nKey::autoEQOnlineTabSubtitle, en));
    EXPECT_EQ(view->onlinePill()->look().text.toStdString(), L10n::tr(L10nKey::profileTabHeadphoneDBTitle, en));

    vm().activeTab.set(ProfileLibraryTab::referenceProfiles);
    vm().catalog.set(ReferenceProfileCatalogIndex{});
    EXPECT_EQ(view->countBadge()->text(), "0");
    givenCoreChange(*store, [](CoreStateSnapshot& s) { s.language = AppLanguage::de; });
    vm().activeTab.set(ProfileLibraryTab::onlineHeadphones);
    vm().onlineIndex.set(indexOf(4000));
    EXPECT_EQ(view->countBadge()->text(), "4.000") << "grouped as the UI language groups";
}

TEST_F(LibraryWindow, TheOnlineMainAreaShowsTheErrorTheFirstLoadTheCappedListOrNoResults) {
    view->openOnlineTab();
    // The load has been queued but not run, so the loading view can be seen before the drain.
    EXPECT_EQ(view->onlineTab()->mainArea(), view->onlineTab()->loadingView());
    manual.runUntilIdle(); // nothing served: offline
    EXPECT_EQ(view->onlineTab()->mainArea(), view->onlineTab()->errorView());
    ASSERT_TRUE(view->onlineTab()->retryButton()->isEnabled());

    // The answer must be in place before the retry runs, or the second load would fail as the
    // first did.
    serveIndex();
    view->onlineTab()->retryButton()->click();
    EXPECT_EQ(view->onlineTab()->mainArea(), view->onlineTab()->loadingView());
    EXPECT_FALSE(view->onlineTab()->refreshButton()->isEnabled());
    manual.runUntilIdle();
    EXPECT_EQ(view->onlineTab()->mainArea(), static_cast<QWidget*>(view->onlineTab()->list()));
    EXPECT_TRUE(view->onlineTab()->refreshButton()->isEnabled());

    // The index has 1000 entries, but the list is capped at 250 rows.
    vm().onlineIndex.set(indexOf(1000));
    EXPECT_EQ(view->onlineTab()->list()->model()->rowCount(), 250);
    auto& rows = *static_cast<ProfileRowListModel*>(view->onlineTab()->list()->model());
    view->onlineTab()->list()->resize(340, 300);
    // A list 300 pixels high has room for a small part of its 250 rows. Painting it must therefore
    // ask for fewer marks than there are rows.
    view->repaint();
    EXPECT_LT(rows.markQueries, 250u) << "the cached mark is asked only for rows in view";

    vm().onlineSearchText.set("no such headphone");
    EXPECT_EQ(view->onlineTab()->mainArea(), view->onlineTab()->noResultsView());
}

TEST(ProfileLibraryTexts, TheDeviceSuggestionNeedsAHeadphoneOrWirelessNameOfThreeCharactersNamingNoBuiltInDevice) {
    struct Case {
        const char* name;
        bool headphones, bluetooth;
        bool shows;
    };
    // A name needs three characters and one of the two flags. "Ab" fails at two characters and
    // "Abc" passes at three; "LG Display" and "MacBook Pro Speakers" fail because of the name,
    // although their headphone flag is set.
    const Case cases[] = {
        {"Studio Cans", true, false, true},  {"Studio Cans", false, true, true}, {"Studio Cans", false, false, false},
        {"Ab", false, true, false},          {"Abc", false, true, true},         {"LG Display", true, false, false},
        {"MacBook Pro Speakers", true, false, false},
    };
    ProfileLibraryViewModel::Passkey key;
    // The two null arguments suffice because the test sets the model's state by hand and starts no
    // load.
    auto vm = std::make_shared<ProfileLibraryViewModel>(key, nullptr, dispatch::Queue("test.hint"), nullptr);
    EQStore store;
    // Empty but not null, which is enough for the suggestion to be allowed.
    vm->onlineIndex.set(indexOf(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.currentDeviceName = c.name;
            core.currentDeviceIsHeadphones = c.headphones;
            core.currentDeviceIsBT = c.bluetooth;
        });
        EXPECT_EQ(showsDeviceSuggestion(*vm, store), c.shows);
    }
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.currentDeviceName = "Studio Cans";
        core.currentDeviceIsHeadphones = true;
    });
    vm->onlineSearchText.set("  ");
    EXPECT_TRUE(showsDeviceSuggestion(*vm, store)) << "blanks count as an empty field";
    vm->onlineSearchText.set("x");
    EXPECT_FALSE(showsDeviceSuggestion(*vm, store));
    vm->onlineSearchText.set("");
    vm->onlineIndex.set(nullptr);
    EXPECT_FALSE(showsDeviceSuggestion(*vm, store)) << "no banner before an index";
}

TEST(ProfileLibraryTexts, TheStatusLineTellsStaleCachedWithItsAgeOrLive) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    ProfileLibraryViewModel::Passkey key;
    auto vm = std::make_shared<ProfileLibraryViewModel>(key, nullptr, dispatch::Queue("test.status"), nullptr);
    const auto now = test::fixedNow();
    EXPECT_EQ(indexStatusText(*vm, en, now), "");
    vm->onlineIndex.set(indexOf(1200));
    EXPECT_EQ(indexStatusText(*vm, en, now), formatLocalized(L10nKey::autoEQOnlineLiveCountFormat, en, int64_t(1200)));
    // The states build on one another: live with neither flag, cached with an age once
    // onlineFromCache is set, and stale when onlineIsStaleFallback is set as well. The stale text
    // wins although the cache flag stays true, and it carries no age.
    vm->onlineFromCache.set(true);
    vm->onlineFetchedAt.set(now - std::chrono::minutes(5));
    EXPECT_EQ(indexStatusText(*vm, en, now),
              formatLocalized(L10nKey::autoEQOnlineCacheFreshFormat, en, int64_t(1200), relativeAge(now - std::chrono::minutes(5), now, en)));
    EXPECT_EQ(relativeAge(now - std::chrono::minutes(5), now, en), "5 min. ago");
    EXPECT_EQ(relativeAge(now + std::chrono::hours(3), now, en), "now") << "a future fetch reads as now";
    // 50 hours are two days and two hours, and the remainder is dropped.
    EXPECT_EQ(relativeAge(now - std::chrono::hours(50), now, en), "2 days ago");
    vm->onlineIsStaleFallback.set(true);
    EXPECT_EQ(indexStatusText(*vm, en, now), formatLocalized(L10nKey::autoEQOnlineCacheStaleFormat, en, int64_t(1200)));
    EXPECT_EQ(formattedCount(1234567, en), "1,234,567");
    Bundle::setMainBundlePath(std::nullopt);
}

TEST_F(LibraryWindow, TheOnlinePromptShowsItsWholeSentence) {
    vm().onlineIndex.set(indexOf(3));
    vm().activeTab.set(ProfileLibraryTab::onlineHeadphones);
    QApplication::processEvents();
    // Setting the index directly selects nothing, and the prompt stands where a selected entry's
    // details would be.
    ASSERT_FALSE(vm().selectedOnlineEntry());
    QWidget* prompt = view->findChild<QWidget*>("onlineSelectPrompt");
    ASSERT_TRUE(prompt && prompt->isVisible());
    QLabel* text = nullptr;
    for (QLabel* l : prompt->findChildren<QLabel*>())
        if (l->text().toStdString() == L10n::tr(L10nKey::autoEQOnlineSelectPrompt, en)) text = l;
    ASSERT_NE(text, nullptr);
    // The label may not reach past the prompt's right side, and it must be at least as tall as its
    // text needs when wrapped to its width.
    EXPECT_LE(text->geometry().right(), prompt->width());
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // The ink spans the whole sentence: a cut prompt stops after "on the".
    const test::GrabProbe probe(*text);
    // The bounds start inverted, so the first inked pixel sets all four. Pixels with an alpha of
    // 120 or less are left out, which keeps faint edge smoothing from widening the box.
    int left = probe.width(), right = -1, top = probe.height(), bottom = -1;
    for (int y = 0; y < probe.height(); ++y)
        for (int x = 0; x < probe.width(); ++x)
            if (probe.pixel(x, y).alpha() > 120) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const QFontMetrics fm(text->font());
    // The number of lines comes from the height of the ink. With a line spacing of 16 and a
    // descent of 4, ink in rows 0 to 11 gives (11 + 4) / 16 + 1 = 1, and ink in rows 0 to 27 gives
    // 31 / 16 + 1 = 2. Adding the descent makes up for a last line in which no letter reaches
    // below the baseline.
    const int lines = (bottom - top + fm.descent()) / fm.lineSpacing() + 1;
    // Ink width times lines approximates the length of the sentence set on one line. A tenth is
    // allowed for lines that wrap early; a sentence cut in half would reach about 50 percent and
    // fail.
    EXPECT_GE((right - left + 1) * lines, fm.horizontalAdvance(text->text()) * 9 / 10);
    test::writeScreenshot("library-online-prompt", view->grab().toImage());
}

TEST_F(LibraryWindow, TheStaleStatusIconIsOrange) {
    vm().activeTab.set(ProfileLibraryTab::onlineHeadphones);
    vm().onlineIndex.set(indexOf(10));
    vm().onlineFromCache.set(true);
    vm().onlineIsStaleFallback.set(true);
    EXPECT_EQ(view->onlineTab()->statusIconColor(), view->themePalette().accentOrange());
    EXPECT_TRUE(view->onlineTab()->statusLabel()->isVisible());
    // The cache flag is still set, so this shows that a cached index that is not stale is green.
    vm().onlineIsStaleFallback.set(false);
    EXPECT_EQ(view->onlineTab()->statusIconColor(), view->themePalette().accentGreen());
}

TEST_F(LibraryWindow, TheReferenceTabAppliesTheSelectionAndTheMatchedCardAlwaysBinds) {
    ASSERT_TRUE(vm().catalog());
    ASSERT_GE(vm().catalog()->entries.size(), 2u);
    // Copied, because applying hides the window, and hiding releases the catalogue that holds the
    // entry.
    const ReferenceProfileEntry second = vm().catalog()->entries[1];
    vm().selectedEntryID.set(second.id);
    EXPECT_EQ(view->referenceTab()->detailTitle()->text().toStdString(), second.displayName(en));
    // The box starts ticked, so one click turns binding off.
    view->referenceTab()->applyBar()->bindCheckBox()->click();
    EXPECT_FALSE(vm().bindToCurrentDevice());
    view->referenceTab()->applyBar()->applyButton()->click();
    const auto* command = lastApply();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->id, second.id);
    EXPECT_FALSE(command->bindToCurrentDevice);
    EXPECT_FALSE(view->isVisible());

    // The chips read what they filter.
    EXPECT_EQ(view->referenceTab()->chip(ReferenceProfileCategoryFilter::macHardware)->look().text.toStdString(),
              L10n::tr(L10nKey::autoEQCategoryHeadphones, en));
}

TEST_F(LibraryWindow, AnOnlineApplySendsTheEntryAsAPresetAndDismisses) {
    serveIndex();
    view->openOnlineTab();
    manual.runUntilIdle();
    ASSERT_TRUE(vm().onlineIndex());
    // onlineResults gives the entries in the order of the list's rows, so results[1] is the entry
    // in row 1.
    const auto results = onlineResults(vm());
    ASSERT_GE(results.size(), 2u);
    const AutoEQCatalogEntry shown = results[1];
    fetch.answer(*service->profileURL(shown), std::string(test::sampleProfileText));
    // Emitting the signal stands in for a mouse click and needs no row position. The selection
    // changes at once, while the profile stays in its loading state until the queue is drained.
    emit view->onlineTab()->list()->clicked(view->onlineTab()->list()->model()->index(1, 0));
    ASSERT_TRUE(vm().selectedOnlineEntry());
    EXPECT_EQ(vm().selectedOnlineEntry()->id, shown.id);
    EXPECT_EQ(view->onlineTab()->detailState()->objectName(), "profileLoading");
    manual.runUntilIdle();
    ASSERT_TRUE(vm().fetchedOnlineProfile());
    EXPECT_EQ(view->onlineTab()->detailState()->objectName(), "profileLoaded");
    EXPECT_EQ(view->onlineTab()->detailTitle()->text().toStdString(), shown.modelName);
    view->onlineTab()->applyBar()->applyButton()->click();
    ASSERT_FALSE(sent.empty());
    const auto* command = lastApply();
    ASSERT_TRUE(command);
    // The command carries the entry's id behind a prefix. The bind box was left alone here, so
    // binding is still on.
    EXPECT_EQ(command->id, "autoeq_" + shown.id);
    EXPECT_TRUE(command->bindToCurrentDevice);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(store->showProfileLibrary());
}

TEST_F(LibraryWindow, ScreenshotsOfBothTabs) {
    givenCoreChange(*store, [](CoreStateSnapshot& s) { s.themeMode = AppThemeMode::dark; });
    view->setColorScheme(ColorScheme::dark);
    QApplication::processEvents();
    test::writeScreenshot("library-reference", view->grab().toImage());

    serveIndex();
    view->openOnlineTab();
    manual.runUntilIdle();
    ASSERT_TRUE(vm().onlineIndex());
    // Loading the index has selected an entry without a click, and the dereference depends on
    // that.
    const AutoEQCatalogEntry first = *vm().selectedOnlineEntry();
    // Registered before the fetch below is drained, so the picture shows a loaded profile and not
    // an error.
    fetch.answer(*service->profileURL(first), test::readFixture("Sony WH-1000XM4 ParametricEQ.txt"));
    vm().fetchOnlineProfile(first, true, en);
    manual.runUntilIdle();
    ASSERT_TRUE(vm().fetchedOnlineProfile());
    QApplication::processEvents();
    test::writeScreenshot("library-online", view->grab().toImage());
}

TEST_F(LibraryWindow, TheEditorsLibraryButtonPresentsANewLibraryWhereASearchedProfileIsApplied) {
    // The fixture's own window works on the same store, so it is removed first. The flag is
    // cleared so that the button finds a closed library to open.
    view.reset();
    store->closeProfileLibrary();
    EQEditorView editor(*store);
    editor.resize(940, 660);
    editor.show();
    auto* button = editor.findChild<QAbstractButton*>("profile_library_button");
    ASSERT_TRUE(button);
    button->click();
    ProfileLibraryView* library = editor.profileLibrary();
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(library->size(), QSize(848, 620));
    EXPECT_EQ(library->windowModality(), Qt::WindowModal);

    // Typing narrows the list; the first match is shown and applied.
    ASSERT_TRUE(library->viewModel().catalog());
    const ReferenceProfileEntry wanted = library->viewModel().catalog()->entries.back();
    for (QChar c : QString::fromStdString(wanted.model)) {
        // The key code is 0 because the typed character travels in the event's text.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(library->referenceTab()->searchField(), &key);
    }
    EXPECT_EQ(library->viewModel().searchText(), wanted.model);
    library->referenceTab()->applyBar()->applyButton()->click();
    const auto* command = lastApply();
    ASSERT_TRUE(command);
    EXPECT_FALSE(store->showProfileLibrary());
    EXPECT_FALSE(editor.profileLibrary()) << "the presentation ends with the flag";

    // The next presentation is a new window on the reference tab.
    library->deleteLater();
    // deleteLater waits for the event loop, so the old window still exists here and the new one
    // cannot be given its address. That makes the comparison of the two pointers meaningful.
    store->openProfileLibrary();
    ASSERT_TRUE(editor.profileLibrary());
    EXPECT_NE(editor.profileLibrary(), library);
    EXPECT_EQ(editor.profileLibrary()->viewModel().activeTab(), ProfileLibraryTab::referenceProfiles);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor.profileLibrary(), &escape);
    EXPECT_FALSE(store->showProfileLibrary());
}

TEST_F(LibraryWindow, EveryControlOfBothTabsHasANameAndTogglesSayWhetherTheyAreOn) {
    QApplication::processEvents();
    // Hands the controls back, so the caller can look at single names after the general check.
    const auto check = [&](const std::string& tab) {
        const std::vector<test::FoundControl> controls = test::visibleControls(*view);
        test::expectNamed(controls, tab);
        return controls;
    };
    const auto reference = check("reference tab");
    // The bind box says what it binds and whether it will; "&" is a character, not a mnemonic.
    auto* bind = view->findChild<QCheckBox*>();
    ASSERT_NE(bind, nullptr);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(bind);
    EXPECT_EQ(box->state().checked, bind->isChecked());
    bool sawAmpersand = false;
    // At least one name must hold an ampersand between spaces; it would be missing if the
    // character had been treated as a mnemonic mark.
    for (const test::FoundControl& c : reference) sawAmpersand |= c.name.contains(" & ");
    EXPECT_TRUE(sawAmpersand);
    serveIndex();
    view->openOnlineTab();
    manual.runUntilIdle();
    QApplication::processEvents();
    check("online tab");
}

TEST_F(LibraryWindow, EachTabsChipsPickItsOwnFiltersInOrderWearingTheTabsTintAndItsFieldSearchesOnlyIt) {
    struct Chip {
        const char* caption;
        std::function<bool()> chosen;
    };
    const ThemePalette pal = view->themePalette();
    // An ASSERT in this lambda leaves the lambda and not the test, so the second tab is still
    // checked after a failure on the first. Captions are plain pointers, so the translated strings
    // behind them are named locals that outlive the call.
    const auto check = [&](ProfileTabPane& pane, const std::vector<Chip>& chips, PaletteColor tint) {
        // Last first, so that each press changes the filter.
        for (size_t i = chips.size(); i-- > 0;) {
            SCOPED_TRACE(chips[i].caption);
            ASSERT_NE(pane.chip(i), nullptr);
            pane.chip(i)->click();
            EXPECT_TRUE(chips[i].chosen());
            EXPECT_EQ(pane.chip(i)->look().text.toStdString(), chips[i].caption);
            EXPECT_EQ(pane.chip(i)->look().fill, tint);
        }
        // The index one past the last chip must give null, which pins the number of chips: four on
        // the reference tab and seven on the online tab.
        EXPECT_EQ(pane.chip(chips.size()), nullptr);
    };
    using R = ReferenceProfileCategoryFilter;
    // Makes a predicate that reads the filter when it is called, after the click, and not when the
    // table is built.
    const auto category = [this](R f) { return [this, f] { return vm().categoryFilter() == f; }; };
    const std::string all = L10n::tr(L10nKey::autoEQCategoryAll, en);
    const std::string headphones = L10n::tr(L10nKey::autoEQCategoryHeadphones, en);
    const std::string earbuds = L10n::tr(L10nKey::autoEQCategoryEarbuds, en);
    const std::string speakers = L10n::tr(L10nKey::autoEQCategorySpeakers, en);
    check(*view->referenceTab()->pane(),
          {{all.c_str(), category(R::all)}, {headphones.c_str(), category(R::macHardware)},
           {earbuds.c_str(), category(R::appleAudio)}, {speakers.c_str(), category(R::listening)}},
          pal.accentBlue());

    vm().onlineIndex.set(indexOf(3));
    vm().activeTab.set(ProfileLibraryTab::onlineHeadphones);
    using S = AutoEQSourceFilter;
    // Also requires the reference filter to stay on all. The first check pressed its chips in the
    // order 3, 2, 1, 0 and so left that filter there; an online chip that moved it would fail
    // here.
    const auto source = [this](S f) {
        return [this, f] { return vm().onlineSourceFilter() == f && vm().categoryFilter() == R::all; };
    };
    const std::string other = L10n::tr(L10nKey::autoEQOnlineSourceOther, en);
    check(*view->onlineTab()->pane(),
          {{all.c_str(), source(S::all)},
           {"oratory1990", source(S::pellucor)},
           {"crinacle", source(S::ostrevin)},
           {"RTINGS", source(S::rtings)},
           {"InnerFidelity", source(S::innerfidelity)},
           {"Super Review", source(S::superReview)},
           {other.c_str(), source(S::other)}},
          pal.accentViolet());

    for (QChar c : QString("sony")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view->onlineTab()->searchField(), &key);
    }
    EXPECT_EQ(vm().onlineSearchText(), "sony");
    // The reference search was empty before the typing, so any text in it would have come from the
    // wrong field.
    EXPECT_EQ(vm().searchText(), "");
}
