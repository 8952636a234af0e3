#pragma once
// The state of the profile library window: the tab shown, the reference catalogue with its
// search, filter and selection, the binding choice, the drop highlight, and the online tab's
// index and fetched profile with the loading and error state of both requests. At most one
// index load and one profile fetch are current; an outcome of superseded or torn-down work is
// dropped on arrival. Main thread only: the service calls run on the work queue and every
// outcome comes back on the main queue before it touches the model.

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixUI/Profiles/Model/AutoEQSearchIndex.hpp"
#include "TavrixUI/Profiles/Model/AutoEQSourceFilter.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQService.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix {

class EQStore;

enum class ProfileLibraryTab { referenceProfiles, onlineHeadphones };

template <> struct json::EnumCases<ProfileLibraryTab> {
    static constexpr std::array cases = {
        std::pair{ProfileLibraryTab::referenceProfiles, std::string_view("referenceProfiles")},
        std::pair{ProfileLibraryTab::onlineHeadphones, std::string_view("onlineHeadphones")},
    };
};

class ProfileLibraryViewModel final : public std::enable_shared_from_this<ProfileLibraryViewModel> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// The service's calls run on `workQueue`; `now` dates index loads.
    static std::shared_ptr<ProfileLibraryViewModel> make(std::shared_ptr<const OnlineAutoEQService> service,
                                                         dispatch::Queue workQueue, Clock now = nullptr);
    /// The service with the default caches and fetch, checking profiles with the import's parser.
    static std::shared_ptr<const OnlineAutoEQService> defaultService();

    ChangeNotifier notifier;
    Published<ProfileLibraryTab> activeTab{notifier, ProfileLibraryTab::referenceProfiles};
    Published<std::string> searchText{notifier, {}};
    Published<ReferenceProfileCategoryFilter> categoryFilter{notifier, ReferenceProfileCategoryFilter::all};
    Published<std::optional<std::string>> selectedEntryID{notifier, std::nullopt};
    Published<bool> bindToCurrentDevice{notifier, true};
    Published<std::optional<ReferenceProfileCatalogIndex>> catalog{notifier, std::nullopt};
    Published<bool> isDropTargeted{notifier, false};
    Published<std::string> onlineSearchText{notifier, {}};
    Published<AutoEQSourceFilter> onlineSourceFilter{notifier, AutoEQSourceFilter::all};
    /// Compared by identity: each load builds a new index.
    Published<std::shared_ptr<const AutoEQSearchIndex>> onlineIndex{notifier, nullptr};
    Published<std::optional<std::chrono::system_clock::time_point>> onlineFetchedAt{notifier, std::nullopt};
    Published<bool> onlineFromCache{notifier, false};
    Published<bool> onlineIsStaleFallback{notifier, false};
    Published<bool> isLoadingOnlineIndex{notifier, false};
    Published<std::optional<std::string>> onlineIndexError{notifier, std::nullopt};
    Published<std::optional<AutoEQCatalogEntry>> selectedOnlineEntry{notifier, std::nullopt};
    Published<std::optional<AutoEQFetchedProfile>> fetchedOnlineProfile{notifier, std::nullopt};
    /// The fetched profile's preset, parsed once as it arrives; none while it does not import.
    OwnedPublished<std::optional<EQPreset>, ProfileLibraryViewModel> fetchedOnlinePreset{notifier, std::nullopt};
    Published<bool> isLoadingOnlineProfile{notifier, false};
    Published<std::optional<std::string>> onlineProfileError{notifier, std::nullopt};

    /// Loads the index unless one with entries is shown and no refresh is forced; a running
    /// load is superseded. With nothing selected, the first match of the online search is
    /// fetched once the index arrives.
    void loadOnlineIndex(bool forceRefresh, AppLanguage language);
    /// Selects the entry and fetches its profile, unless it is already shown and not forced.
    void fetchOnlineProfile(const AutoEQCatalogEntry& entry, bool forceRefresh, AppLanguage language);
    bool isProfileCached(const AutoEQCatalogEntry& entry) const;

    /// Each time the window is shown: the bundle's catalogue, binding on, and the first
    /// selection (the device's entry, else the first entry).
    void prepareLibrary(const EQStore& store);
    /// Each time the window goes away: the catalogue and the online part back to idle, running
    /// work dropped, the catalogue cache emptied.
    void teardownLibrary();

    /// The reference entry through the store with the binding choice; the library closes.
    void applyReference(EQStore& store, const ReferenceProfileEntry& entry);
    /// The device's entry, always bound, and selected; the library closes.
    void applyMatchedReference(EQStore& store, const ReferenceProfileEntry& entry);
    /// The fetched profile as "autoeq_" + the entry's id, named "model (source)"; the library
    /// closes. Nothing without a fetched profile that imports.
    void applyOnlineProfile(EQStore& store);

    uint64_t profileRequestGeneration() const { return profileRequestGeneration_; }

    struct Passkey {};
    ProfileLibraryViewModel(Passkey, std::shared_ptr<const OnlineAutoEQService> service,
                            dispatch::Queue workQueue, Clock now);

private:
    struct Task {
        std::atomic<bool> cancelled{false};
    };

    std::shared_ptr<const OnlineAutoEQService> onlineService_;
    dispatch::Queue workQueue_;
    Clock now_;
    std::shared_ptr<Task> indexTask_;
    std::shared_ptr<Task> profileTask_;
    uint64_t profileRequestGeneration_ = 0;

    void showFetchedProfile(std::optional<AutoEQFetchedProfile> profile);
    void finishIndexLoad(const Result<AutoEQIndexLoadResult, OnlineAutoEQError>& outcome,
                         AppLanguage language);
    void finishProfileFetch(const std::shared_ptr<Task>& task, uint64_t generation,
                            const Result<AutoEQFetchedProfile, OnlineAutoEQError>& outcome,
                            AppLanguage language);
};

// What the window derives from the view model and the store, anew at every reading.
/// The reference entries the search and the category admit, best first.
std::vector<ReferenceProfileEntry> filteredEntries(const ProfileLibraryViewModel& vm, const EQStore& store);
/// The default output device is the computer's built-in one.
bool currentOutputIsBuiltIn(const EQStore& store);
/// The catalogue's entry for the current output device.
std::optional<ReferenceProfileEntry> matchedEntry(const ProfileLibraryViewModel& vm, const EQStore& store);
/// The entry the reference tab shows: the chosen one when visible, else the device's when
/// visible, else the first visible one.
std::optional<ReferenceProfileEntry> selectedEntry(const ProfileLibraryViewModel& vm, const EQStore& store);

} // namespace tavrix
