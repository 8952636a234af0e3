#pragma once
// The online tab's access to the published correction profiles: the catalogue (the results
// index, parsed and kept on disk for seven days, an old copy served when the network fails)
// and single profiles (kept on disk once fetched). All network access goes through the one
// fetch, all URLs through the allow-list. Every operation blocks until done and may run on any
// thread, several at once: the service holds no mutable state, the cache files are its only
// memory and are replaced atomically.

#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"
#include "TavrixUI/Profiles/Model/AutoEQFetch.hpp"
#include "TavrixUI/Profiles/Model/AutoEQURLAllowList.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQError.hpp"
#include "TavrixUI/Store/PresetFileParser.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// True when the text is an equalizer text the profile import accepts (the import's own parser
/// succeeds on it). Called with cached and downloaded texts; any thread.
using AutoEQProfileTextCheck = std::function<bool(std::string_view text)>;

/// The check the program uses: the text parses with the import's parser.
AutoEQProfileTextCheck parsesWith(std::shared_ptr<const PresetFileParser> parser);

struct AutoEQIndexLoadResult {
    std::vector<AutoEQCatalogEntry> entries;
    /// When the data was downloaded, not when it was loaded.
    std::chrono::system_clock::time_point fetchedAt;
    bool fromCache = false;
    /// An expired cache, served because the download failed.
    bool isStaleFallback = false;

    bool operator==(const AutoEQIndexLoadResult&) const = default;
};

struct AutoEQFetchedProfile {
    AutoEQCatalogEntry entry;
    /// The profile as downloaded, which the import's parser accepted.
    std::string text;
    /// What the import names the preset: "<model> (<source>)".
    std::string suggestedName;
    bool fromCache = false;

    bool operator==(const AutoEQFetchedProfile&) const = default;
};

class OnlineAutoEQService {
public:
    static constexpr int64_t indexMaxBytes = 2'621'440;
    static constexpr int64_t profileMaxBytes = 65'536;
    static constexpr std::chrono::seconds indexCacheLifetime{604'800};

    /// Without a folder, `AppIdentity::cachesDirectory()` (not created here); without a fetch,
    /// the default fetch on libcurl. `resultsBaseURL` must be an https folder URL ending with
    /// "/", or the program stops.
    explicit OnlineAutoEQService(AutoEQProfileTextCheck isEqualizerText,
                                 std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                                 AutoEQFetch fetch = nullptr, std::string_view resultsBaseURL = autoEQResultsBaseURL);

    const std::filesystem::path& cacheDirectoryURL() const { return cacheDirectory_; }
    /// The results base URL followed by "INDEX.md".
    const std::string& indexURL() const { return indexURL_; }
    bool isAllowedURL(std::string_view url) const { return allowList_.isAllowed(url); }

    /// The cache when it is fresh (0 <= now - fetchedAt < seven days) and no refresh is forced;
    /// else a download, parsed and cached; else, unless forced, the cache of any age marked
    /// `isStaleFallback`; else the fetch's error. A download that is not UTF-8 or yields no
    /// entry is `emptyIndex`, whatever the cache holds.
    Result<AutoEQIndexLoadResult, OnlineAutoEQError> loadIndex(bool forceRefresh,
                                                              std::chrono::system_clock::time_point now) const;

    std::optional<std::string> profileURL(const AutoEQCatalogEntry& entry) const;
    std::filesystem::path profileCacheURL(const AutoEQCatalogEntry& entry) const;
    std::optional<std::string> readCachedProfile(const AutoEQCatalogEntry& entry) const;
    void writeCachedProfile(std::string_view text, const AutoEQCatalogEntry& entry) const;

    /// The cached text when it is an equalizer text and no refresh is forced; else a download
    /// that must be UTF-8 and an equalizer text (`invalidProfileFormat` otherwise, nothing
    /// cached), which then replaces the cached file. There is no fallback to a cached text
    /// that no longer parses.
    Result<AutoEQFetchedProfile, OnlineAutoEQError> fetchProfile(const AutoEQCatalogEntry& entry,
                                                                bool forceRefresh) const;

private:
    AutoEQProfileTextCheck isEqualizerText_;
    std::filesystem::path cacheDirectory_;
    AutoEQURLAllowList allowList_;
    std::string indexURL_;
    AutoEQFetch fetch_;
};

} // namespace tavrix
