/*
 * Switches the login item through the service and clears away the older LaunchAgent plist. Control
 * runs from setEnabled through the service to removeLegacyLaunchAgentPlist, and each decision
 * rests on a status read during that call. Outside an application bundle the service is not asked
 * at all and the status is unavailable. When enabling, the plist goes last, so a failed
 * registration leaves the earlier way of starting in place.
 */
#include "Tavrix/Core/LoginItemHelper.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/CleanUninstallPlanner.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace tavrix {

namespace {

using servicemanagement::LoginItemState;

LoginItemStatus mapped(LoginItemState state) {
    switch (state) {
    case LoginItemState::notRegistered: return LoginItemStatus::disabled;
    case LoginItemState::enabled: return LoginItemStatus::enabled;
    case LoginItemState::requiresApproval: return LoginItemStatus::requiresApproval;
    case LoginItemState::notFound: break;
    }
    // Reached by notFound and also by a value outside the listed cases, so an unknown state reads
    // as unavailable.
    return LoginItemStatus::unavailable;
}

std::string word(LoginItemStatus status) {
    switch (status) {
    case LoginItemStatus::enabled: return "enabled";
    case LoginItemStatus::requiresApproval: return "requiresApproval";
    case LoginItemStatus::disabled: return "disabled";
    case LoginItemStatus::unavailable: break;
    }
    return "unavailable";
}

// An item waiting for approval counts as managed: it is already registered, so enabling does not
// register it again and disabling still has to unregister it.
bool isManaged(LoginItemState state) {
    return state == LoginItemState::enabled || state == LoginItemState::requiresApproval;
}

} // namespace

// The service is held by reference and must outlive the helper. An empty callback is replaced by
// the bundle check here because calling an empty std::function throws.
LoginItemHelper::LoginItemHelper(servicemanagement::LoginItemService& service, std::filesystem::path home,
                                 Logger log, std::function<bool()> isRunningFromAppBundle)
    : service_(service), home_(std::move(home)), log_(std::move(log)),
      isRunningFromAppBundle_(isRunningFromAppBundle ? std::move(isRunningFromAppBundle) : mainBundleIsAppBundle) {}

bool LoginItemHelper::mainBundleIsAppBundle() {
    std::string extension = Bundle::main().bundlePath().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".app";
}

LoginItemStatus LoginItemHelper::currentStatus() const {
    if (!runningFromAppBundle()) return LoginItemStatus::unavailable;
    return mapped(service_.status());
}

std::filesystem::path LoginItemHelper::legacyLaunchAgentPlistURL() const {
    return CleanUninstallPlanner::launchAgentFileURL(AppIdentity::coreBundleIdentifier(), home_);
}

void LoginItemHelper::removeLegacyLaunchAgentPlist(const std::filesystem::path& url, const std::string& reason) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling symlink is still found and removed. A
    // missing path, or one whose status cannot be read, returns without a log line.
    if (!std::filesystem::exists(std::filesystem::symlink_status(url, ec))) return;
    if (std::filesystem::remove(url, ec) && !ec)
        log_("Removed LaunchAgent plist (" + reason + ")");
    else
        log_("Warning removing LaunchAgent plist: " + ec.message());
}

void LoginItemHelper::removeLegacyLaunchAgentIfManaged() {
    if (!runningFromAppBundle()) return;
    const LoginItemState state = service_.status();
    // While the login item is not registered, the plist may be the one thing that starts the
    // program at login, so it stays.
    if (!isManaged(state)) return;
    removeLegacyLaunchAgentPlist(legacyLaunchAgentPlistURL(), "managed by SMAppService (" + word(mapped(state)) + ")");
}

LoginItemStatus LoginItemHelper::setEnabled(bool enabled) {
    if (!enabled) {
        if (runningFromAppBundle() && isManaged(service_.status())) {
            const auto result = service_.unregisterItem();
            if (result)
                log_("Login item unregistered via SMAppService");
            else
                log_("SMAppService.unregister() warning: " + result.error().description);
        }
        // Runs even if unregistering failed or was skipped outside a bundle; otherwise the plist
        // could still start the program after the user switched that off.
        removeLegacyLaunchAgentPlist(legacyLaunchAgentPlistURL(), "disabled by user");
        // Asks the service again, so an item that could not be unregistered is reported as it
        // stands rather than as disabled.
        return currentStatus();
    }

    if (!runningFromAppBundle()) {
        log_("LoginItemHelper: non-bundle LaunchAgent fallback disabled in Release builds");
        return LoginItemStatus::unavailable;
    }
    LoginItemStatus result;
    std::string reason;
    const LoginItemState before = service_.status();
    if (isManaged(before)) {
        result = mapped(before);
        reason = "managed by SMAppService (" + word(result) + ")";
    } else {
        const auto registered = service_.registerItem();
        if (!registered) {
            log_("SMAppService.mainApp.register() failed: " + registered.error().description);
            return currentStatus();
        }
        // A successful call does not prove the item is active, so the status is read back.
        // Anything but enabled or awaiting approval returns before the plist is touched.
        const LoginItemStatus after = mapped(service_.status());
        if (!isEnabledOrPendingApproval(after)) {
            log_("SMAppService.register() returned unexpected status=" + word(after));
            return after;
        }
        log_("Login item registered via SMAppService (status=" + word(after) + ")");
        result = after;
        reason = "replaced by SMAppService (" + word(after) + ")";
    }
    removeLegacyLaunchAgentPlist(legacyLaunchAgentPlistURL(), reason);
    return result;
}

} // namespace tavrix
