/*
 * Exercises the profile library's model against a scripted network, a scratch cache folder, a
 * fixed clock and a manually run queue. A load or fetch sets its loading flag at the call, and its
 * outcome arrives when the queue is drained, so checks before and after the drain separate
 * immediate effects from late ones. Applying a profile goes through the store, whose outgoing
 * messages are recorded and searched for the command. The catalogue cache is shared between tests
 * and is therefore cleared around each of them.
 */
#include "OnlineAutoEQTestSupport.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "ProfileFixtures.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using test::ScriptedFetch;

namespace {

constexpr AppLanguage en = AppLanguage::en;

// Members are built in the order written, and that order matters: the service's initializer uses
// the cache folder and the scripted fetch, and the model's initializer uses the service.
struct LibraryFixture : test::ShippedBundleTest {
    dispatch::ManualDispatch manual;
    test::ScratchFolder caches;
    ScriptedFetch fetch;
    std::shared_ptr<const OnlineAutoEQService> service = std::make_shared<const OnlineAutoEQService>(
        parsesWith(AutoEQParser::makePresetFileParser()),
        caches.path(), fetch.fetch());
    std::shared_ptr<ProfileLibraryViewModel> vm =
        ProfileLibraryViewModel::make(service, dispatch::Queue("test.profile-library"), test::fixedNow);
    std::unique_ptr<EQStore> store = std::make_unique<EQStore>();
    // Messages the store has sent, oldest first.
    std::vector<UIToCoreMessage> sent;

    void SetUp() override {
        ShippedBundleTest::SetUp();
        // Cleared here and again in TearDown, so no catalogue read under another bundle path leaks
        // into or out of a test.
        ReferenceProfileCatalogStore::clearCache();
        store->setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }
    void TearDown() override {
        ReferenceProfileCatalogStore::clearCache();
        ShippedBundleTest::TearDown();
    }

    // Registers the answer without requesting anything; a later load picks it up.
    void serveIndex() { fetch.answer(service->indexURL(), test::readFixture("INDEX.md.head")); }
    // The entry must have a profile URL, since the result is dereferenced unchecked.
    void serveProfile(const AutoEQCatalogEntry& e, std::string text = std::string(test::sampleProfileText)) {
        fetch.answer(*service->profileURL(e), std::move(text));
    }
    std::vector<AutoEQCatalogEntry> loadedEntries() {
        serveIndex();
        // A load with nothing selected fetches the first search match by itself. A text that
        // matches nothing prevents that, so callers start with no profile request made and no
        // entry selected.
        vm->onlineSearchText.set("no such headphone anywhere");
        vm->loadOnlineIndex(false, en);
        manual.runUntilIdle();
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // recorded here and yields an empty list.
        EXPECT_TRUE(vm->onlineIndex());
        return vm->onlineIndex() ? vm->onlineIndex()->entries() : std::vector<AutoEQCatalogEntry>{};
    }
    // Filters by URL, so profile downloads do not disturb the count.
    size_t indexRequests() const {
        return size_t(std::count_if(fetch.requests().begin(), fetch.requests().end(),
                                    [&](const auto& r) { return r.url == service->indexURL(); }));
    }
    // Makes one device both the whole output list and the default; the device's id and the default
    // id must agree for it to be the current one.
    void setOutput(const std::string& name, bool builtIn) {
        AudioDeviceInfo device;
        device.id = 7;
        device.name = name;
        device.isBuiltIn = builtIn;
        test::givenCoreChange(*store, [&](CoreStateSnapshot& core) {
            core.outputDevices = {device};
            core.defaultOutputDeviceID = 7;
            core.currentDeviceName = name;
        });
    }
};

} // namespace

