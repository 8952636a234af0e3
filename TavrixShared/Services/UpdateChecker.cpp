/*
 * Finds out whether the appcast feed offers a newer release than the running one and returns the
 * answer as an UpdateCheckOutcome. A check takes the feed address from the manifest settings or
 * the built-in default, fetches and parses the feed, drops items whose download URL is not on an
 * allowed host, and compares the newest of the rest with the running version and build. The first
 * step that fails decides the outcome, so an unusable feed address never reaches the fetcher. The
 * text helpers at the top judge addresses and signatures without any network access.
 */
#include "TavrixShared/Services/UpdateChecker.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"
#include "TavrixShared/Services/SparkleAppcastParser.hpp"
#include "TavrixShared/Support/URLSyntax.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <mutex>

namespace tavrix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Changes only the bytes A to Z, whatever the locale; the bytes of non-ASCII characters pass
// through unchanged.
std::string asciiLowercased(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

struct URLParts {
    std::string scheme;
    std::string host; ///< as written; empty when the URL names none
};

// A URL as a strict parser reads it: a scheme, then only characters a URL may hold with every
// "%" starting an escape; the host is the authority without user information and port.
std::optional<URLParts> parseURL(std::string_view text) {
    const auto schemeEnd = wellFormedURLSchemeEnd(text);
    if (!schemeEnd) return std::nullopt;
    const size_t colon = *schemeEnd;
    URLParts parts{std::string(text.substr(0, colon)), {}};
    std::string_view rest = text.substr(colon + 1);
    // Without "//" there is no authority: "mailto:someone" parses with an empty host, so callers
    // that need a host must test for that.
    if (!rest.starts_with("//")) return parts;
    rest.remove_prefix(2);
    // The authority is cut at the first "/", "?" or "#" before "@" is looked for; otherwise an "@"
    // in a path or query would be taken for the end of user information.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // "https://tavrix.app@elsewhere.example/" names the host after the last "@".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    std::string_view port;
    // A bracketed IPv6 address holds colons of its own, so the port is sought after the bracket:
    // "[::1]:443" gives the host "[::1]" and the port ":443".
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        port = authority.substr(close + 1);
        if (!port.empty() && port.front() != ':') return std::nullopt;
    } else {
        const size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        port = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
    }
    // Until here the port still has its colon. "host:" with nothing behind it leaves an empty
    // port, which passes the digit test below.
    if (!port.empty()) port.remove_prefix(1);
    if (port.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    parts.host = std::string(host);
    return parts;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (isDigit(c)) return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The number of bytes standard Base64 decodes to: groups of four, "=" only as the padding of
// the last group; none for anything else.
std::optional<size_t> base64DecodedLength(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // "==" has to be tested first, since such a text ends with a single "=" as well.
    if (text.ends_with("==")) padding = 2;
    else if (text.ends_with('=')) padding = 1;
    for (char c : text.substr(0, text.size() - padding))
        if (base64Value(c) < 0) return std::nullopt;
    // Four characters carry three bytes, less one for each "=": 88 characters ending in "==" give
    // 88 / 4 * 3 - 2 = 64, the length asked of an EdDSA signature.
    return text.size() / 4 * 3 - padding;
}

bool isBlank(const std::optional<std::string>& text) {
    return !text || trimmingWhitespaceAndNewlines(*text).empty();
}

// The feed URL and its host, when the text is a usable HTTPS address.
std::optional<URLParts> httpsFeedURL(std::string_view trimmedText) {
    // Only the comparison uses the lower-cased copy; the address is parsed as it was written.
    if (!asciiLowercased(trimmedText).starts_with("https://")) return std::nullopt;
    auto parts = parseURL(trimmedText);
    if (!parts || parts->host.empty()) return std::nullopt;
    return parts;
}

} // namespace

SparkleManifestConfiguration SparkleManifestConfiguration::from(const PropertyList* infoDictionary) {
    SparkleManifestConfiguration config;
    if (!infoDictionary) return config;
    // The strings are copied, so the configuration does not depend on the dictionary after this
    // call.
    if (const std::string* feed = infoDictionary->string("SUFeedURL")) config.feedURLString = *feed;
    if (const std::string* key = infoDictionary->string("SUPublicEDKey")) config.publicEDKey = *key;
    config.automaticChecksEnabled = infoDictionary->boolean("SUEnableAutomaticChecks").value_or(false);
    return config;
}

bool SparkleManifestConfiguration::isFeedURLValidHTTPS() const {
    return httpsFeedURL(trimmingWhitespaceAndNewlines(feedURLString)).has_value();
}

bool SparkleManifestConfiguration::isConfiguredForSignedUpdates() const {
    // The key only has to be there and not be blank; its form is not looked at.
    return isFeedURLValidHTTPS() && !trimmingWhitespaceAndNewlines(publicEDKey).empty();
}

bool SparkleManifestConfiguration::isConfiguredForOnlineChecks() const {
    return automaticChecksEnabled && isConfiguredForSignedUpdates();
}

HTTPSAppcastUpdateChecker::HTTPSAppcastUpdateChecker(const PropertyList* infoDictionary, TextProvider versionProvider,
                                                     TextProvider buildNumberProvider,
                                                     TeamIdentifierProvider teamIdentifierProvider,
                                                     std::shared_ptr<HTTPSFetcher> fetcher)
    : manifestConfiguration_(SparkleManifestConfiguration::from(infoDictionary)),
      currentVersionProvider_(std::move(versionProvider)),
      buildNumberProvider_(std::move(buildNumberProvider)),
      teamIdentifierProvider_(std::move(teamIdentifierProvider)),
      fetcher_(fetcher ? std::move(fetcher) : std::make_shared<CurlHTTPSFetcher>()) {}

bool HTTPSAppcastUpdateChecker::isAllowedDownloadURL(std::string_view url) {
    const auto parts = parseURL(url);
    if (!parts || asciiLowercased(parts->scheme) != "https") return false;
    const std::string host = asciiLowercased(trimmingWhitespaceAndNewlines(parts->host));
    return !host.empty() &&
           std::find(allowedDownloadHosts.begin(), allowedDownloadHosts.end(), host) != allowedDownloadHosts.end();
}

bool HTTPSAppcastUpdateChecker::isValidEdDSASignatureFormat(const std::optional<std::string>& signature) {
    if (!signature) return false;
    const std::string text = trimmingWhitespaceAndNewlines(*signature);
    return !text.empty() && base64DecodedLength(text) == size_t(64);
}

bool HTTPSAppcastUpdateChecker::isAdHocBuild() const { return isBlank(teamIdentifierProvider_()); }

bool HTTPSAppcastUpdateChecker::automaticChecksEnabled() const {
    std::lock_guard guard(automaticPrefLock_);
    return automaticPref_;
}

void HTTPSAppcastUpdateChecker::setAutomaticChecksEnabled(bool enabled) {
    std::lock_guard guard(automaticPrefLock_);
    automaticPref_ = enabled;
}

UpdateCheckOutcome HTTPSAppcastUpdateChecker::checkForUpdates() {
    using Outcome = UpdateCheckOutcome;
    std::string feedText = trimmingWhitespaceAndNewlines(manifestConfiguration_.feedURLString);
    // Only a blank setting falls back to the default feed. A setting that holds text but is not a
    // usable HTTPS address ends the check as InvalidFeedURL instead.
    if (feedText.empty()) feedText = std::string(AppIdentity::defaultSparkleFeedURLString);
    const auto feedURL = httpsFeedURL(feedText);
    if (!feedURL) return Outcome::Unavailable{UpdateUnavailableReason::InvalidFeedURL{}};

    const std::string currentVersion = currentVersionProvider_();
    const std::string currentBuild = buildNumberProvider_();
    HTTPSRequest request;
    request.url = feedText;
    request.headers = {{"Accept", "application/xml, application/rss+xml, text/xml"},
                       {"User-Agent", "Tavrix/" + AppIdentity::version()}};
    request.maxBytes = maxAppcastBytes;
    request.timeout = requestTimeoutSeconds;
    const auto data = fetcher_->fetch(request);
    // The outcome keeps the feed's host and not the cause, so every failure of the fetch looks the
    // same to the user.
    if (!data) return Outcome::Unavailable{UpdateUnavailableReason::UnreachableHost{feedURL->host}};

    // A feed that is cut off or unreadable says nothing about newer releases: "up to date"
    // would be a guess.
    const auto items = SparkleAppcastParser::parse(*data);
    if (!items) return Outcome::Unavailable{UpdateUnavailableReason::Custom{items.error().description()}};

    // Points into `items`, which therefore has to outlive every use of it below.
    const AppcastItem* best = nullptr;
    for (const AppcastItem& item : *items) {
        // Items without an allowed download are dropped before the comparison; otherwise one with
        // the highest version could win and hide an older release that can be offered.
        if (!item.downloadURL || !isAllowedDownloadURL(*item.downloadURL)) continue;
        // Only a strictly newer item replaces the best one, so of two equal releases the one
        // earlier in the feed stays.
        if (!best || AppcastVersionComparator::isNewer(item.shortVersion, item.buildVersion, best->shortVersion,
                                                       best->buildVersion))
            best = &item;
    }
    // A feed without a usable item also ends here, as up to date.
    if (!best || !AppcastVersionComparator::isNewer(best->shortVersion, best->buildVersion, currentVersion,
                                                    currentBuild))
        return Outcome::UpToDate{currentVersion};

    // Asked once and kept, because each call asks the provider again and the URL and the flag
    // below must agree.
    const bool adHoc = isAdHocBuild();
    Outcome::UpdateAvailable update;
    update.latestVersion = best->shortVersion;
    // An ad hoc build is sent to the download page instead of the release's own file.
    update.downloadURL = adHoc ? std::string(AppIdentity::downloadPageURL) : *best->downloadURL;
    // Release notes on another host are left out; the update is still reported.
    if (best->releaseNotesURL && isAllowedDownloadURL(*best->releaseNotesURL))
        update.releaseNotesURL = best->releaseNotesURL;
    update.hasEdDSASignature = isValidEdDSASignatureFormat(best->edSignature);
    update.isAdHocBuild = adHoc;
    return update;
}

std::unique_ptr<UpdateCheckerProtocol>
UpdateCheckerFactory::makeDefault(const PropertyList* infoDictionary,
                                  HTTPSAppcastUpdateChecker::TeamIdentifierProvider teamIdentifierProvider) {
    return std::make_unique<HTTPSAppcastUpdateChecker>(
        infoDictionary, [] { return AppIdentity::version(); }, [] { return AppIdentity::buildNumber(); },
        std::move(teamIdentifierProvider));
}

} // namespace tavrix
