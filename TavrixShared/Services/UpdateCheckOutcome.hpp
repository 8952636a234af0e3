#pragma once
// The result of an update check as it travels to the UI. Both enumerations are sent as one
// key, the case name: {"upToDate":{"currentVersion":…}}, {"unavailable":{"reason":{"invalidFeedURL":{}}}}.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <optional>
#include <string>
#include <variant>

namespace tavrix {

struct UpdateUnavailableReason {
    struct InvalidFeedURL {
        bool operator==(const InvalidFeedURL&) const = default;
    };
    /// Any failure of the fetch; the feed URL's host.
    struct UnreachableHost {
        std::string host;
        bool operator==(const UnreachableHost&) const = default;
    };
    /// A ready-made message, shown unchanged.
    struct Custom {
        std::string message;
        bool operator==(const Custom&) const = default;
    };

    using Case = std::variant<InvalidFeedURL, UnreachableHost, Custom>;
    Case value;

    UpdateUnavailableReason() = default;
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    UpdateUnavailableReason(C&& c) : value(std::forward<C>(c)) {}

    /// The text shown to the user: the host in its format, a custom message unchanged.
    std::string localizedMessage(AppLanguage lang) const;

    bool operator==(const UpdateUnavailableReason&) const = default;
};

struct UpdateCheckOutcome {
    struct UpToDate {
        std::string currentVersion;
        bool operator==(const UpToDate&) const = default;
    };
    struct UpdateAvailable {
        std::string latestVersion;
        /// Absolute URL texts.
        std::optional<std::string> downloadURL;
        std::optional<std::string> releaseNotesURL;
        bool hasEdDSASignature = false;
        bool isAdHocBuild = false;
        bool operator==(const UpdateAvailable&) const = default;
    };
    /// An external updater handles updates.
    struct SparkleManaged {
        bool operator==(const SparkleManaged&) const = default;
    };
    struct Unavailable {
        UpdateUnavailableReason reason;
        bool operator==(const Unavailable&) const = default;
    };

    using Case = std::variant<UpToDate, UpdateAvailable, SparkleManaged, Unavailable>;
    Case value;

    UpdateCheckOutcome() = default;
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    UpdateCheckOutcome(C&& c) : value(std::forward<C>(c)) {}

    template <class C> bool is() const { return std::holds_alternative<C>(value); }

    /// The reason's `localizedMessage` for `unavailable`; none for every other case.
    std::optional<std::string> localizedUnavailableMessage(AppLanguage lang) const;

    bool operator==(const UpdateCheckOutcome&) const = default;
};

template <> struct json::Codec<UpdateUnavailableReason> {
    static UpdateUnavailableReason decode(const Value& v, const Path& p);
    static Value encode(const UpdateUnavailableReason& r, const Path& p);
};
template <> struct json::Codec<UpdateCheckOutcome> {
    static UpdateCheckOutcome decode(const Value& v, const Path& p);
    static Value encode(const UpdateCheckOutcome& o, const Path& p);
};

} // namespace tavrix
