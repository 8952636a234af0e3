/*
 * Exercises the simulated workspace, whose events a test raises by hand, and the system one, which
 * reads processes, displays and bundles from folders laid out in a temporary directory.
 * Notifications go through queues that run only when the test drives its ManualDispatch, so a test
 * raises an event, may check that nothing has been delivered yet, and then runs the queue or moves
 * the clock. The ManualDispatch is declared ahead of the workspaces and so outlives them.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"
#include "WorkspaceFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::dispatch;
using namespace tavrix::workspace;
using namespace tavrix::workspace::test;

namespace {

// What an observer was told, reduced to values that compare with `==`. The pid is empty for events
// that concern no application. The queue is the label of the one the observer was registered with.
struct Seen {
    WorkspaceEvent event;
    std::optional<pid_t> pid;
    std::string queue;
    bool operator==(const Seen&) const = default;
};

// The name is the part of the ID after its last dot, so `com.example.Player` gives `Player` and
// `/Applications/Player.app`. Without a dot, `rfind` returns npos, adding one wraps to 0, and the
// whole ID is used. The name must be set before the path, which dereferences it.
RunningApplication app(pid_t pid, std::string bundleID, ActivationPolicy policy = ActivationPolicy::regular) {
    RunningApplication a;
    a.pid = pid;
    a.bundleIdentifier = bundleID;
    a.localizedName = bundleID.substr(bundleID.rfind('.') + 1);
    a.bundlePath = "/Applications/" + *a.localizedName + ".app";
    a.activationPolicy = policy;
    return a;
}

// The entries are put into the dictionary as they are, so the caller passes complete key and value
// elements.
std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

} // namespace

TEST(SimulatedWorkspace, ObserversHearTheirEventLaterOnTheirOwnQueue) {
    ManualDispatch manual;
    SimulatedWorkspace ws;
    Queue other("com.tavrix.test.observers");
    std::vector<Seen> seen;
    auto observe = [&](WorkspaceEvent e, const Queue& q) {
        // The event and the label are captured by value: both `e` and `q` are parameters of this
        // lambda and are gone when the queue calls back. Only objects that live to the end of the
        // test, such as `seen`, are held by reference.
        return ws.addObserver(e, q, [&, e, label = q.label()](const WorkspaceNotification& n) {
            EXPECT_EQ(n.event, e);
            seen.push_back({n.event, n.application ? std::optional(n.application->pid) : std::nullopt, label});
        });
    };
    const Queue main = Queue::main();
    for (auto e : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didActivateApplication,
                   WorkspaceEvent::didTerminateApplication, WorkspaceEvent::willSleep, WorkspaceEvent::didWake,
                   WorkspaceEvent::screensDidSleep, WorkspaceEvent::screensDidWake})
        observe(e, main);
    // A second observer of the same event on another queue, so that a single `didWake` must be
    // delivered twice.
    observe(WorkspaceEvent::didWake, other);

    ws.launch(app(101, "com.example.Player"));
    ws.launch(app(102, "com.example.Browser"));
    ws.activate(102);
    ws.terminate(101);
    ws.terminate(999); // unknown: nothing
    ws.willSleep();
    ws.screensDidSleep();
    ws.didWake();
    ws.screensDidWake();
    EXPECT_TRUE(seen.empty()); // never inside the call that raised it
    manual.runUntilIdle();

    // Deliveries come in the order the events were raised, even across the two queues, and the two
    // for `didWake` follow the order of registration. Ending the unknown pid 999 leaves no row.
    const std::vector<Seen> expected = {
        {WorkspaceEvent::didLaunchApplication, 101, "com.tavrix.main"},
        {WorkspaceEvent::didLaunchApplication, 102, "com.tavrix.main"},
        {WorkspaceEvent::didActivateApplication, 102, "com.tavrix.main"},
        {WorkspaceEvent::didTerminateApplication, 101, "com.tavrix.main"},
        {WorkspaceEvent::willSleep, std::nullopt, "com.tavrix.main"},
        {WorkspaceEvent::screensDidSleep, std::nullopt, "com.tavrix.main"},
        {WorkspaceEvent::didWake, std::nullopt, "com.tavrix.main"},
        {WorkspaceEvent::didWake, std::nullopt, "com.tavrix.test.observers"},
        {WorkspaceEvent::screensDidWake, std::nullopt, "com.tavrix.main"},
    };
    EXPECT_EQ(seen, expected);
}

TEST(SimulatedWorkspace, AnObserverRemovedBeforeItsTurnIsNotCalled) {
    ManualDispatch manual;
    SimulatedWorkspace ws;
    int calls = 0;
    auto token = ws.addObserver(WorkspaceEvent::didWake, Queue::main(), [&](auto&) { ++calls; });
    ws.didWake();
    // The notification is already waiting on the queue here, so skipping observers when an event
    // is raised would not be enough; the removal has to count at delivery too.
    ws.removeObserver(token);
    manual.runUntilIdle();
    EXPECT_EQ(calls, 0);

    // Nor after the workspace itself is gone.
    auto gone = std::make_unique<SimulatedWorkspace>();
    gone->addObserver(WorkspaceEvent::didWake, Queue::main(), [&](auto&) { ++calls; });
    gone->didWake();
    // Destroys the workspace while its notification is still queued. The queued work must notice
    // this and neither call the observer nor touch the freed object.
    gone.reset();
    manual.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST(SimulatedWorkspace, QueriesFollowWhatTheTestDid) {
    ManualDispatch manual;
    SimulatedWorkspace ws;
    ws.launch(app(1, "com.example.Player"));
    ws.launch(app(2, "com.example.Player.helper", ActivationPolicy::prohibited));
    ws.launch(app(3, "com.example.Player"));
    ws.activate(3);
    // Matching is on the whole ID: pids 1 and 3 count, while the helper only shares the beginning.
    EXPECT_EQ(ws.runningApplications("com.example.Player").size(), 2u);
    ASSERT_TRUE(ws.frontmostApplication());
    EXPECT_EQ(ws.frontmostApplication()->pid, 3);
    // One application is active at a time, so activating 1 takes the flag from 3.
    ws.activate(1);
    EXPECT_EQ(ws.frontmostApplication()->pid, 1);
    EXPECT_FALSE(ws.runningApplication(3)->isActive);
    ws.terminate(1);
    // Ending the frontmost application leaves none in front; pid 3 still runs but does not move up
    // by itself.
    EXPECT_FALSE(ws.frontmostApplication());
    EXPECT_FALSE(ws.runningApplication(1));

    EXPECT_FALSE(ws.isDisplayAsleep(ws.mainDisplayID()));
    ws.screensDidSleep();
    EXPECT_TRUE(ws.isDisplayAsleep(ws.mainDisplayID()));
    // The screens are still asleep from the step above, so the answer for 0 depends on the ID and
    // not on the sleep state.
    ws.setMainDisplayID(0);
    EXPECT_FALSE(ws.isDisplayAsleep(0)); // no display is never asleep

    EXPECT_TRUE(ws.openURL("https://example.com/support"));
    // A refused URL is still recorded, which is why both appear in the list below.
    ws.setOpenURLSucceeds(false);
    EXPECT_FALSE(ws.openURL("x-apple.systempreferences:privacy"));
    EXPECT_EQ(ws.openedURLs(), (std::vector<std::string>{"https://example.com/support", "x-apple.systempreferences:privacy"}));
    EXPECT_TRUE(ws.revealFiles({"/tmp/Tavrix.log"}));
    // Each call to reveal files adds one inner list, so calls can be told apart.
    EXPECT_EQ(ws.revealedFiles(), (std::vector<std::vector<std::string>>{{"/tmp/Tavrix.log"}}));

    EXPECT_FALSE(ws.applicationPath("com.example.Editor"));
    ws.installApplication("com.example.Editor", "/Applications/Editor.app");
    EXPECT_EQ(ws.applicationPath("com.example.Editor"), "/Applications/Editor.app");
    ws.setIcon("/Applications/Editor.app", "/icons/editor.png");
    EXPECT_EQ(ws.iconPath("/Applications/Editor.app"), "/icons/editor.png");
}

TEST(SystemWorkspace, BundlesAreFoundAroundExecutables) {
    struct Case {
        const char* executable;
        std::optional<std::string> bundle;
    };
    // The executable has to sit in `Contents/MacOS` of a folder ending in `.app`. With nested
    // bundles the innermost wins, so TavrixUI belongs to its own bundle and not to the one around
    // it. A tool in `Resources`, a folder without the suffix and a bare name have no bundle. The
    // paths need not exist on the machine.
    const Case cases[] = {
        {"/opt/Tavrix.app/Contents/MacOS/Tavrix", "/opt/Tavrix.app"},
        {"/opt/Tavrix.app/Contents/Helpers/TavrixUI.app/Contents/MacOS/TavrixUI",
         "/opt/Tavrix.app/Contents/Helpers/TavrixUI.app"},
        {"/usr/bin/mpv", std::nullopt},
        {"/opt/Tavrix.app/Contents/Resources/tool", std::nullopt},
        {"/opt/Tavrix/Contents/MacOS/Tavrix", std::nullopt},
        {"Tavrix", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(enclosingBundlePath(c.executable), c.bundle) << c.executable;
}

TEST(SystemWorkspace, ReadsApplicationsDisplaysAndLaunchesFromTheSystemTrees) {
    ManualDispatch manual;
    TempDir tmp;
    const fs::path apps = tmp.path / "Applications";
    const fs::path proc = tmp.path / "proc";
    const fs::path drm = tmp.path / "drm";
    // Writes a bundle with its property list and an empty file as the executable, since nothing
    // starts it. The executable bears the bundle's name, which the process links below rely on.
    auto makeBundle = [&](const std::string& name, const std::string& entries) {
        const fs::path bundle = apps / (name + ".app");
        writeFile(bundle / "Contents/Info.plist", plist(entries));
        writeFile(bundle / "Contents/MacOS" / name, "");
        return bundle;
    };
    // Both names are given so that the test shows the display name winning over the bundle name.
    // The icon is named without an extension and has to be found as a `.png` among the resources.
    const fs::path player = makeBundle("Player", "<key>CFBundleIdentifier</key><string>com.example.Player</string>"
                                                 "<key>CFBundleName</key><string>Player</string>"
                                                 "<key>CFBundleDisplayName</key><string>Player Pro</string>"
                                                 "<key>CFBundleIconFile</key><string>PlayerIcon</string>");
    writeFile(player / "Contents/Resources/PlayerIcon.png", "png");
    // This bundle has no name and no icon, so the name must come from the process and the icon
    // lookup must find nothing. The LSUIElement key is what makes its process an accessory; the
    // one at `/usr/bin/true`, outside any bundle, is prohibited.
    const fs::path agent = makeBundle("Agent", "<key>CFBundleIdentifier</key><string>com.example.Agent</string>"
                                               "<key>LSUIElement</key><true/>");
    makeProcess(proc, 200, player / "Contents/MacOS/Player", "Player");
    makeProcess(proc, 201, agent / "Contents/MacOS/Agent", "Agent");
    makeProcess(proc, 202, "/usr/bin/true", "true");
    // One connected panel that is on and one unconnected output, which must not be taken for the
    // main display.
    writeFile(drm / "card0-eDP-1/status", "connected\n");
    writeFile(drm / "card0-eDP-1/dpms", "On\n");
    writeFile(drm / "card0-HDMI-A-1/status", "disconnected\n");

    // The starting options keep the machine's own applications out. The roots are set before the
    // workspace is constructed from them.
    auto options = isolatedOptions();
    options.procRoot = proc.string();
    options.drmRoot = drm.string();
    options.applicationFolders = {apps.string()};
    SystemWorkspace ws(options);
    auto player200 = ws.runningApplication(200);
    ASSERT_TRUE(player200);
    EXPECT_EQ(player200->bundleIdentifier, "com.example.Player");
    EXPECT_EQ(player200->localizedName, "Player Pro");
    EXPECT_EQ(player200->bundlePath, player.string());
    EXPECT_EQ(player200->activationPolicy, ActivationPolicy::regular);
    EXPECT_EQ(ws.runningApplication(201)->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(ws.runningApplication(201)->localizedName, "Agent"); // no name in the bundle: the command
    EXPECT_EQ(ws.runningApplication(202)->activationPolicy, ActivationPolicy::prohibited);
    EXPECT_FALSE(ws.runningApplication(202)->bundleIdentifier);
    EXPECT_EQ(ws.applicationPath("com.example.Agent"), agent.string());
    EXPECT_FALSE(ws.applicationPath("com.example.Missing"));
    EXPECT_EQ(ws.iconPath(player.string()), (player / "Contents/Resources/PlayerIcon.png").string());
    EXPECT_FALSE(ws.iconPath(agent.string()));

    EXPECT_EQ(ws.mainDisplayID(), 1u);
    EXPECT_FALSE(ws.isDisplayAsleep(1));
    // The workspace already exists, so this passes only if the power state is read again on each
    // query. The same goes for the connection below: once the panel is disconnected, the main
    // display goes from 1 to 0, which stands for none.
    writeFile(drm / "card0-eDP-1/dpms", "Off\n");
    EXPECT_TRUE(ws.isDisplayAsleep(1));
    writeFile(drm / "card0-eDP-1/status", "disconnected\n");
    EXPECT_EQ(ws.mainDisplayID(), 0u);

    std::vector<std::pair<WorkspaceEvent, pid_t>> seen;
    for (auto e : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didTerminateApplication})
        ws.addObserver(e, Queue::main(), [&](const WorkspaceNotification& n) { seen.push_back({n.event, n.application->pid}); });
    // Processes present now are the baseline and cause no launch events, so 201 and 202 stay
    // silent. Watching must therefore start before 203 is created; otherwise 203 would belong to
    // the baseline as well.
    ws.startWatchingProcesses(1.0);
    makeProcess(proc, 203, player / "Contents/MacOS/Player", "Player");
    fs::remove_all(proc / "200");
    // Stops a millisecond short of the one-second interval, so the changes on disk have not been
    // noticed yet. The next step completes the interval, and both the scan and the delivery happen
    // within it.
    manual.advance(0.999);
    EXPECT_TRUE(seen.empty());
    manual.advance(0.001);
    // Within one scan, ended processes are reported before new ones. Both pids run the same
    // bundle, so the comparison goes by process and not by application.
    EXPECT_EQ(seen, (std::vector<std::pair<WorkspaceEvent, pid_t>>{{WorkspaceEvent::didTerminateApplication, 200},
                                                                    {WorkspaceEvent::didLaunchApplication, 203}}));
    ws.stopWatchingProcesses();
}

TEST(SystemWorkspace, OnlyWellFormedURLsReachTheOpener) {
    auto options = isolatedOptions();
    // The `true` command ignores its arguments and succeeds, so nothing really opens and each
    // result depends only on the check of the URL.
    options.opener = "true";
    SystemWorkspace ws(options);
    struct Case {
        const char* url;
        bool handedOver;
    };
    // A URL needs a scheme that starts with a letter, which rules out the empty string, the text
    // without a colon and `1http`. A leading dash would be read by the opener as an option, and a
    // line break is refused even after a valid beginning. Schemes other than the web's pass.
    const Case cases[] = {
        {"https://example.com/help?q=1", true}, {"x-apple.systempreferences:com.apple.preference", true},
        {"--help", false},                      {"-e", false},
        {"", false},                            {"no scheme", false},
        {"1http://x", false},                   {"https://x\n--version", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ws.openURL(c.url), c.handedOver) << c.url;
    options.opener = "/nonexistent/opener";
    SystemWorkspace missing(options);
    // The URL is well formed, so the failure comes from the opener that cannot be started, and it
    // has to reach the caller.
    EXPECT_FALSE(missing.openURL("https://example.com"));
}
