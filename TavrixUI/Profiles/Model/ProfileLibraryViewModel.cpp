/*
 * Runs the profile library's state: two background requests, the reference selection and the
 * hand-over of a chosen profile to the store. A request starts on the main thread, calls the
 * service on the work queue and returns through the main queue to a finish method, which publishes
 * the outcome. An index that arrives with nothing selected can start a profile fetch by itself.
 * Cancelling interrupts nothing: the outcome is thrown away on arrival. prepareLibrary has to run
 * before the reference entries can be read.
 */
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Presets/ReferenceProfileSearch.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <filesystem>

namespace tavrix {

namespace {

constexpr int autoSelectionSearchLimit = 25;
constexpr std::string_view onlineProfileIDPrefix = "autoeq_";

std::optional<ReferenceProfileEntry> entryWithID(const std::vector<ReferenceProfileEntry>& entries,
                                                 std::string_view id) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
    if (it == entries.end()) return std::nullopt;
    return *it;
}

// prepareLibrary and matchedEntry both come through here, so the first selection and the entry
// later offered for the device follow the same matching rule.
std::optional<ReferenceProfileEntry> deviceEntry(const ReferenceProfileCatalogIndex& catalog,
                                                 const EQStore& store) {
    return ReferenceProfileCatalogStore::matchingEntry(
        store.currentDeviceName(), currentOutputIsBuiltIn(store), std::nullopt, catalog.entries);
}

} // namespace

std::shared_ptr<ProfileLibraryViewModel>
ProfileLibraryViewModel::make(std::shared_ptr<const OnlineAutoEQService> service, dispatch::Queue workQueue,
                              Clock now) {
    return std::make_shared<ProfileLibraryViewModel>(Passkey{}, std::move(service), std::move(workQueue),
                                                     std::move(now));
}

std::shared_ptr<const OnlineAutoEQService> ProfileLibraryViewModel::defaultService() {
    return std::make_shared<const OnlineAutoEQService>(parsesWith(AutoEQParser::makePresetFileParser()));
}

ProfileLibraryViewModel::ProfileLibraryViewModel(Passkey, std::shared_ptr<const OnlineAutoEQService> service,
                                                 dispatch::Queue workQueue, Clock now)
    : onlineService_(std::move(service)), workQueue_(std::move(workQueue)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })) {}

// An index without entries does not count as loaded and is asked for again even without force. The
// index already held stays published while a new one loads.
void ProfileLibraryViewModel::loadOnlineIndex(bool forceRefresh, AppLanguage language) {
    if (!forceRefresh && onlineIndex() && !onlineIndex()->entries().empty()) return;
    if (indexTask_) indexTask_->cancelled = true;
    isLoadingOnlineIndex.set(true);
    onlineIndexError.set(std::nullopt);
    auto task = std::make_shared<Task>();
    indexTask_ = task;
    // The job holds the model weakly, so a slow load does not keep it alive, and carries its own
    // service and clock, so the work queue touches no member. The clock is read when the job runs,
    // not when it is queued.
    workQueue_.async(
        [weak = weak_from_this(), service = onlineService_, task, forceRefresh, language, now = now_] {
            auto outcome = service->loadIndex(forceRefresh, now());
            dispatch::Queue::main().async([weak, task, language, outcome = std::move(outcome)] {
                auto self = weak.lock();
                // A cancelled load's flag belongs to whoever cancelled it.
                if (!self || task->cancelled) return;
                self->finishIndexLoad(outcome, language);
            });
        });
}

