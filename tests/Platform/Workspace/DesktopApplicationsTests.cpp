#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"
#include "WorkspaceFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix::dispatch;
using namespace tavrix::workspace;
using namespace tavrix::workspace::test;

namespace {

const char* const hicolorIndex = "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps,scalable/apps\n\n"
                                 "[16x16/apps]\nSize=16\nType=Fixed\n\n[48x48/apps]\nSize=48\nType=Fixed\n\n"
                                 "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n";
const char* const fixtureIndex = "[Icon Theme]\nName=Fixture\nInherits=hicolor\nDirectories=32x32/apps,64x64/apps\n\n"
                                 "[32x32/apps]\nSize=32\nType=Fixed\n\n[64x64/apps]\nSize=64\nType=Fixed\n";

/// Two data folders (the user's, then the system's) with a few applications and icon themes,
/// and a process table.
struct Desktop {
    TempDir tmp;
    fs::path user = tmp.path / "home/.local/share";
    fs::path system = tmp.path / "usr/share";
    fs::path proc = tmp.path / "proc";
    std::vector<std::string> log;

    Desktop() {
        // Localized, with its icon in the user's theme at a near size and in hicolor exactly.
        entry(system, "org.example.Player", "Name=Player\nName[de]=Abspieler\nExec=/opt/player/bin/player %U\nIcon=org.example.Player\n");
        writeFile(system / "icons/Fixture/64x64/apps/org.example.Player.png", "png");
        writeFile(system / "icons/hicolor/48x48/apps/org.example.Player.png", "png");
        writeFile(system / "icons/hicolor/16x16/apps/org.example.Player.png", "png");
        // Not shown in menus; its icon an absolute path.
        entry(system, "org.example.Tray", "Name=Tray Tool\nExec=traytool\nNoDisplay=true\nIcon=" +
                                              (system / "tray/tray.svg").string() + "\n");
        writeFile(system / "tray/tray.svg", "<svg/>");
        // Exported by a Flatpak: it starts a launcher; its sandbox names it. Icon only as SVG.
        entry(system, "org.example.Tone",
              "Name=Tone\nExec=/usr/bin/flatpak run --command=tone org.example.Tone\nX-Flatpak=org.example.Tone\nIcon=org.example.Tone\n");
        writeFile(system / "icons/hicolor/scalable/apps/org.example.Tone.svg", "<svg/>");
        // In a subfolder, known by its window class and an env prefix; no icon file anywhere.
        entry(system, "kde/editor", "Name=Editor\nExec=env EDITOR_MODE=1 editor-bin %F\nStartupWMClass=Editwin\nIcon=editor-missing\n");
        // A snap's application.
        entry(system, "zoomy_zoomy", "Name=Zoomy\nExec=/snap/bin/zoomy\n");
        entry(system, "org.example.Gone", "Name=Gone\nExec=gone\n");
        writeFile(system / "applications/broken.desktop", "Name=Broken\nExec=player\n");
        writeFile(system / "applications/huge.desktop",
                  "[Desktop Entry]\nType=Application\nName=Huge\nExec=huge\nComment=" + std::string(300 * 1024, 'x') + "\n");
        writeFile(system / "icons/hicolor/index.theme", hicolorIndex);
        writeFile(system / "icons/Fixture/index.theme", fixtureIndex);
        // The user's folder comes first: it renames the player and deletes Gone.
        entry(user, "org.example.Player", "Name=My Player\nExec=/opt/player/bin/player\nIcon=org.example.Player\n");
        entry(user, "org.example.Gone", "Name=Gone\nHidden=true\n");
        fs::create_directories(proc);
    }

    static void entry(const fs::path& data, const std::string& id, const std::string& keys) {
        writeFile(data / "applications" / (id + ".desktop"), "[Desktop Entry]\nType=Application\n" + keys);
    }

