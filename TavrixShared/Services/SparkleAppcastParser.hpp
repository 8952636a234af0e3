#pragma once
// The update feed: an RSS document whose items describe releases. The parser turns its bytes
// into release records and the comparator decides whether one release is newer than another.
// Both are pure and keep all their state in the call: any thread, concurrently.

#include "Platform/Result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// One release read from the feed.
struct AppcastItem {
    std::string shortVersion; ///< never empty in a parsed item
    std::string buildVersion; ///< may be empty
    std::optional<std::string> downloadURL;     ///< an HTTPS URL
    std::optional<std::string> releaseNotesURL; ///< an HTTPS URL
    std::optional<std::string> edSignature;     ///< trimmed

    bool operator==(const AppcastItem&) const = default;
};

/// Why a feed gave no list at all. A feed that parses but lists no release is not an error:
/// callers must be able to tell "nothing newer" from "could not read the feed".
struct AppcastParseError {
    enum class Reason { emptyFeed, feedTooLarge, malformedFeed };
    Reason reason;
    std::string detail; ///< for a malformed feed: what the XML parser reported, and where

    /// A one-line English text for the update check's reason and the log.
    std::string description() const;
    bool operator==(const AppcastParseError&) const = default;
};

namespace SparkleAppcastParser {

inline constexpr size_t maxFeedBytes = 131072;

/// The items of the feed in document order. Empty data, data over `maxFeedBytes` and anything
/// the XML parser rejects (also after some items were read, and any entity declaration, which
/// a feed never needs) fail. Items without a version are dropped; URLs that are not HTTPS are
/// ignored; text given as CDATA sections is not read.
Result<std::vector<AppcastItem>, AppcastParseError> parse(std::string_view xmlData);

} // namespace SparkleAppcastParser

namespace AppcastVersionComparator {

/// True when the candidate release is newer: versions compare numerically by dot-separated
/// components ("v" at either end and any "-suffix" ignored, unreadable pieces count as 0,
/// missing ones as 0); equal versions are decided by the build numbers, and an empty or
/// unreadable build on either side means not newer.
bool isNewer(std::string_view candidateVersion, std::string_view candidateBuild,
             std::string_view currentVersion, std::string_view currentBuild);

} // namespace AppcastVersionComparator

} // namespace tavrix
