#pragma once
// The login item: whether the core program starts when the user logs in. Registering and
// unregistering ask the desktop anew on every call; nothing is cached. XDGAutostartLoginItem
// is the real service, FakeLoginItemService the one tests drive. Main thread only.

#include "Platform/Result.hpp"

#include <string>

namespace tavrix::servicemanagement {

enum class LoginItemState {
    notRegistered,
    enabled,
    /// Registered, but the user still has to allow it in the desktop's settings.
    requiresApproval,
    /// The service cannot tell or cannot manage the item here.
    notFound,
};

struct LoginItemError {
    int code = 0; ///< errno of the failing call, or 0
    std::string description;
    bool operator==(const LoginItemError&) const = default;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemState status() const = 0;
    virtual Status<LoginItemError> registerItem() = 0;
    virtual Status<LoginItemError> unregisterItem() = 0;
};

} // namespace tavrix::servicemanagement