    SystemWorkspace::Options options() {
        auto o = isolatedOptions();
        o.procRoot = proc.string();
        o.dataFolders = std::vector<std::string>{user.string(), system.string()};
        o.iconTheme = "Fixture";
        o.log = [this](const std::string& line) { log.push_back(line); };
        return o;
    }
};

struct Named {
    std::optional<std::string> id, name, path;
    ActivationPolicy policy;
    bool operator==(const Named&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Named& n) {
    return os << n.id.value_or("-") << " / " << n.name.value_or("-") << " / " << n.path.value_or("-") << " / "
              << int(n.policy);
}

using Told = std::tuple<WorkspaceEvent, pid_t, std::optional<std::string>>;

void collectLaunchesAndEnds(SystemWorkspace& ws, std::vector<Told>& told) {
    for (auto e : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didTerminateApplication})
        ws.addObserver(e, Queue::main(), [&told](const WorkspaceNotification& n) {
            told.emplace_back(n.event, n.application->pid, n.application->bundleIdentifier);
        });
}

Named named(const SystemWorkspace& ws, pid_t pid) {
    const auto app = ws.runningApplication(pid);
    if (!app) return {std::nullopt, std::nullopt, std::nullopt, ActivationPolicy::prohibited};
    return {app->bundleIdentifier, app->localizedName, app->bundlePath, app->activationPolicy};
}

} // namespace

TEST(SystemWorkspaceDesktopEntries, ProcessesAreNamedByTheEntryTheirProgramOrSandboxNames) {
    ManualDispatch manual;
    Desktop d;
    makeProcess(d.proc, 300, "/opt/player/bin/player", "player");
    makeProcess(d.proc, 301, "/usr/bin/traytool", "traytool");
    writeFile(makeProcess(d.proc, 302, "/app/bin/tone", "tone") / "root/.flatpak-info",
              "[Application]\nname=org.example.Tone\nruntime=runtime/org.example.Platform/x86_64/1\n");
    makeProcess(d.proc, 303, "/usr/lib/editor/editor-real", "editor-real", "/usr/bin/editor-bin");
    makeProcess(d.proc, 304, "/usr/lib/editor/editwin", "Editwin");
    writeFile(makeProcess(d.proc, 305, "/snap/zoomy/12/usr/lib/zoomy-client", "zoomy-client") / "cgroup",
              "0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.zoomy.zoomy-3f2a.scope\n");
    makeProcess(d.proc, 306, "/usr/bin/python3", "python3", "/usr/bin/python3");
    makeProcess(d.proc, 307, "/usr/bin/flatpak", "flatpak");
    makeProcess(d.proc, 308, "/usr/bin/gone", "gone");
    makeProcess(d.proc, 309, "/usr/bin/huge", "huge");

    SystemWorkspace ws(d.options());
    ws.setPreferredLanguages({"fr"});
    const std::string sys = (d.system / "applications").string() + "/";
    const std::string user = (d.user / "applications").string() + "/";
    struct Case {
        pid_t pid;
        Named expected;
    };
    const Case cases[] = {
        {300, {"org.example.Player", "My Player", user + "org.example.Player.desktop", ActivationPolicy::regular}},
        {301, {"org.example.Tray", "Tray Tool", sys + "org.example.Tray.desktop", ActivationPolicy::accessory}},
        {302, {"org.example.Tone", "Tone", sys + "org.example.Tone.desktop", ActivationPolicy::regular}},
        {303, {"kde-editor", "Editor", sys + "kde/editor.desktop", ActivationPolicy::regular}},
        {304, {"kde-editor", "Editor", sys + "kde/editor.desktop", ActivationPolicy::regular}},
        {305, {"zoomy_zoomy", "Zoomy", sys + "zoomy_zoomy.desktop", ActivationPolicy::regular}},
        // An interpreter, a launcher and what a hidden or refused entry would have named stay nameless.
        {306, {std::nullopt, "python3", std::nullopt, ActivationPolicy::prohibited}},
        {307, {std::nullopt, "flatpak", std::nullopt, ActivationPolicy::prohibited}},
        {308, {std::nullopt, "gone", std::nullopt, ActivationPolicy::prohibited}},
        {309, {std::nullopt, "huge", std::nullopt, ActivationPolicy::prohibited}},
    };
    for (const Case& c : cases) EXPECT_EQ(named(ws, c.pid), c.expected) << c.pid;

    ASSERT_EQ(d.log.size(), 2u) << "the malformed and the huge entry";
    EXPECT_NE(d.log[0].find("broken.desktop"), std::string::npos) << d.log[0];
    EXPECT_NE(d.log[0].find("malformed"), std::string::npos) << d.log[0];
    EXPECT_NE(d.log[1].find("huge.desktop"), std::string::npos) << d.log[1];

    // A launch the process table shows is announced under its entry's name.
    std::vector<Named> launched;
    ws.addObserver(WorkspaceEvent::didLaunchApplication, Queue::main(), [&](const WorkspaceNotification& n) {
        launched.push_back({n.application->bundleIdentifier, n.application->localizedName, n.application->bundlePath,
                            n.application->activationPolicy});
    });
    ws.startWatchingProcesses(1.0);
    makeProcess(d.proc, 311, "/usr/bin/traytool", "traytool");
    manual.advance(1.0);
    EXPECT_EQ(launched, (std::vector<Named>{cases[1].expected}));
    ws.stopWatchingProcesses();

    EXPECT_EQ(ws.applicationPath("org.example.Tone"), sys + "org.example.Tone.desktop");
    EXPECT_FALSE(ws.applicationPath("org.example.Gone"));
    EXPECT_EQ(ws.runningApplications("kde-editor").size(), 2u);
}

