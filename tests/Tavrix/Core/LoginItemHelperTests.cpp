/*
 * Drives a LoginItemHelper through its status query and its on/off switch, checking three results
 * each time: the returned status, the calls that reached the service, and the lines logged. Most
 * tests share a world that joins the helper to a fake service, a temporary home folder and a
 * switch for the app-bundle answer. A test sets the service state or the legacy plist first, then
 * calls the helper, then reads back the counters, the file and the lines. The last test swaps the
 * fake for the XDG autostart service and looks at the entry it leaves on disk.
 */
#include "Tavrix/Core/LoginItemHelper.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/ServiceManagement/FakeLoginItemService.hpp"
#include "Platform/ServiceManagement/XDGAutostartLoginItem.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavrix {
namespace {

using servicemanagement::FakeLoginItemService;
using servicemanagement::LoginItemError;
using servicemanagement::LoginItemState;

// Each test builds its own world, so call counts, log lines and the home folder start fresh.
struct LoginItemWorld {
    std::filesystem::path home = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-login-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs the string's own writable
        // buffer; the path is built from the same string afterwards and therefore holds the real
        // folder name.
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        return std::filesystem::path(pattern);
    }();
    FakeLoginItemService service;
    std::vector<std::string> lines;
    bool appBundle = true;
    // Declared last because it is built from the members above: it is handed the service and home,
    // and its callbacks reach lines and appBundle through this. The bundle answer is a callback,
    // so a test can flip appBundle after construction.
    LoginItemHelper helper{service, home, [this](std::string_view l) { lines.emplace_back(l); },
                           [this] { return appBundle; }};

