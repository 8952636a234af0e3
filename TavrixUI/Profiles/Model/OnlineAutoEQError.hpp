#pragma once
// Why an online profile-library operation failed: a fetch, the index load or a profile fetch.
// Plain values compared by case and payload; the message is looked up per language.

#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrix {

struct OnlineAutoEQError {
    /// The declared length or the streamed body passed this cap.
    struct responseTooLarge {
        int64_t maxBytes;
        bool operator==(const responseTooLarge&) const = default;
    };
    /// The final answer's status was outside 200 to 299.
    struct httpStatus {
        int code;
        bool operator==(const httpStatus&) const = default;
    };
    /// The request or its stream failed, or the answer was no HTTP answer.
    struct networkUnavailable {
        std::string detail;
        bool operator==(const networkUnavailable&) const = default;
    };
    /// A URL, requested or answering, is not inside the results folder.
    struct disallowedURL {
        bool operator==(const disallowedURL&) const = default;
    };
    /// The index body is not UTF-8 or holds no acceptable line.
    struct emptyIndex {
        bool operator==(const emptyIndex&) const = default;
    };
    /// A profile body is not UTF-8 or no equalizer text.
    struct invalidProfileFormat {
        bool operator==(const invalidProfileFormat&) const = default;
    };

    using Case = std::variant<responseTooLarge, httpStatus, networkUnavailable, disallowedURL, emptyIndex,
                              invalidProfileFormat>;

    template <class C>
        requires std::is_constructible_v<Case, C>
    OnlineAutoEQError(C c) : value(std::move(c)) {}

    Case value;

    template <class C> bool is() const { return std::holds_alternative<C>(value); }

    /// The text shown for the error; neither the cap nor a transport detail is shown.
    std::string localizedMessage(AppLanguage lang) const;

    bool operator==(const OnlineAutoEQError&) const = default;
};

} // namespace tavrix