// An entry that merely checks for the program (TryExec), even by its full path and window class,
// names it less than one that runs it, even by name; each pair is written so that search order
// alone would pick the TryExec one.
TEST(SystemWorkspaceDesktopEntries, AnEntryThatRunsTheProgramIsChosenOverOneThatOnlyTriesIt) {
    ManualDispatch manual;
    Desktop d;
    struct Case {
        const char* tries;
        const char* runs;
    };
    const Case cases[] = {
        {"TryExec=mixdown\nExec=mixdown-helper", "Exec=mixdown %U"},
        {"TryExec=/usr/bin/mixdown\nExec=mixdown-helper", "Exec=mixdown %U"},
        {"TryExec=/usr/bin/mixdown\nExec=mixdown-helper\nStartupWMClass=mixdown", "Exec=mixdown"},
        {"TryExec=/usr/bin/mixdown\nExec=/bin/sh -c mixdown", "Exec=env A=1 mixdown"},
    };
    pid_t pid = 340;
    for (const Case& c : cases) {
        const fs::path data = d.tmp.path / ("share-" + std::to_string(pid));
        Desktop::entry(data, "a.tries", std::string("Name=Tries\n") + c.tries + "\n");
        Desktop::entry(data, "b.runs", std::string("Name=Runs\n") + c.runs + "\n");
        makeProcess(d.proc, pid, "/usr/bin/mixdown", "mixdown");
        auto options = d.options();
        options.dataFolders = std::vector<std::string>{data.string()};
        SystemWorkspace ws(options);
        EXPECT_EQ(named(ws, pid).id, "b.runs") << c.tries << " against " << c.runs;
        ++pid;
    }
}

TEST(SystemWorkspaceDesktopEntries, NamesFollowThePreferredLanguage) {
    ManualDispatch manual;
    Desktop d;
    Desktop::entry(d.user, "org.example.Player", "Name=Player\nName[de]=Abspieler\nName[pt_BR]=Tocador\nExec=/opt/player/bin/player\n");
    makeProcess(d.proc, 300, "/opt/player/bin/player", "player");
    SystemWorkspace ws(d.options());
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"de_DE"}, "Abspieler"}, {{"pt-BR"}, "Tocador"}, {{"ja", "de"}, "Abspieler"}, {{"en"}, "Player"}};
    Workspace& asTheCoreHoldsIt = ws;
    for (const auto& [languages, name] : cases) {
        asTheCoreHoldsIt.setPreferredLanguages(languages);
        EXPECT_EQ(ws.runningApplication(300)->localizedName, name) << languages[0];
    }
}