    ~LoginItemWorld() {
        // The error_code overload reports a failed removal through its argument; the throwing one
        // could end the process from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    void writeLegacyPlist() {
        // An ofstream creates a file but no folders, so the parent path has to exist first.
        std::filesystem::create_directories(helper.legacyLaunchAgentPlistURL().parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the helper looks for it.
        std::ofstream(helper.legacyLaunchAgentPlistURL()) << "<plist/>";
    }
    bool legacyPlistExists() const { return std::filesystem::exists(helper.legacyLaunchAgentPlistURL()); }
};

TEST(LoginItemHelper, TheLegacyFileIsTheCoreIdentifiersLaunchAgent) {
    LoginItemWorld w;
    EXPECT_EQ(w.helper.legacyLaunchAgentPlistURL(), w.home / "Library/LaunchAgents/com.tavrix.app.plist");
}

TEST(LoginItemHelper, TheServiceStatesMapOntoTheFourStatuses) {
    LoginItemWorld w;
    const std::pair<LoginItemState, LoginItemStatus> cases[] = {
        {LoginItemState::notRegistered, LoginItemStatus::disabled},
        {LoginItemState::enabled, LoginItemStatus::enabled},
        {LoginItemState::requiresApproval, LoginItemStatus::requiresApproval},
        {LoginItemState::notFound, LoginItemStatus::unavailable}};
    // One world serves all four cases: currentStatus must follow the service's present state and
    // not an earlier answer.
    for (auto [state, status] : cases) {
        w.service.setState(state);
        EXPECT_EQ(w.helper.currentStatus(), status);
    }
}

TEST(LoginItemHelper, SwitchingOnWhenAlreadyEnabledRegistersNothingButRemovesTheLegacyFile) {
    LoginItemWorld w;
    w.service.setState(LoginItemState::enabled);
    w.writeLegacyPlist();
    EXPECT_EQ(w.helper.setEnabled(true), LoginItemStatus::enabled);
    EXPECT_EQ(w.service.registerCalls(), 0);
    EXPECT_FALSE(w.legacyPlistExists());
    // The reason in brackets tells this path, where the item was already enabled, from the
    // replacement after a fresh registration.
    EXPECT_EQ(w.lines, std::vector<std::string>{"Removed LaunchAgent plist (managed by SMAppService (enabled))"});
}

TEST(LoginItemHelper, SwitchingOnRegistersAndReplacesTheLegacyFile) {
    LoginItemWorld w;
    w.writeLegacyPlist();
    // The fake takes this state once register is called. Needing approval still counts as
    // registered, so the legacy file goes.
    w.service.setStateAfterRegister(LoginItemState::requiresApproval);
    EXPECT_EQ(w.helper.setEnabled(true), LoginItemStatus::requiresApproval);
    EXPECT_EQ(w.service.registerCalls(), 1);
    EXPECT_FALSE(w.legacyPlistExists());
    // The order matters: the registration is logged before the removal, so the old launch agent is
    // given up only once its replacement is in place.
    EXPECT_EQ(w.lines, (std::vector<std::string>{"Login item registered via SMAppService (status=requiresApproval)",
                                                 "Removed LaunchAgent plist (replaced by SMAppService (requiresApproval))"}));
}

TEST(LoginItemHelper, ARegistrationThatFailsOrLeavesNothingRegisteredKeepsTheLegacyFile) {
    {
        LoginItemWorld w;
        w.writeLegacyPlist();
        // Here register reports no error but the state stays notRegistered. The helper has to read
        // the status again afterwards, and it logs a different line from the outright failure
        // below.
        w.service.setStateAfterRegister(LoginItemState::notRegistered);
        EXPECT_EQ(w.helper.setEnabled(true), LoginItemStatus::disabled);
        EXPECT_TRUE(w.legacyPlistExists());
        EXPECT_EQ(w.lines, std::vector<std::string>{"SMAppService.register() returned unexpected status=disabled"});
    }
    {
        LoginItemWorld w;
        w.writeLegacyPlist();
        w.service.setRegisterFailure(LoginItemError{13, "Permission denied"});
        EXPECT_EQ(w.helper.setEnabled(true), LoginItemStatus::disabled);
        EXPECT_TRUE(w.legacyPlistExists());
        EXPECT_EQ(w.lines, std::vector<std::string>{"SMAppService.mainApp.register() failed: Permission denied"});
    }
}

TEST(LoginItemHelper, SwitchingOffUnregistersOnlyAManagedItemAndAlwaysRemovesTheLegacyFile) {
    LoginItemWorld w;
    w.writeLegacyPlist();
    EXPECT_EQ(w.helper.setEnabled(false), LoginItemStatus::disabled);
    EXPECT_EQ(w.service.unregisterCalls(), 0);
    EXPECT_FALSE(w.legacyPlistExists());
    EXPECT_EQ(w.lines, std::vector<std::string>{"Removed LaunchAgent plist (disabled by user)"});

    // Without this the removal line from the first switch-off would still be in the list compared
    // below.
    w.lines.clear();
    w.service.setState(LoginItemState::enabled);
    EXPECT_EQ(w.helper.setEnabled(false), LoginItemStatus::disabled);
    EXPECT_EQ(w.service.unregisterCalls(), 1);
    // The first switch-off already deleted the plist, so this one logs only the unregistration.
    EXPECT_EQ(w.lines, std::vector<std::string>{"Login item unregistered via SMAppService"}) << "no file, no line";
}

TEST(LoginItemHelper, OutsideAnApplicationBundleEverythingIsUnavailableYetSwitchingOffCleansUp) {
    LoginItemWorld w;
    w.appBundle = false;
    // The service says enabled on purpose: the bundle check must win over whatever the service
    // reports.
    w.service.setState(LoginItemState::enabled);
    EXPECT_EQ(w.helper.currentStatus(), LoginItemStatus::unavailable);
    EXPECT_EQ(w.helper.setEnabled(true), LoginItemStatus::unavailable);
    EXPECT_EQ(w.service.registerCalls(), 0);
    EXPECT_EQ(w.lines, std::vector<std::string>{"LoginItemHelper: non-bundle LaunchAgent fallback disabled in Release builds"});
    w.writeLegacyPlist();
    // Outside a bundle this call leaves the file alone, while setEnabled(false) below deletes it
    // even though its status is unavailable.
    w.helper.removeLegacyLaunchAgentIfManaged();
    EXPECT_TRUE(w.legacyPlistExists()) << "not managed from outside a bundle";
    EXPECT_EQ(w.helper.setEnabled(false), LoginItemStatus::unavailable);
    EXPECT_EQ(w.service.unregisterCalls(), 0);
    EXPECT_FALSE(w.legacyPlistExists());
}

TEST(LoginItemHelper, TheMainBundleCountsAsAnApplicationBundleOnlyWithTheAppExtension) {
    // The upper-case path shows that the extension is compared without regard to case.
    const std::pair<const char*, bool> cases[] = {{"/opt/Tavrix.app", true}, {"/opt/Tavrix.APP", true},
                                                  {"/opt/build", false}};
    for (auto [path, expected] : cases) {
        Bundle::setMainBundlePath(std::filesystem::path(path));
        EXPECT_EQ(LoginItemHelper::mainBundleIsAppBundle(), expected) << path;
    }
    // The path is set through a static call and would outlast this test, so it is reset for those
    // that follow.
    Bundle::setMainBundlePath(std::nullopt);
}

TEST(LoginItemHelper, EnablingWritesTheAutostartEntryThatStartsInTheBackground) {
    LoginItemWorld w;
    servicemanagement::XDGAutostartLoginItem autostart([home = w.home] { return home; }, "com.tavrix.app",
                                                      "/opt/Tavrix.app/Contents/MacOS/Tavrix");
    // The world's own helper is tied to the fake service, so a second one is built around the
    // autostart service, sharing only the home folder.
    LoginItemHelper helper(autostart, w.home, [](std::string_view) {}, [] { return true; });
    EXPECT_EQ(helper.setEnabled(true), LoginItemStatus::enabled);
    const auto entry = servicemanagement::XDGAutostartLoginItem::entryPath(w.home, "com.tavrix.app");
    std::ifstream in(entry);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("--background"), std::string::npos) << text;
    EXPECT_EQ(helper.setEnabled(false), LoginItemStatus::disabled);
    // Switching off has to delete the entry itself, not merely report disabled.
    EXPECT_FALSE(std::filesystem::exists(entry));
}

} // namespace
} // namespace tavrix