TEST_F(LibraryFixture, AnIndexLoadsOnceAndAShownIndexIsNotLoadedAgainUnlessForced) {
    serveIndex();
    vm->loadOnlineIndex(false, en);
    EXPECT_TRUE(vm->isLoadingOnlineIndex());
    manual.runUntilIdle();
    ASSERT_TRUE(vm->onlineIndex());
    EXPECT_FALSE(vm->onlineIndex()->entries().empty());
    EXPECT_EQ(vm->onlineFetchedAt(), test::fixedNow());
    EXPECT_FALSE(vm->onlineFromCache());
    EXPECT_FALSE(vm->isLoadingOnlineIndex());

    // The planted message is a probe: a load that really starts clears the error, as the forced
    // one below does. With the text and the notice count unchanged, the call must have returned
    // before touching anything.
    vm->onlineIndexError.set("an earlier message");
    const uint64_t notices = vm->notifier.noticeCount();
    vm->loadOnlineIndex(false, en);
    EXPECT_EQ(vm->notifier.noticeCount(), notices);
    EXPECT_EQ(vm->onlineIndexError(), "an earlier message");
    manual.runUntilIdle();
    EXPECT_EQ(indexRequests(), 1u);

    // A forced refresh that fails keeps what was shown and says why.
    const auto shown = vm->onlineIndex();
    // From here on the index URL answers with status 503.
    fetch.answer(service->indexURL(), makeErr(OnlineAutoEQError(OnlineAutoEQError::httpStatus{503})));
    vm->loadOnlineIndex(true, en);
    EXPECT_TRUE(vm->isLoadingOnlineIndex());
    // The old message goes as soon as the forced load starts, not when it ends.
    EXPECT_FALSE(vm->onlineIndexError());
    manual.runUntilIdle();
    // This compares shared pointers, so the very same index object must still be shown, not an
    // equal one built again.
    EXPECT_EQ(vm->onlineIndex(), shown);
    EXPECT_EQ(vm->onlineFetchedAt(), test::fixedNow());
    EXPECT_FALSE(vm->onlineIsStaleFallback());
    EXPECT_FALSE(vm->isLoadingOnlineIndex());
    EXPECT_EQ(vm->onlineIndexError(),
              OnlineAutoEQError(OnlineAutoEQError::httpStatus{503}).localizedMessage(en));
}

TEST_F(LibraryFixture, ASecondLoadSupersedesTheRunningOneAndAnEmptyIndexLoadsAgain) {
    serveIndex();
    std::vector<size_t> applied;
    // Records one size for each index with entries that gets shown. Clearing the index or setting
    // an empty one adds nothing, so the count of 2 at the end can only come from the reload.
    vm->onlineIndex.didSet = [&] {
        if (vm->onlineIndex() && !vm->onlineIndex()->entries().empty())
            applied.push_back(vm->onlineIndex()->entries().size());
    };
    // The first downloads; the second, started while the first runs, reads what the first
    // cached, and only its outcome is applied.
    vm->loadOnlineIndex(false, en);
    // Not yet skipped as already shown, because the first load has not delivered an index at this
    // point.
    vm->loadOnlineIndex(false, en);
    manual.runUntilIdle();
    EXPECT_EQ(indexRequests(), 1u);
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_TRUE(vm->onlineFromCache());
    EXPECT_FALSE(vm->isLoadingOnlineIndex());

    // An index without entries does not count as shown.
    vm->onlineIndex.set(std::make_shared<const AutoEQSearchIndex>(std::vector<AutoEQCatalogEntry>{}));
    vm->loadOnlineIndex(false, en);
    // Started without force, which shows that the empty index was treated as none.
    EXPECT_TRUE(vm->isLoadingOnlineIndex());
    manual.runUntilIdle();
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_FALSE(vm->onlineIndex()->entries().empty());
}

TEST_F(LibraryFixture, TheFirstMatchIsFetchedByItselfOnlyWithNothingSelected) {
    serveIndex();
    // Set before the load, because the automatic pick searches the new index with this text.
    vm->onlineSearchText.set("1MORE Triple Driver");
    vm->loadOnlineIndex(false, en);
    manual.runUntilIdle();
    ASSERT_TRUE(vm->selectedOnlineEntry());
    // The expected entry is found by running the same search on the loaded index, so the test does
    // not depend on how matches are ranked.
    const auto first = vm->onlineIndex()->search("1MORE Triple Driver", AutoEQSourceFilter::all, 25).front();
    EXPECT_EQ(vm->selectedOnlineEntry()->id, first.id);

    // Already selected: a reload picks nothing by itself.
    const auto before = fetch.requests().size();
    vm->loadOnlineIndex(true, en);
    manual.runUntilIdle();
    EXPECT_EQ(fetch.requests().size(), before + 1) << "the index only";
    EXPECT_EQ(vm->selectedOnlineEntry()->id, first.id);

    // No match: nothing selected, nothing fetched.
    vm->teardownLibrary();
    // The teardown dropped the index and the selection, so this load runs without force and the
    // missing match alone keeps the selection empty.
    vm->onlineSearchText.set("no such headphone anywhere");
    vm->loadOnlineIndex(false, en);
    manual.runUntilIdle();
    EXPECT_FALSE(vm->selectedOnlineEntry());
}