// Apart from ending the loading state, a failure sets just the message and leaves an earlier index
// with its date and flags in place. The message is in the language passed when the load began.
void ProfileLibraryViewModel::finishIndexLoad(const Result<AutoEQIndexLoadResult, OnlineAutoEQError>& outcome,
                                              AppLanguage language) {
    isLoadingOnlineIndex.set(false);
    if (!outcome.ok()) {
        onlineIndexError.set(outcome.error().localizedMessage(language));
        return;
    }
    const AutoEQIndexLoadResult& loaded = outcome.value();
    onlineIndex.set(std::make_shared<const AutoEQSearchIndex>(loaded.entries));
    onlineFetchedAt.set(loaded.fetchedAt);
    onlineFromCache.set(loaded.fromCache);
    onlineIsStaleFallback.set(loaded.isStaleFallback);
    onlineIndexError.set(std::nullopt);
    // A refresh keeps the selection, even if the new index no longer has that entry.
    if (selectedOnlineEntry()) return;
    // Text and filter are read now, not when the load began, so what was typed meanwhile decides
    // the pick; without a hit nothing is selected.
    const auto found =
        onlineIndex()->search(onlineSearchText(), onlineSourceFilter(), autoSelectionSearchLimit);
    if (!found.empty()) fetchOnlineProfile(found.front(), false, language);
}

void ProfileLibraryViewModel::fetchOnlineProfile(const AutoEQCatalogEntry& entry, bool forceRefresh,
                                                 AppLanguage language) {
    // Both ids must match. If A is selected but its fetch is still running or has failed, no
    // profile is held, so choosing A again starts a new fetch.
    if (!forceRefresh && selectedOnlineEntry() && selectedOnlineEntry()->id == entry.id &&
        fetchedOnlineProfile() && fetchedOnlineProfile()->entry.id == entry.id)
        return;
    selectedOnlineEntry.set(entry);
    showFetchedProfile(std::nullopt);
    onlineProfileError.set(std::nullopt);
    isLoadingOnlineProfile.set(true);
    if (profileTask_) profileTask_->cancelled = true;
    const uint64_t generation = ++profileRequestGeneration_;
    auto task = std::make_shared<Task>();
    profileTask_ = task;
    // `entry` is copied into the job, as the caller's reference may point into a result list that
    // is rebuilt before the job runs.
    workQueue_.async(
        [weak = weak_from_this(), service = onlineService_, task, entry, forceRefresh, language, generation] {
            auto outcome = service->fetchProfile(entry, forceRefresh);
            dispatch::Queue::main().async([weak, task, generation, language, outcome = std::move(outcome)] {
                if (auto self = weak.lock()) self->finishProfileFetch(task, generation, outcome, language);
            });
        });
}

void ProfileLibraryViewModel::finishProfileFetch(
    const std::shared_ptr<Task>& task, uint64_t generation,
    const Result<AutoEQFetchedProfile, OnlineAutoEQError>& outcome, AppLanguage language) {
    // Two guards, because teardown sets the flag without changing the generation. If A was fetched
    // as generation 1 and B then as 2, A's outcome finds 1 against 2 and returns, leaving B's
    // loading state alone.
    if (task->cancelled || generation != profileRequestGeneration_) return;
    isLoadingOnlineProfile.set(false);
    if (!outcome.ok()) {
        onlineProfileError.set(outcome.error().localizedMessage(language));
        return;
    }
    showFetchedProfile(outcome.value());
    onlineProfileError.set(std::nullopt);
}

// Sets preset and profile as a pair; nullopt clears both. Text that does not parse leaves a
// profile without a preset, which applyOnlineProfile refuses.
void ProfileLibraryViewModel::showFetchedProfile(std::optional<AutoEQFetchedProfile> profile) {
    std::optional<EQPreset> preset;
    // The preset is the same in every language; only the name the parser proposes is not.
    if (profile)
        if (auto parsed = AutoEQParser::parse(profile->text, profile->suggestedName, AppLanguage::en); parsed.ok())
            preset = std::move(parsed.value().preset);
    fetchedOnlinePreset.set(std::move(preset));
    fetchedOnlineProfile.set(std::move(profile));
}

bool ProfileLibraryViewModel::isProfileCached(const AutoEQCatalogEntry& entry) const {
    std::error_code ec;
    // With the error_code overload a file system error reads as not cached instead of throwing.
    return std::filesystem::exists(onlineService_->profileCacheURL(entry), ec);
}