TEST(SystemWorkspaceDesktopEntries, IconsComeFromTheThemeThenHicolorOrTheEntrysPath) {
    ManualDispatch manual;
    Desktop d;
    SystemWorkspace ws(d.options());
    const fs::path apps = d.system / "applications";
    // The user's theme first, at its nearest size, though hicolor has the exact one.
    EXPECT_EQ(ws.iconPath((d.user / "applications/org.example.Player.desktop").string()),
              (d.system / "icons/Fixture/64x64/apps/org.example.Player.png").string());
    EXPECT_EQ(ws.iconPath((apps / "org.example.Tone.desktop").string()),
              (d.system / "icons/hicolor/scalable/apps/org.example.Tone.svg").string());
    EXPECT_EQ(ws.iconPath((apps / "org.example.Tray.desktop").string()), (d.system / "tray/tray.svg").string());
    EXPECT_FALSE(ws.iconPath((apps / "kde/editor.desktop").string()));
    EXPECT_FALSE(ws.iconPath((apps / "zoomy_zoomy.desktop").string())) << "no Icon key";
    EXPECT_FALSE(ws.iconPath((apps / "broken.desktop").string()));

    // Without a theme of the user's, hicolor's exact size.
    auto options = d.options();
    options.iconTheme = "";
    SystemWorkspace plain(options);
    EXPECT_EQ(plain.iconPath((d.user / "applications/org.example.Player.desktop").string()),
              (d.system / "icons/hicolor/48x48/apps/org.example.Player.png").string());
}

TEST(SystemWorkspaceDesktopEntries, EntriesAddedChangedAndRemovedAreReadAgain) {
    ManualDispatch manual;
    Desktop d;
    makeProcess(d.proc, 310, "/usr/bin/newplayer", "newplayer");
    SystemWorkspace ws(d.options());
    EXPECT_EQ(named(ws, 310).policy, ActivationPolicy::prohibited);

    Desktop::entry(d.user, "org.example.New", "Name=New Player\nExec=newplayer\n");
    ASSERT_TRUE(runUntil(manual, [&] { return named(ws, 310).id == "org.example.New"; }));
    EXPECT_EQ(named(ws, 310).name, "New Player");

    // In a new subfolder of a new applications folder of the user's.
    fs::remove_all(d.user / "applications");
    ASSERT_TRUE(runUntil(manual, [&] { return !named(ws, 310).id; }));
    Desktop::entry(d.user, "vendor/sub/player", "Name=Sub Player\nExec=newplayer\nNoDisplay=true\n");
    ASSERT_TRUE(runUntil(manual, [&] { return named(ws, 310).id == "vendor-sub-player"; }));
    EXPECT_EQ(named(ws, 310).policy, ActivationPolicy::accessory);

    Desktop::entry(d.user, "vendor/sub/player", "Name=Sub Player 2\nExec=newplayer\n");
    ASSERT_TRUE(runUntil(manual, [&] { return named(ws, 310).name == "Sub Player 2"; }));
    EXPECT_EQ(named(ws, 310).policy, ActivationPolicy::regular);
    EXPECT_EQ(d.log.size(), 2u) << "the malformed and the huge entry, told at the first reading only";
}

