#pragma once
// Starting the core program at login: switches the login item on and off, reports its status
// and deletes the start-at-login file an earlier way of starting left behind, once the login
// item has taken over. Holds no state: every call asks the service afresh. Main thread only.

#include "Platform/ServiceManagement/LoginItemService.hpp"
#include "TavrixShared/Protocol/LoginItemStatus.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavrix {

class LoginItemHelper {
public:
    using Logger = std::function<void(std::string_view)>;

    /// `isRunningFromAppBundle` defaults to asking the main bundle.
    LoginItemHelper(servicemanagement::LoginItemService& service, std::filesystem::path home, Logger log,
                    std::function<bool()> isRunningFromAppBundle = {});

    /// The main bundle is an application bundle (its path ends in ".app", in any case).
    static bool mainBundleIsAppBundle();

    LoginItemStatus currentStatus() const;
    /// The status after the change.
    LoginItemStatus setEnabled(bool enabled);
    void removeLegacyLaunchAgentIfManaged();
    /// home/Library/LaunchAgents/<core bundle identifier>.plist
    std::filesystem::path legacyLaunchAgentPlistURL() const;
    void removeLegacyLaunchAgentPlist(const std::filesystem::path& url, const std::string& reason);

private:
    bool runningFromAppBundle() const { return isRunningFromAppBundle_(); }

    servicemanagement::LoginItemService& service_;
    std::filesystem::path home_;
    Logger log_;
    std::function<bool()> isRunningFromAppBundle_;
};

} // namespace tavrix
