/*
 * Starts a fake helper process through the supervisor and checks what the child is given and when
 * a launch is refused. A test installs the helper in a bundle folder, may spoil it, makes the
 * supervisor, then calls prewarm or sendOpen. A child that runs writes events to a report file,
 * which the test reads by process id; a refusal shows as log lines and a childPID of 0. The order
 * of installing and making the supervisor matters, because a helper already present is verified at
 * startup and a later one at launch.
 */
#include "FakeUIHarness.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tavrix::testing {
namespace {

using Spawn = FakeUIHarness;
using M = CoreToUIMessage;

const std::string kPathRefused = "Error: TavrixUI helper executable not found or failed path validation";

TEST_F(Spawn, TheChildGetsItsArgumentsAndExactlyItsTwoDescriptors) {
    struct Case {
        bool withRegion;
        bool prewarm;
        std::vector<std::string> extraArgs;
        std::string fds;
    };
    // Descriptors 0 to 3 are present in each case, and 3 is the one named by --ipc-fd. Number 4
    // appears just when the supervisor was given a region. With both options on, the telemetry
    // pair comes before --prewarm, and the comparison below depends on that order.
    const Case cases[] = {
        {false, false, {}, "0,1,2,3"},
        {false, true, {"--prewarm"}, "0,1,2,3"},
        {true, false, {"--telemetry-fd", "4"}, "0,1,2,3,4"},
        {true, true, {"--telemetry-fd", "4", "--prewarm"}, "0,1,2,3,4"},
    };
    installHelper();
    script({"report"});
    auto region = SharedTelemetryRegion::createOwner();
    ASSERT_TRUE(region);
    // Descriptors the core holds without close-on-exec, at the child's numbers and above.
    const int stray[] = {::open("/dev/null", O_RDONLY), ::open("/dev/null", O_RDONLY),
                         ::open("/dev/null", O_RDONLY)};

    // The stray descriptors stay open through the whole loop, so each spawn has to keep them out
    // of the child. One that leaked would lengthen the reported list, for example to "0,1,2,3,4"
    // in a case without a region.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("region ") + (c.withRegion ? "yes" : "no") + ", prewarm " +
                     (c.prewarm ? "yes" : "no"));
        makeSupervisor(c.withRegion ? region.get() : nullptr);
        if (c.prewarm)
            supervisor->prewarm();
        else
            supervisor->sendOpen(M::ShowAbout{});
        const pid_t pid = supervisor->childPID();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitForEvent(pid, "fds"));

        std::vector<std::string> args{helperPath().string(), "--ipc-fd", "3"};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        std::string expectedArgv = "[";
        // Builds the JSON text the child reports, such as ["<path>","--ipc-fd","3"], with a comma
        // before each element but the first. Nothing is escaped, so the arguments must hold no
        // quotes or backslashes.
        for (size_t i = 0; i < args.size(); ++i)
            expectedArgv += (i ? ",\"" : "\"") + args[i] + "\"";
        EXPECT_EQ(firstEvent(pid, "argv"), expectedArgv + "]");
        EXPECT_EQ(firstEvent(pid, "fds"), c.fds);
        // The region's size is expected as decimal text. Without a region the child must report no
        // telemetry event at all, which firstEvent gives as nullopt.
        EXPECT_EQ(firstEvent(pid, "telemetry"),
                  c.withRegion ? std::optional<std::string>(std::to_string(SharedTelemetryRegion::regionSize))
                               : std::nullopt);
        supervisor->terminate();
        supervisor.reset();
    }
    for (int fd : stray)
        ::close(fd);
}

TEST_F(Spawn, AnExecutableThatFailsThePathTestsIsNeverStarted) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& helper)> spoil;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& helper) { fs::remove(helper); }},
        {"world-writable", [](const fs::path& helper) { fs::permissions(helper, fs::perms(0777)); }},
        {"not executable", [](const fs::path& helper) { fs::permissions(helper, fs::perms(0644)); }},
        {"reached through a linked folder",
         [this](const fs::path& helper) {
             // Climbs from the executable over MacOS, Contents and the helper's .app to the folder
             // that holds the app. After the move the old path still resolves through the link to
             // an intact helper, so the refusal can come just from noticing the link.
             const fs::path helpers = helper.parent_path().parent_path().parent_path().parent_path();
             fs::rename(helpers, root / "RealHelpers");
             fs::create_directory_symlink(root / "RealHelpers", helpers);
         }},
        {"itself a link to a signed executable",
         [](const fs::path& helper) {
             // The same idea for the last path component: the target is the unchanged executable
             // in the same folder, and the link alone is the reason to refuse.
             fs::rename(helper, helper.parent_path() / "Real");
             fs::create_symlink(helper.parent_path() / "Real", helper);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(bundle, ec);
        // Removing the bundle deletes a link inside it but not the link's target, so the moved
        // folder has to be removed separately. The error_code overloads keep a missing folder from
        // throwing.
        fs::remove_all(root / "RealHelpers", ec);
        installHelper();
        c.spoil(helperPath());
        logLines.clear();
        makeSupervisor();
        supervisor->sendOpen(M::ShowEQ{});
        supervisor->prewarm();
        EXPECT_EQ(supervisor->childPID(), 0);
        // Two lines, one for sendOpen and one for prewarm: a refused launch is tried and logged
        // again on the next request.
        EXPECT_EQ(std::count(logLines.begin(), logLines.end(), kPathRefused), 2);
        EXPECT_EQ(beforeSnapshotCount, 0);
        EXPECT_FALSE(fs::exists(reportFile)) << "a child was started";
        supervisor.reset();
    }
}