TEST(SystemWorkspaceDesktopEntries, AStreamNamesItsApplicationForItsProcess) {
    ManualDispatch manual;
    Desktop d;
    makeProcess(d.proc, 320, "/usr/bin/pw-cat", "pw-play", "pw-play");
    makeProcess(d.proc, 321, "/usr/bin/pw-cat", "pw-play", "pw-play");
    makeProcess(d.proc, 322, "/usr/bin/pw-cat", "pw-play", "pw-play");
    makeProcess(d.proc, 323, "/opt/player/bin/player", "player");
    SystemWorkspace ws(d.options());
    EXPECT_FALSE(named(ws, 320).id);

    struct Case {
        pid_t pid;
        StreamNames stream;
        std::optional<std::string> id;
    };
    // application.id, application.process.binary, pipewire.access.portal.app_id
    const Case cases[] = {
        {320, {"org.example.Tone", "", ""}, "org.example.Tone"},
        {321, {"org.example.Unknown", "player", "org.example.Tray"}, "org.example.Tray"},
        {322, {"org.example.Unknown", "player", ""}, "org.example.Player"},
        {323, {"org.example.Unknown", "", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto app = ws.applicationForStream(c.pid, c.stream);
        EXPECT_EQ(app ? app->bundleIdentifier : std::nullopt, c.id) << c.pid;
        if (c.id) {
            EXPECT_EQ(named(ws, c.pid).id, c.id) << c.pid << ": remembered for the process";
        }
    }
    EXPECT_EQ(named(ws, 323).id, "org.example.Player") << "a stream that names nothing leaves the program's entry";
}

// Each process is described once, when the list first holds it; what names it later names it
// again, in the list and alone.
TEST(SystemWorkspaceDesktopEntries, ListedProcessesFollowTheLanguageTheEntriesAndTheStreamsNamingThemLater) {
    ManualDispatch manual;
    Desktop d;
    Desktop::entry(d.user, "org.example.Player", "Name=Player\nName[de]=Abspieler\nExec=/opt/player/bin/player\n");
    makeProcess(d.proc, 330, "/opt/player/bin/player", "player");
    makeProcess(d.proc, 331, "/usr/bin/later", "later");
    makeProcess(d.proc, 332, "/usr/bin/pw-cat", "pw-play", "pw-play");
    SystemWorkspace ws(d.options());
    ws.setPreferredLanguages({"en"});
    const auto listed = [&](pid_t pid) {
        std::optional<RunningApplication> found;
        for (auto& app : ws.runningApplications())
            if (app.pid == pid) found = app;
        const auto alone = ws.runningApplication(pid);
        EXPECT_EQ(found ? found->bundleIdentifier : std::nullopt, alone ? alone->bundleIdentifier : std::nullopt) << pid;
        EXPECT_EQ(found ? found->localizedName : std::nullopt, alone ? alone->localizedName : std::nullopt) << pid;
        return found ? found->localizedName.value_or("") : "";
    };
    EXPECT_EQ(listed(330), "Player");
    EXPECT_EQ(listed(331), "later");
    EXPECT_EQ(listed(332), "pw-play");

    ws.setPreferredLanguages({"de"});
    EXPECT_EQ(listed(330), "Abspieler");
    Desktop::entry(d.user, "org.example.Later", "Name=Later\nExec=later\n");
    EXPECT_TRUE(runUntil(manual, [&] { return listed(331) == "Later"; }));
    ASSERT_TRUE(ws.applicationForStream(332, {"org.example.Later", "", ""}));
    EXPECT_EQ(listed(332), "Later");

    // One that ran the player after it was listed is named again once its stream plays.
    makeProcess(d.proc, 334, "/bin/sh", "sh");
    EXPECT_EQ(listed(334), "sh");
    fs::remove_all(d.proc / "334");
    makeProcess(d.proc, 334, "/opt/player/bin/player", "player");
    EXPECT_FALSE(ws.applicationForStream(334, {"org.example.Unknown", "", ""}));
    EXPECT_EQ(listed(334), "Abspieler");

    // A process that ended and one that began between two lists.
    fs::remove_all(d.proc / "330");
    makeProcess(d.proc, 333, "/opt/player/bin/player", "player");
    EXPECT_EQ(listed(330), "");
    EXPECT_EQ(listed(333), "Abspieler");
}

// Between two comparisons: a pid taken by a new process is an end and a launch; a process that
// runs another program, or whose folder the kernel makes again, is neither; one a stream made
// named again ends under its new name.
TEST(SystemWorkspaceDesktopEntries, TheWatchTellsAPidTakenByANewProcessFromTheSameProcessChanged) {
    ManualDispatch manual;
    Desktop d;
    const fs::path staging = d.tmp.path / "staging";
    const auto started = [](const fs::path& proc, pid_t pid, const fs::path& exe, const std::string& comm,
                            int ticks) { setStartTime(makeProcess(proc, pid, exe, comm), pid, comm, ticks); };
    // Made aside and moved in, so that its folder is a new one.
    const auto remade = [&](pid_t pid, const fs::path& exe, const std::string& comm, int ticks) {
        started(staging, pid, exe, comm, ticks);
        fs::remove_all(d.proc / std::to_string(pid));
        fs::rename(staging / std::to_string(pid), d.proc / std::to_string(pid));
    };
    started(d.proc, 340, "/opt/player/bin/player", "player", 500);
    started(d.proc, 341, "/opt/player/bin/player", "player", 501);
    started(d.proc, 342, "/bin/sh", "sh", 502);
    started(d.proc, 343, "/usr/bin/pw-cat", "pw-play", 503);
    started(d.proc, 344, "/bin/sh", "sh", 504);
    SystemWorkspace ws(d.options());
    std::vector<Told> told;
    collectLaunchesAndEnds(ws, told);
    ws.startWatchingProcesses(1.0);

    remade(340, "/usr/bin/traytool", "traytool", 600);
    remade(341, "/opt/player/bin/player", "player", 501);
    fs::remove(d.proc / "342/exe");
    fs::create_symlink("/usr/bin/traytool", d.proc / "342/exe");
    ASSERT_TRUE(ws.applicationForStream(343, {"org.example.Tone", "", ""}));
    manual.advance(1.0);
    EXPECT_EQ(told, (std::vector<Told>{{WorkspaceEvent::didTerminateApplication, 340, "org.example.Player"},
                                       {WorkspaceEvent::didLaunchApplication, 340, "org.example.Tray"}}));
    EXPECT_EQ(named(ws, 340).id, "org.example.Tray");

    told.clear();
    // It ran the player before it played a stream that names nothing.
    fs::remove(d.proc / "344/exe");
    fs::create_symlink("/opt/player/bin/player", d.proc / "344/exe");
    EXPECT_FALSE(ws.applicationForStream(344, {"org.example.Unknown", "", ""}));
    manual.advance(1.0);
    fs::remove_all(d.proc / "343");
    fs::remove_all(d.proc / "344");
    manual.advance(1.0);
    manual.advance(1.0);
    EXPECT_EQ(told,
              (std::vector<Told>{{WorkspaceEvent::didTerminateApplication, 343, "org.example.Tone"},
                                 {WorkspaceEvent::didTerminateApplication, 344, "org.example.Player"}}));

    // Listed, ended and its pid taken again, all between two comparisons: the launch is the new one's.
    told.clear();
    started(d.proc, 345, "/bin/sh", "sh", 700);
    const auto listed = ws.runningApplications();
    ASSERT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& app) { return app.pid == 345; }), 1);
    remade(345, "/usr/bin/traytool", "traytool", 800);
    manual.advance(1.0);
    EXPECT_EQ(told, (std::vector<Told>{{WorkspaceEvent::didLaunchApplication, 345, "org.example.Tray"}}));
    ws.stopWatchingProcesses();
}

