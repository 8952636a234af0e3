#pragma once
// What the profile library window shows beside the view model's own fields: the grouped
// counts, the header's badge and subtitle, the online pill's title, the online tab's device
// suggestion, its index status line, its result list and which state fills its main area.
// Each is a function of the view model and the store as they are now. Main thread only.

#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class EQStore;

/// `n` with the UI language's digit grouping ("4,000" in English); plain digits when the
/// language's formatter yields nothing.
std::string formattedCount(int64_t n, AppLanguage language);
/// How long ago `date` was, in the language's short units ("5 min. ago"); a date after `now`
/// reads as now.
std::string relativeAge(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now,
                        AppLanguage language);

struct LibraryCountBadge {
    std::string text;
    /// The reference tab's blue, else the online tab's violet.
    bool onlineTint = false;
};

/// The header's count: the whole catalogue on the reference tab, the loaded index with
/// entries on the online tab; none otherwise.
std::optional<LibraryCountBadge> libraryCountBadge(const ProfileLibraryViewModel& vm, AppLanguage language);
std::string librarySubtitle(const ProfileLibraryViewModel& vm, AppLanguage language);
std::string onlinePillTitle(const ProfileLibraryViewModel& vm, AppLanguage language);

/// The search text suggested for the output device: only for headphones or wireless outputs
/// whose comparison name has 3 characters or more and names no built-in or display device.
std::optional<std::string> deviceSearchHint(const EQStore& store);
/// The suggestion shows with a hint, an index (even an empty one) and a blank search field.
bool showsDeviceSuggestion(const ProfileLibraryViewModel& vm, const EQStore& store);

/// The line under the chips: empty without an index; the stale, cached-with-age or live
/// wording with the index's entry count.
std::string indexStatusText(const ProfileLibraryViewModel& vm, AppLanguage language,
                            std::chrono::system_clock::time_point now);

inline constexpr int onlineResultLimit = 250;

/// The online list: the index searched for the field's text as typed and the chip, at most
/// `onlineResultLimit`; empty without an index.
std::vector<AutoEQCatalogEntry> onlineResults(const ProfileLibraryViewModel& vm);

enum class OnlineMainArea { indexError, indexLoading, results, noResults };
/// An error or a first load fill the area only while no index is held.
OnlineMainArea onlineMainArea(const ProfileLibraryViewModel& vm, bool hasResults);

enum class OnlineDetailState { loading, error, loaded, empty };
OnlineDetailState onlineDetailState(const ProfileLibraryViewModel& vm);

} // namespace tavrix