TEST_F(LibraryFixture, OnlyTheNewestProfileRequestIsShownAndLoadingLastsUntilItEnds) {
    const auto entries = loadedEntries();
    // Must stop the test here, as the next line reads the first two entries.
    ASSERT_GE(entries.size(), 2u);
    const AutoEQCatalogEntry a = entries[0], b = entries[1];
    serveProfile(a, "Preamp: -1 dB\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n");
    serveProfile(b);
    std::vector<std::string> shown;
    std::vector<bool> loading;
    // Fetches also clear the profile, which triggers this callback too; those empty values are
    // skipped so that the list holds shown profiles alone.
    vm->fetchedOnlineProfile.didSet = [&] {
        if (vm->fetchedOnlineProfile()) shown.push_back(vm->fetchedOnlineProfile()->entry.id);
    };
    vm->isLoadingOnlineProfile.didSet = [&] { loading.push_back(vm->isLoadingOnlineProfile()); };

    vm->fetchOnlineProfile(a, false, en);
    vm->fetchOnlineProfile(b, false, en);
    EXPECT_EQ(vm->selectedOnlineEntry()->id, b.id);
    manual.runUntilIdle();
    EXPECT_EQ(shown, std::vector<std::string>{b.id});
    // Each of the two fetches raises the flag, but it is lowered once. The superseded request must
    // not lower it while the newer one is still running.
    EXPECT_EQ(loading, (std::vector<bool>{true, true, false}));
    // Starts from zero here, because loading the index picked no profile; the two fetches make it
    // 2.
    EXPECT_EQ(vm->profileRequestGeneration(), 2u);

    // The shown profile is not fetched again unless forced; forced, it is cleared first.
    const auto requests = fetch.requests().size();
    // This profile is already shown, so the call ends without a request.
    vm->fetchOnlineProfile(b, false, en);
    manual.runUntilIdle();
    EXPECT_EQ(fetch.requests().size(), requests);
    vm->fetchOnlineProfile(b, true, en);
    // Read before the queue runs, so it is the call itself that clears the profile, not the
    // arriving answer.
    EXPECT_FALSE(vm->fetchedOnlineProfile());
    EXPECT_TRUE(vm->isLoadingOnlineProfile());
    manual.runUntilIdle();
    EXPECT_EQ(fetch.requests().size(), requests + 1);
    EXPECT_EQ(vm->fetchedOnlineProfile()->entry.id, b.id);

    // A failure says why and shows no profile.
    fetch.forget(*service->profileURL(a));
    // With its answer forgotten, the scripted fetch reports the network as unavailable with the
    // text "offline". The other entry's profile, shown until now, must disappear as well.
    vm->fetchOnlineProfile(a, true, en);
    manual.runUntilIdle();
    EXPECT_FALSE(vm->fetchedOnlineProfile());
    EXPECT_EQ(vm->onlineProfileError(),
              OnlineAutoEQError(OnlineAutoEQError::networkUnavailable{"offline"}).localizedMessage(en));
}

TEST_F(LibraryFixture, TeardownMidFetchEndsBothLoadsAtOnceAndDropsTheLateOutcomes) {
    const auto entries = loadedEntries();
    serveProfile(entries[0]);
    // Forced, because the index is already shown and a plain load would return at once, leaving
    // nothing to interrupt.
    vm->loadOnlineIndex(true, en);
    vm->fetchOnlineProfile(entries[0], false, en);
    vm->searchText.set("kept");
    vm->teardownLibrary();
    // Checked before the queue runs: the teardown has to lower both flags itself, since the
    // outcomes that would normally do so are going to be dropped.
    EXPECT_FALSE(vm->isLoadingOnlineIndex());
    EXPECT_FALSE(vm->isLoadingOnlineProfile());
    EXPECT_FALSE(vm->onlineIndex());
    EXPECT_FALSE(vm->catalog());
    // Now the interrupted loads deliver. Neither may bring back the index, the profile or the
    // selection.
    manual.runUntilIdle();
    EXPECT_FALSE(vm->onlineIndex());
    EXPECT_FALSE(vm->fetchedOnlineProfile());
    EXPECT_FALSE(vm->selectedOnlineEntry());
    // The teardown spares the search text and the fetch time.
    EXPECT_EQ(vm->searchText(), "kept");
    EXPECT_EQ(vm->onlineFetchedAt(), test::fixedNow());

    // A model that is gone takes its outcome with it.
    vm->fetchOnlineProfile(entries[0], false, en);
    // Releases the fixture's reference while a fetch is pending. The drain that follows has no
    // expectation of its own; it must simply finish without reaching a destroyed model.
    vm.reset();
    manual.runUntilIdle();
}

