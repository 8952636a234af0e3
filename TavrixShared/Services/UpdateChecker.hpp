#pragma once
// Whether a newer release exists. The checker reads the appcast feed over HTTPS, keeps the
// releases that offer a download from a trusted host, picks the newest and compares it with
// the running version. It never downloads or installs anything and schedules nothing itself.
// The core owns one checker; `checkForUpdates` blocks for the fetch (up to 15 s), so callers
// run it off the main queue, one check at a time (the core's "com.tavrix.app.update-check"
// queue). Every other member may be called from any thread meanwhile: the automatic-check
// preference is the one state that changes, under its own lock, and a check reads only what
// construction fixed. The providers and the fetcher must therefore allow calls from any thread.

#include "Platform/Bundle/PropertyList.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "TavrixShared/Services/HTTPSFetcher.hpp"
#include "TavrixShared/Services/UpdateCheckOutcome.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// The feed settings of the bundle's information dictionary, stored as found.
struct SparkleManifestConfiguration {
    std::string feedURLString;        ///< "SUFeedURL"
    std::string publicEDKey;          ///< "SUPublicEDKey"
    bool automaticChecksEnabled = false; ///< "SUEnableAutomaticChecks"

    /// Entries missing or of another type take the defaults; no dictionary gives all defaults.
    static SparkleManifestConfiguration from(const PropertyList* infoDictionary);

    /// The trimmed feed text starts with "https://" in any letter case, parses as a URL and
    /// names a host.
    bool isFeedURLValidHTTPS() const;
    bool isConfiguredForSignedUpdates() const;
    bool isConfiguredForOnlineChecks() const;

    bool operator==(const SparkleManifestConfiguration&) const = default;
};

/// How the core holds its checker.
class UpdateCheckerProtocol {
public:
    virtual ~UpdateCheckerProtocol() = default;
    virtual bool isSparkleLinked() const = 0;
    virtual bool isAdHocBuild() const = 0;
    virtual bool supportsAutomaticChecks() const = 0;
    virtual bool automaticChecksEnabled() const = 0;
    virtual SparkleManifestConfiguration manifestConfiguration() const = 0;
    virtual void setAutomaticChecksEnabled(bool enabled) = 0;
    /// Never fails: every problem is an outcome.
    virtual UpdateCheckOutcome checkForUpdates() = 0;
};

class HTTPSAppcastUpdateChecker final : public UpdateCheckerProtocol {
public:
    using TextProvider = std::function<std::string()>;
    using TeamIdentifierProvider = std::function<std::optional<std::string>()>;

    static constexpr size_t maxAppcastBytes = 131072;
    static constexpr std::chrono::seconds requestTimeoutSeconds{15};
    /// The product's download host, its web domain and the code-hosting service; exact names.
    static constexpr std::array<std::string_view, 3> allowedDownloadHosts = {"downloads.tavrix.app", "tavrix.app",
                                                                             "github.com"};

    /// No fetcher: `CurlHTTPSFetcher` trusting the system's authorities.
    HTTPSAppcastUpdateChecker(const PropertyList* infoDictionary, TextProvider versionProvider,
                              TextProvider buildNumberProvider, TeamIdentifierProvider teamIdentifierProvider,
                              std::shared_ptr<HTTPSFetcher> fetcher = nullptr);

    /// An "https" URL whose host is exactly one of `allowedDownloadHosts` (no sub-domains).
    static bool isAllowedDownloadURL(std::string_view url);
    /// The trimmed text is standard Base64 of exactly 64 bytes. The form only: the signature
    /// is not verified.
    static bool isValidEdDSASignatureFormat(const std::optional<std::string>& signature);

    bool isSparkleLinked() const override { return false; }
    /// No team identifier, or a blank one; asked anew on every read.
    bool isAdHocBuild() const override;
    bool supportsAutomaticChecks() const override { return false; }
    bool automaticChecksEnabled() const override;
    SparkleManifestConfiguration manifestConfiguration() const override { return manifestConfiguration_; }
    void setAutomaticChecksEnabled(bool enabled) override;
    UpdateCheckOutcome checkForUpdates() override;

private:
    const SparkleManifestConfiguration manifestConfiguration_;
    TextProvider currentVersionProvider_;
    TextProvider buildNumberProvider_;
    TeamIdentifierProvider teamIdentifierProvider_;
    mutable dispatch::UnfairLock automaticPrefLock_;
    bool automaticPref_ = false; // guarded by automaticPrefLock_
    std::shared_ptr<HTTPSFetcher> fetcher_;
};

namespace UpdateCheckerFactory {
/// The checker with the bundle's version and build number and the default fetcher.
std::unique_ptr<UpdateCheckerProtocol> makeDefault(const PropertyList* infoDictionary,
                                                   HTTPSAppcastUpdateChecker::TeamIdentifierProvider teamIdentifierProvider);
} // namespace UpdateCheckerFactory

} // namespace tavrix
