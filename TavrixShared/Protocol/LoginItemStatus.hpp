#pragma once
// The state of the core's login item, as the platform's login-item service reports it.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

enum class LoginItemStatus { enabled, requiresApproval, disabled, unavailable };

template <> struct json::EnumCases<LoginItemStatus> {
    static constexpr std::array cases = {
        std::pair{LoginItemStatus::enabled, std::string_view("enabled")},
        std::pair{LoginItemStatus::requiresApproval, std::string_view("requiresApproval")},
        std::pair{LoginItemStatus::disabled, std::string_view("disabled")},
        std::pair{LoginItemStatus::unavailable, std::string_view("unavailable")},
    };
};

constexpr bool isEnabledOrPendingApproval(LoginItemStatus s) {
    return s == LoginItemStatus::enabled || s == LoginItemStatus::requiresApproval;
}
/// An approval given in the system settings only shows when the status is read again.
constexpr bool shouldRefreshOnUIActivation(LoginItemStatus s) { return s == LoginItemStatus::requiresApproval; }

} // namespace tavrix