TEST_F(LibraryFixture, PrepareSelectsTheDevicesEntryElseTheFirstAndKeepsALaterChoice) {
    setOutput("Bob’s AirPods Pro", false);
    vm->prepareLibrary(*store);
    ASSERT_TRUE(vm->catalog());
    EXPECT_EQ(vm->selectedEntryID(), "apple_airpods_pro");
    EXPECT_EQ(matchedEntry(*vm, *store)->id, "apple_airpods_pro");

    // A second showing keeps the choice and turns binding back on.
    vm->selectedEntryID.set("sennheiser_hd_600");
    vm->bindToCurrentDevice.set(false);
    vm->teardownLibrary();
    vm->prepareLibrary(*store);
    EXPECT_EQ(vm->selectedEntryID(), "sennheiser_hd_600");
    EXPECT_TRUE(vm->bindToCurrentDevice());

    // A fresh model is needed, because the first one would keep its earlier choice instead of
    // looking at the new device.
    auto other = ProfileLibraryViewModel::make(service, dispatch::Queue("test.other"));
    setOutput("Living Room TV", false);
    other->prepareLibrary(*store);
    // No catalogue entry matches the television's name, so the selection falls to the first entry
    // and there is no matched one.
    EXPECT_EQ(other->selectedEntryID(), other->catalog()->entries.front().id);
    EXPECT_FALSE(matchedEntry(*other, *store));

    // Without a catalogue nothing is selected.
    Bundle::setMainBundlePath(test::profileFixturesDir() / "NoSuch.app");
    // Without this the catalogue read earlier would still be served and the missing bundle would
    // go unnoticed. TearDown restores the bundle path and clears the cache again.
    ReferenceProfileCatalogStore::clearCache();
    auto empty = ProfileLibraryViewModel::make(service, dispatch::Queue("test.empty"));
    empty->prepareLibrary(*store);
    EXPECT_FALSE(empty->selectedEntryID());
    EXPECT_FALSE(selectedEntry(*empty, *store));
}

TEST_F(LibraryFixture, ASearchThatHidesTheChoiceFallsBackToTheDeviceThenTheFirstVisible) {
    setOutput("Bob’s AirPods Pro", false);
    vm->prepareLibrary(*store);
    vm->selectedEntryID.set("sennheiser_hd_600");
    struct Case {
        const char* search;
        ReferenceProfileCategoryFilter filter;
        const char* shown;
    };
    using F = ReferenceProfileCategoryFilter;
    // The device's entry is the AirPods Pro and the stored choice the HD 600. "apple" hides the
    // choice but not the device's entry, so the latter is shown; "sony wh" and the listening
    // filter hide both, leaving the first visible entry. A search of blanks hides nothing, and one
    // without matches shows nothing.
    const Case cases[] = {
        {"", F::all, "sennheiser_hd_600"},      {"apple", F::all, "apple_airpods_pro"},
        {"sony wh", F::all, "sony_wh_1000xm4"}, {"", F::listening, "listening_warm_evening"},
        {"nothing like this", F::all, nullptr}, {"  ", F::all, "sennheiser_hd_600"},
    };
    for (const Case& c : cases) {
        vm->searchText.set(c.search);
        vm->categoryFilter.set(c.filter);
        const auto shown = selectedEntry(*vm, *store);
        EXPECT_EQ(shown ? shown->id : "(none)", c.shown ? c.shown : "(none)") << c.search;
        // The fallback affects what is shown and never rewrites the stored choice, which is why
        // the last case gets the HD 600 back once the search no longer hides it.
        EXPECT_EQ(vm->selectedEntryID(), "sennheiser_hd_600");
    }
}