TEST_F(Spawn, ASignatureThatDoesNotHoldRefusesTheLaunch) {
    struct Case {
        const char* what;
        std::function<void(FakeUIHarness&)> prepare; // installs the helper and makes the supervisor
        std::vector<std::string> lines;              // empty: the child starts
    };
    // The first two cases differ just in when the supervisor is made, and so in whether the second
    // line says "startup". The two identifier cases differ in the bundle's name:
    // "com.example.other" is refused under Tavrix.app and accepted under a plain folder.
    const Case cases[] = {
        {"altered before the core started",
         [](FakeUIHarness& h) {
             h.installHelper();
             h.alterHelper();
             h.makeSupervisor();
         },
         {"Security: TavrixUI static code signature invalid (status=5)",
          "Error: TavrixUI helper failed startup code-signature verification"}},
        {"altered, and installed after the core started",
         [](FakeUIHarness& h) {
             h.makeSupervisor();
             h.installHelper();
             h.alterHelper();
         },
         {"Security: TavrixUI static code signature invalid (status=5)",
          "Error: TavrixUI helper failed code-signature verification"}},
        {"unsigned",
         [](FakeUIHarness& h) {
             h.installHelper();
             fs::remove(h.bundle / "Contents/Helpers/TavrixUI.app/Contents/_CodeSignature/manifest.json");
             h.makeSupervisor();
         },
         {"Security: TavrixUI static code signature invalid (status=3)",
          "Error: TavrixUI helper failed startup code-signature verification"}},
        {"another team than the core's",
         [](FakeUIHarness& h) {
             h.ownTeam = "TEAMA12345";
             h.installHelper("TEAMB12345");
             h.makeSupervisor();
         },
         {"Security: TavrixUI TeamID mismatch; refusing launch",
          "Error: TavrixUI helper failed startup code-signature verification"}},
        {"another identifier, core in an application bundle",
         [](FakeUIHarness& h) {
             h.installHelper(std::nullopt, "com.example.other");
             h.makeSupervisor();
         },
         {"Security: TavrixUI signing identifier mismatch; refusing launch",
          "Error: TavrixUI helper failed startup code-signature verification"}},
        {"another identifier, core run from a bare folder",
         [](FakeUIHarness& h) {
             h.bundle = h.root / "Tavrix";
             h.installHelper(std::nullopt, "com.example.other");
             h.makeSupervisor();
         },
         {}},
        {"the core's team, core signed by a team",
         [](FakeUIHarness& h) {
             h.ownTeam = "TEAMA12345";
             h.installHelper("TEAMA12345");
             h.makeSupervisor();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The current bundle is deleted before the name is set back, since a case may have pointed
        // it at another folder. The team is cleared too, or the next case would inherit it.
        fs::remove_all(bundle, ec);
        bundle = root / "Tavrix.app";
        ownTeam.reset();
        logLines.clear();
        c.prepare(*this);
        supervisor->prewarm();
        EXPECT_EQ(logLines, c.lines);
        // A refusal and a running child exclude each other: the child must exist exactly when no
        // lines are expected.
        EXPECT_EQ(supervisor->childPID() > 0, c.lines.empty());
        supervisor->terminate();
        supervisor.reset();
    }
}

TEST_F(Spawn, TwoSpawnsOfOnePathVerifyOnce) {
    installHelper();
    script({"report", "exit 0"});
    makeSupervisor();
    supervisor->prewarm();
    const pid_t first = supervisor->childPID();
    ASSERT_GT(first, 0);
    // The supervisor must have let go of the first child, so that the next prewarm is a real
    // second spawn.
    ASSERT_TRUE(pumpUntil([&] { return supervisor->childPID() == 0; }));

    // A second verification would refuse the altered file; the kept verdict lets it start.
    alterHelper();
    supervisor->prewarm();
    const pid_t second = supervisor->childPID();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(waitForEvent(second, "argv"));
    EXPECT_EQ(logLines, std::vector<std::string>{});
}

} // namespace
} // namespace tavrix::testing