void ProfileLibraryViewModel::prepareLibrary(const EQStore& store) {
    catalog.set(ReferenceProfileCatalogStore::catalog());
    bindToCurrentDevice.set(true);
    // teardownLibrary leaves selectedEntryID alone, so a choice from an earlier showing survives
    // here.
    if (selectedEntryID()) return;
    const ReferenceProfileCatalogIndex& loaded = *catalog();
    if (auto match = deviceEntry(loaded, store))
        selectedEntryID.set(match->id);
    else if (!loaded.entries.empty())
        selectedEntryID.set(loaded.entries.front().id);
    else
        selectedEntryID.set(std::nullopt);
}

void ProfileLibraryViewModel::teardownLibrary() {
    catalog.set(std::nullopt);
    if (indexTask_) indexTask_->cancelled = true;
    indexTask_ = nullptr;
    if (profileTask_) profileTask_->cancelled = true;
    profileTask_ = nullptr;
    onlineIndex.set(nullptr);
    selectedOnlineEntry.set(std::nullopt);
    showFetchedProfile(std::nullopt);
    // The cancelled outcomes return before they reach these flags, so they are reset by hand.
    isLoadingOnlineIndex.set(false);
    isLoadingOnlineProfile.set(false);
    ReferenceProfileCatalogStore::clearCache();
}

void ProfileLibraryViewModel::applyReference(EQStore& store, const ReferenceProfileEntry& entry) {
    store.applyReferenceProfile(entry, bindToCurrentDevice());
    store.closeProfileLibrary();
}

void ProfileLibraryViewModel::applyMatchedReference(EQStore& store, const ReferenceProfileEntry& entry) {
    selectedEntryID.set(entry.id);
    store.applyReferenceProfile(entry, true);
    store.closeProfileLibrary();
}

void ProfileLibraryViewModel::applyOnlineProfile(EQStore& store) {
    const auto& fetched = fetchedOnlineProfile();
    if (!fetched || !fetchedOnlinePreset()) return;
    const AutoEQCatalogEntry& entry = fetched->entry;
    std::string name = InputSanitizer::sanitizePresetName(
        entry.modelName + " (" + entry.source + ")", entry.modelName, InputSanitizer::maxPresetNameLength);
    store.applyReferenceProfile(std::string(onlineProfileIDPrefix) + entry.id, std::move(name),
                                *fetchedOnlinePreset(), bindToCurrentDevice());
    // Closed last: `entry` and the preset are read from the model, and teardownLibrary clears
    // both.
    store.closeProfileLibrary();
}

std::vector<ReferenceProfileEntry> filteredEntries(const ProfileLibraryViewModel& vm, const EQStore& store) {
    if (!vm.catalog()) return {};
    return ReferenceProfileCatalogStore::search(vm.searchText(), vm.categoryFilter(), store.language(),
                                                vm.catalog()->entries);
}

bool currentOutputIsBuiltIn(const EQStore& store) {
    for (const AudioDeviceInfo& d : store.outputDevices())
        if (d.id == store.defaultOutputDeviceID()) return d.isBuiltIn;
    return false;
}

// Looks through the whole catalogue, whatever the search and the category hide; selectedEntry
// checks visibility itself.
std::optional<ReferenceProfileEntry> matchedEntry(const ProfileLibraryViewModel& vm, const EQStore& store) {
    if (!vm.catalog()) return std::nullopt;
    return deviceEntry(*vm.catalog(), store);
}

// Falls back without changing selectedEntryID: if `a` is chosen and the search hides it, the
// device's `b` is shown when visible, and clearing the search brings `a` back.
std::optional<ReferenceProfileEntry> selectedEntry(const ProfileLibraryViewModel& vm, const EQStore& store) {
    const std::vector<ReferenceProfileEntry> visible = filteredEntries(vm, store);
    if (vm.selectedEntryID())
        if (auto chosen = entryWithID(visible, *vm.selectedEntryID())) return chosen;
    if (auto match = matchedEntry(vm, store))
        if (entryWithID(visible, match->id)) return match;
    if (!visible.empty()) return visible.front();
    return std::nullopt;
}

} // namespace tavrix