TEST_F(LibraryFixture, ApplyingSendsTheProfileEndsLocalEditProtectionAndClosesTheLibrary) {
    setOutput("Bob’s AirPods Pro", false);
    vm->prepareLibrary(*store);
    const auto entries = loadedEntries();
    AutoEQCatalogEntry entry = entries[0];
    // Ten letters more than the 80 that the applied name is cut to below.
    entry.modelName = std::string(90, 'M');
    serveProfile(entry);
    vm->fetchOnlineProfile(entry, false, en);
    manual.runUntilIdle();
    ASSERT_TRUE(vm->fetchedOnlineProfile());

    struct Sent {
        std::string id, name;
        bool bind;
    };
    // Walks from the newest message back, passing over messages that are not commands and commands
    // of other kinds. Gives nothing if no profile has been applied.
    const auto lastApply = [&]() -> std::optional<Sent> {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            const auto* command = std::get_if<UIToCoreMessage::Command>(&it->value);
            if (!command) continue;
            if (const auto* apply = std::get_if<UICommand::ApplyReferenceProfile>(&command->command.value))
                return Sent{apply->id, apply->profileName, apply->bindToCurrentDevice};
        }
        return std::nullopt;
    };

    // A theme change counts as a local edit and sets the protection deadline. Without it the check
    // below, that applying resets the deadline to minus infinity, would have nothing to undo.
    store->setThemeMode(AppThemeMode::dark);
    ASSERT_GT(store->clientSeqState().pendingLocalEditDeadline(), 0);
    store->openProfileLibrary();
    vm->bindToCurrentDevice.set(false);
    vm->applyOnlineProfile(*store);
    auto online = lastApply();
    ASSERT_TRUE(online);
    EXPECT_EQ(online->id, "autoeq_" + entry.id);
    EXPECT_EQ(online->name, std::string(80, 'M'));
    EXPECT_FALSE(online->bind);
    EXPECT_EQ(store->clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity());
    // The banner carries the shortened name that was sent, not the 90 letters of the entry.
    EXPECT_EQ(store->importStatusMessage(),
              formatLocalized(L10nKey::autoEQAppliedBanner, store->language(), online->name));
    EXPECT_FALSE(store->showProfileLibrary());
    // The banner removes itself after a delay; advancing the manual clock by 4.1 is enough to pass
    // it.
    manual.advance(4.1);
    EXPECT_FALSE(store->importStatusMessage());

    const auto hd600 = *std::find_if(vm->catalog()->entries.begin(), vm->catalog()->entries.end(),
                                     [](const auto& e) { return e.id == "sennheiser_hd_600"; });
    // Opened again because the previous apply closed it; otherwise the closing check would pass
    // trivially.
    store->openProfileLibrary();
    vm->applyReference(*store, hd600);
    EXPECT_EQ(lastApply()->id, "sennheiser_hd_600");
    EXPECT_FALSE(lastApply()->bind);
    EXPECT_FALSE(store->showProfileLibrary());

    const auto matched = *matchedEntry(*vm, *store);
    vm->applyMatchedReference(*store, matched);
    // Binding is still switched off in the model, yet applying the device's matched entry binds it
    // anyway and also moves the selection to it.
    EXPECT_EQ(lastApply()->id, "apple_airpods_pro");
    EXPECT_TRUE(lastApply()->bind);
    EXPECT_EQ(vm->selectedEntryID(), "apple_airpods_pro");
}

TEST_F(LibraryFixture, AFetchedProfileIsParsedOnceAndThePreviewedPresetIsTheOneApplied) {
    const auto entries = loadedEntries();
    serveProfile(entries[0]);
    vm->fetchOnlineProfile(entries[0], false, en);
    manual.runUntilIdle();
    ASSERT_TRUE(vm->fetchedOnlinePreset());
    EXPECT_FALSE(vm->fetchedOnlinePreset()->bands.empty());

    // A parse gives every band a fresh id: a second parse would send other bands than those shown.
    vm->applyOnlineProfile(*store);
    // Overwritten at every match, so it ends at the newest apply. It points into the recorded
    // messages and may dangle once another one is stored.
    const UICommand::ApplyReferenceProfile* applied = nullptr;
    for (const UIToCoreMessage& m : sent)
        if (const auto* command = std::get_if<UIToCoreMessage::Command>(&m.value))
            if (const auto* a = std::get_if<UICommand::ApplyReferenceProfile>(&command->command.value)) applied = a;
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->preset, *vm->fetchedOnlinePreset());

    vm->fetchOnlineProfile(entries[0], true, en);
    // A forced fetch drops the parsed preset at the call, together with the profile it came from.
    EXPECT_FALSE(vm->fetchedOnlinePreset());
    manual.runUntilIdle();
    EXPECT_TRUE(vm->fetchedOnlinePreset());
    vm->teardownLibrary();
    EXPECT_FALSE(vm->fetchedOnlinePreset());
}