// On a /proc of our own pid namespace, a tick in which the kernel handed out no pid lists nothing:
// an application that ended is told at once, what began unseen (a pid count come round) waits for
// the tenth tick's listing, and the table stays whole across the ticks that skip it. In the
// initial namespace an end lowers the count of tasks; in another, a task begun outside it may
// make up for that.
TEST(SystemWorkspaceDesktopEntries,
     WhileNoPidIsHandedOutTheWatchLooksOnlyAtTheApplicationsAndListsEveryTenthTick) {
    for (const bool initial : {false, true}) {
        SCOPED_TRACE(initial ? "the initial pid namespace" : "another pid namespace");
        ManualDispatch manual;
        Desktop d;
        const fs::path staging = d.tmp.path / "staging";
        makeOwnNamespace(d.proc, 342, initial);
        setStartTime(makeProcess(d.proc, 340, "/opt/player/bin/player", "player"), 340, "player", 500);
        setStartTime(makeProcess(d.proc, 341, "/usr/bin/traytool", "traytool"), 341, "traytool", 501);
        // Another user's and the kernel's: their programs cannot be read, so they are no
        // applications and their ends are told to nobody.
        setStartTime(d.proc / "342", 342, "daemon", 502);
        for (pid_t kernel : {2, 3, 4})
            setStartTime(d.proc / std::to_string(kernel), kernel, "kworker", 1);
        SystemWorkspace ws(d.options());
        std::vector<Told> told;
        collectLaunchesAndEnds(ws, told);
        ws.startWatchingProcesses(1.0);
        const auto tick = [&] {
            told.clear();
            manual.advance(1.0);
            return told;
        };

        makeProcess(d.proc, 343, "/opt/player/bin/player", "player");
        setLastPID(d.proc, 343);
        EXPECT_EQ(tick(),
                  (std::vector<Told>{{WorkspaceEvent::didLaunchApplication, 343, "org.example.Player"}}));

        fs::remove_all(d.proc / "340");
        setLastPID(d.proc, 343, initial ? 179 : 180);
        EXPECT_EQ(tick(),
                  (std::vector<Told>{{WorkspaceEvent::didTerminateApplication, 340, "org.example.Player"}}));

        makeProcess(d.proc, 344, "/usr/bin/traytool", "traytool");
        int ticks = 1;
        while (tick().empty() && ticks < 20)
            ++ticks;
        EXPECT_EQ(ticks, 10) << "the listing after the last one";
        EXPECT_EQ(told, (std::vector<Told>{{WorkspaceEvent::didLaunchApplication, 344, "org.example.Tray"}}));

        // The one that is no application ends unseen; an application taking its pid brings a listing.
        setStartTime(makeProcess(staging, 342, "/opt/player/bin/player", "player"), 342, "player", 900);
        fs::remove_all(d.proc / "342");
        EXPECT_EQ(tick(), std::vector<Told>{});
        fs::rename(staging / "342", d.proc / "342");
        setLastPID(d.proc, 345);
        EXPECT_EQ(tick(),
                  (std::vector<Told>{{WorkspaceEvent::didLaunchApplication, 342, "org.example.Player"}}));
        EXPECT_EQ(named(ws, 342).id, "org.example.Player");

        // A stream naming an application otherwise is taken in at the next tick, no pid handed out.
        ASSERT_TRUE(ws.applicationForStream(341, {"org.example.Tone", "", ""}));
        EXPECT_EQ(tick(), std::vector<Told>{});
        fs::remove_all(d.proc / "341");
        setLastPID(d.proc, 345, 179);
        EXPECT_EQ(tick(),
                  (std::vector<Told>{{WorkspaceEvent::didTerminateApplication, 341, "org.example.Tone"}}));
        ws.stopWatchingProcesses();
    }
}

