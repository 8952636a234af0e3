#pragma once
// Why a private file operation failed. Every case carries a payload: the refused name or the
// errno of the failing call. Descriptions are fixed English texts for the log, never localized.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrix {

struct SecureFileIOError {
    struct symlinkTargetRejected {
        std::string name;
        bool operator==(const symlinkTargetRejected&) const = default;
    };
    struct directoryCreationFailed {
        int32_t code;
        bool operator==(const directoryCreationFailed&) const = default;
    };
    struct openFailed {
        int32_t code;
        bool operator==(const openFailed&) const = default;
    };
    struct chmodFailed {
        int32_t code;
        bool operator==(const chmodFailed&) const = default;
    };
    struct writeFailed {
        int32_t code;
        bool operator==(const writeFailed&) const = default;
    };
    struct fsyncFailed {
        int32_t code;
        bool operator==(const fsyncFailed&) const = default;
    };
    struct renameFailed {
        int32_t code;
        bool operator==(const renameFailed&) const = default;
    };

    using Case = std::variant<symlinkTargetRejected, directoryCreationFailed, openFailed, chmodFailed,
                              writeFailed, fsyncFailed, renameFailed>;

    template <class C>
        requires std::is_constructible_v<Case, C>
    SecureFileIOError(C c) : value(std::move(c)) {}

    Case value;

    /// "Refused to write through symbolic link 'mixer.json'.", "Could not create private file (errno=13)." …
    std::string errorDescription() const;

    bool operator==(const SecureFileIOError&) const = default;
};

} // namespace tavrix
