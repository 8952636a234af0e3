/*
 * Serves the catalogue and single profiles from disk where it may and from the network otherwise.
 * Both loads take the same path: cache, allow-list, capped fetch, content checks, then the cache
 * write, so neither load stores a body it has rejected. They differ when the fetch fails: the
 * index can fall back to an expired copy, a profile reports the error.
 */
#include "TavrixUI/Profiles/Model/OnlineAutoEQService.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"
#include "TavrixUI/Profiles/Model/AutoEQIndexCache.hpp"
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"
#include "TavrixUI/Profiles/Model/AutoEQProfileCache.hpp"
#include "TavrixUI/Profiles/Model/AutoEQProfileURL.hpp"

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>

namespace tavrix {

namespace {

bool isUTF8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

/// The fetch with its cap held here too, so a fetch that ignores the cap cannot pass more.
Result<std::string, OnlineAutoEQError> fetchCapped(const AutoEQFetch& fetch, const std::string& url, int64_t maxBytes) {
    auto body = fetch(url, maxBytes);
    // A failed fetch passes through with its own error. The cap itself is still allowed: with
    // 65,536, a body of 65,536 bytes is returned and one of 65,537 becomes responseTooLarge.
    if (body && body->size() > size_t(maxBytes))
        return makeErr(OnlineAutoEQError(OnlineAutoEQError::responseTooLarge{maxBytes}));
    return body;
}

} // namespace

AutoEQProfileTextCheck parsesWith(std::shared_ptr<const PresetFileParser> parser) {
    // The returned function shares ownership of the parser, so the parser lives as long as any
    // copy of the check. With a null parser the check rejects every text.
    return [parser = std::move(parser)](std::string_view text) {
        return parser && parser->parse(text, std::nullopt, AppLanguage::en).ok();
    };
}

// Members are initialised in the order the class declares them, whatever the order here. indexURL_
// and the default fetch both read allowList_, so it must stay declared before them.
OnlineAutoEQService::OnlineAutoEQService(AutoEQProfileTextCheck isEqualizerText,
                                         std::optional<std::filesystem::path> cacheDirectory, AutoEQFetch fetch,
                                         std::string_view resultsBaseURL)
    : isEqualizerText_(std::move(isEqualizerText)),
      cacheDirectory_(cacheDirectory ? std::move(*cacheDirectory) : AppIdentity::cachesDirectory()),
      allowList_(resultsBaseURL), indexURL_(allowList_.baseURL() + "INDEX.md"),
      fetch_(fetch ? std::move(fetch) : makeDefaultAutoEQFetch(std::make_shared<CurlHTTPSFetcher>(), allowList_)) {
    // An empty std::function would otherwise throw only when a profile is first checked, far from
    // the construction that caused it.
    if (!isEqualizerText_) {
        std::fputs("OnlineAutoEQService: a profile text check is required\n", stderr);
        std::abort();
    }
}

Result<AutoEQIndexLoadResult, OnlineAutoEQError>
OnlineAutoEQService::loadIndex(bool forceRefresh, std::chrono::system_clock::time_point now) const {
    auto cache = AutoEQIndexCache::read(cacheDirectory_);
    if (!forceRefresh && cache) {
        // A clock set back since the download makes the age negative, which counts as expired;
        // otherwise such a copy could be served for longer than its lifetime. At 604,799 seconds
        // the cache is still fresh, at 604,800 it is not.
        const auto age = now - cache->fetchedAt;
        if (age >= std::chrono::system_clock::duration::zero() && age < indexCacheLifetime)
            return AutoEQIndexLoadResult{std::move(cache->entries), cache->fetchedAt, true, false};
    }
    if (!isAllowedURL(indexURL_)) return makeErr(OnlineAutoEQError(OnlineAutoEQError::disallowedURL{}));

    auto body = fetchCapped(fetch_, indexURL_, indexMaxBytes);
    if (body) {
        if (!isUTF8(*body)) return makeErr(OnlineAutoEQError(OnlineAutoEQError::emptyIndex{}));
        // The stamp is the caller's `now`, taken before the download began, so the age includes
        // the download time.
        AutoEQIndexCacheEnvelope fresh{AutoEQIndexCacheEnvelope::currentSchemaVersion, now,
                                       AutoEQIndexParser::parseIndex(*body)};
        if (fresh.entries.empty()) return makeErr(OnlineAutoEQError(OnlineAutoEQError::emptyIndex{}));
        // Write before the move below: once moved from, the entry list is empty and the cache file
        // would hold no entries.
        AutoEQIndexCache::write(fresh, cacheDirectory_);
        return AutoEQIndexLoadResult{std::move(fresh.entries), now, false, false};
    }
    // Reached only when the fetch failed. The entries are still intact, because the move for a
    // fresh cache returns at once. A forced refresh reports the failure instead, so the caller
    // learns that nothing was renewed.
    if (!forceRefresh && cache) return AutoEQIndexLoadResult{std::move(cache->entries), cache->fetchedAt, true, true};
    return makeErr(body.error());
}

std::optional<std::string> OnlineAutoEQService::profileURL(const AutoEQCatalogEntry& entry) const {
    return AutoEQProfileURL::profileURL(entry, allowList_);
}

std::filesystem::path OnlineAutoEQService::profileCacheURL(const AutoEQCatalogEntry& entry) const {
    return AutoEQProfileCache::fileURL(cacheDirectory_, entry);
}

std::optional<std::string> OnlineAutoEQService::readCachedProfile(const AutoEQCatalogEntry& entry) const {
    return AutoEQProfileCache::read(cacheDirectory_, entry);
}

void OnlineAutoEQService::writeCachedProfile(std::string_view text, const AutoEQCatalogEntry& entry) const {
    AutoEQProfileCache::write(text, cacheDirectory_, entry);
}

Result<AutoEQFetchedProfile, OnlineAutoEQError> OnlineAutoEQService::fetchProfile(const AutoEQCatalogEntry& entry,
                                                                                 bool forceRefresh) const {
    std::string suggestedName = entry.modelName + " (" + entry.source + ")";
    if (!forceRefresh) {
        // A cached text that no longer parses stays until a download replaces it.
        if (auto cached = readCachedProfile(entry); cached && isEqualizerText_(*cached))
            return AutoEQFetchedProfile{entry, std::move(*cached), std::move(suggestedName), true};
    }
    const auto url = profileURL(entry);
    if (!url || !isAllowedURL(*url)) return makeErr(OnlineAutoEQError(OnlineAutoEQError::disallowedURL{}));
    auto body = fetchCapped(fetch_, *url, profileMaxBytes);
    if (!body) return makeErr(body.error());
    // UTF-8 is tested first, so the text check sees a download only once its encoding is known to
    // be valid.
    if (!isUTF8(*body) || !isEqualizerText_(*body))
        return makeErr(OnlineAutoEQError(OnlineAutoEQError::invalidProfileFormat{}));
    // The cache gets the text before it is moved into the result.
    writeCachedProfile(*body, entry);
    return AutoEQFetchedProfile{entry, std::move(*body), std::move(suggestedName), false};
}

} // namespace tavrix