// The last pid tells of the reader's own pid namespace only: without it, or on a /proc whose self
// is not this process, every tick lists; so does one whose applications would take longer to look
// up than the listing.
TEST(SystemWorkspaceDesktopEntries, WithoutTheLastPidOfItsOwnNamespaceTheWatchListsEveryTick) {
    struct Case {
        const char* tree;
        std::optional<std::string> loadavg, self;
        pid_t applications;
        bool listed;
    };
    const std::string own = std::to_string(getpid());
    const Case cases[] = {
        {"our own namespace's", "0.00 0.00 0.00 1/9 342\n", own, 1, false},
        {"whose processes are the most applications", "0.00 0.00 0.00 1/9 342\n", own, 2, true},
        {"without loadavg", std::nullopt, own, 1, true},
        {"with a malformed loadavg", "0.00 0.00 0.00 1/9\n", own, 1, true},
        {"of another namespace", "0.00 0.00 0.00 1/9 342\n", "1", 1, true},
        {"without self", "0.00 0.00 0.00 1/9 342\n", std::nullopt, 1, true},
    };
    for (const Case& c : cases) {
        ManualDispatch manual;
        Desktop d;
        for (pid_t pid = 330; pid < 330 + c.applications; ++pid)
            makeProcess(d.proc, pid, "/opt/player/bin/player", "player");
        if (c.loadavg) writeFile(d.proc / "loadavg", *c.loadavg);
        if (c.self) {
            fs::create_directories(d.proc / *c.self);
            fs::create_symlink(*c.self, d.proc / "self");
        }
        SystemWorkspace ws(d.options());
        std::vector<Told> told;
        collectLaunchesAndEnds(ws, told);
        ws.startWatchingProcesses(1.0);
        makeProcess(d.proc, 341, "/usr/bin/traytool", "traytool");
        manual.advance(1.0);
        const std::vector<Told> launched{{WorkspaceEvent::didLaunchApplication, 341, "org.example.Tray"}};
        EXPECT_EQ(told, c.listed ? launched : std::vector<Told>{}) << c.tree;
        ws.stopWatchingProcesses();
    }
}
