/*
 * Checks that a JSON description becomes a machine that answers as written, that a faulty one is
 * refused with the path of the bad key, and that the machine's processes and power changes reach
 * the workspace. Parsing yields a spec or an error text; the spec goes into the fixture, and the
 * checks then query the live hardware object rather than the parsed data wherever they can. The
 * last test ties the shipped description files to a table of expectations, in both directions.
 */
#include "HardwareFixture.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::coreaudio::test;

namespace {
// Holds the awkward cases on purpose of the checks below: non-interleaved integer output, a
// preferred pair that is not the first, an absent workgroup, a device with mostly default fields,
// and an aggregate that contains itself.
const char* const studio = R"({
  "ownPID": 4242,
  "permission": "silentlyDenied",
  "defaultOutput": "Octo",
  "devices": [
    {"uid": "Octo", "name": "Octo Interface", "transport": "thun", "sampleRate": 96000,
     "availableRates": [48000, 96000], "bufferFrames": 256, "bufferRange": [32, 2048],
     "output": [{"channels": 8, "format": "i16", "nonInterleaved": true, "settable": false}],
     "preferredStereo": [3, 4], "workgroup": false},
    {"uid": "Pair", "name": "Pair", "output": [{"channels": 2}]},
    {"uid": "Loop", "name": "Loop", "aggregate": {"subdevices": ["Loop", "Octo", "Pair"], "master": "Pair"}}
  ],
  "processes": [
    {"pid": 77, "parentPID": 70, "path": "/Applications/Synth.app/Contents/MacOS/Synth", "bundleID": "com.example.synth",
     "policy": "accessory", "playing": true, "signal": {"kind": "noise", "amplitude": 0.2, "seed": 9}}
  ]
})";
} // namespace

TEST(MachineDescription, ADescribedMachineAnswersAsDescribed) {
    std::string error;
    auto spec = parseMachineDescription(studio, error);
    ASSERT_TRUE(spec) << error;
    HardwareFixture f(*spec);
    const AudioObjectID octo = f.hw->deviceID("Octo");
    const AudioObjectID loop = f.hw->deviceID("Loop");
    EXPECT_EQ(f.u32(systemObject, selector::defaultOutputDevice), octo);
    // The four-character text in the description is matched to its code, while the aggregate gets
    // its transport type without stating one.
    EXPECT_EQ(f.u32(octo, selector::transportType), transport::thunderbolt);
    EXPECT_EQ(f.u32(loop, selector::transportType), transport::aggregate);
    PropertyValue v;
    ASSERT_EQ(f.hw->getPropertyData(octo, {selector::streamConfiguration, scope::output}, v), status::ok);
    // Parentheses matter here: they give eight buffers of one channel each, the non-interleaved
    // layout, where braces would give the two numbers 8 and 1.
    EXPECT_EQ(std::get<StreamConfiguration>(v).bufferChannels, std::vector<std::uint32_t>(8, 1));
    ASSERT_EQ(f.hw->getPropertyData(octo, {selector::nominalSampleRate}, v), status::ok);
    EXPECT_EQ(std::get<double>(v), 96000.0);
    // A false workgroup removes the property altogether, so code has to ask whether it exists
    // before reading it.
    EXPECT_FALSE(f.hw->hasProperty(octo, {selector::ioThreadWorkgroup}));
    ASSERT_EQ(f.hw->getPropertyData(octo, {selector::streamFormat, scope::output}, v), status::ok);
    SampleEncoding e;
    ASSERT_TRUE(encodingOf(std::get<StreamDescription>(v), e));
    EXPECT_EQ(e, SampleEncoding::int16);
    // The refusal comes from the stream's settable flag, and is a different status from the one
    // for a format that does not fit.
    EXPECT_EQ(f.hw->setPropertyData(octo, {selector::streamFormat, scope::output},
                                    makeStreamDescription(SampleEncoding::float32, 96000, 8, true)),
              status::notSettable);
    // The aggregate lists itself among its sub-devices; its leaves are the two real devices, once each.
    ASSERT_EQ(f.hw->getPropertyData(loop, {selector::activeSubDevices}, v), status::ok);
    // The list keeps the order of the description and includes the aggregate itself, so code that
    // walks sub-devices needs a guard against endless recursion.
    EXPECT_EQ(std::get<ObjectList>(v), (ObjectList{loop, octo, f.hw->deviceID("Pair")}));
    ASSERT_EQ(f.hw->getPropertyData(loop, {selector::streamConfiguration, scope::output}, v), status::ok);
    // Eight single-channel buffers from Octo and one two-channel buffer from Pair make 9; the
    // self-reference adds none.
    EXPECT_EQ(std::get<StreamConfiguration>(v).bufferChannels.size(), 9u);
    EXPECT_EQ(f.hw->ownPID(), 4242);
    const auto synth = f.hw->processInfo(77);
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->parentPID, 70);
    // The description gives no responsible process, so the process answers for itself: 77, not its
    // parent 70.
    EXPECT_EQ(synth->responsiblePID, 77);
    AudioObjectID tap = noObject;
    // Permission is silently denied on this machine, and creating a tap still reports ok, so the
    // status alone does not show that recording is allowed.
    EXPECT_EQ(f.hw->createProcessTap(TapDescription::stereoGlobalExcluding({}), tap), status::ok);

    // The synth's noise reaches the 8 channels at the preferred pair only.
    f.hw->step(1);
    const DeviceCapture c = f.hw->capture("Octo");
    ASSERT_EQ(c.channels, 8u);
    ASSERT_EQ(c.frames(), 256u);
    // The description counts channels from 1 and the capture from 0, so the preferred pair 3 and 4
    // is found at indexes 2 and 3. Absolute values are summed so that positive and negative
    // samples cannot cancel out and hide stray sound.
    float elsewhere = 0, pair = 0;
    for (std::uint64_t i = 0; i < c.frames(); ++i)
        for (std::uint32_t ch = 0; ch < 8; ++ch) (ch == 2 || ch == 3 ? pair : elsewhere) += std::fabs(c.at(i, ch));
    EXPECT_GT(pair, 1.0f);
    EXPECT_EQ(elsewhere, 0.0f);
}

TEST(MachineDescription, AFaultyDescriptionIsRefusedNamingTheKey) {
    struct Row {
        const char* json;
        const char* error;
    };
    // Indexes in the paths count from 0, and a repeated uid is blamed on the later device, hence
    // devices[1]. The last row is cut off in the middle, to cover text that does not parse at all.
    const Row rows[] = {
        {R"({"devices": [{"uid": "A", "colour": "red"}]})", "machine.devices[0].colour is not a known key"},
        {R"({"devices": [{"uid": "A", "output": [{"format": "f16"}]}]})", "machine.devices[0].output[0].format must be"},
        {R"({"devices": [{"uid": "A"}, {"uid": "A"}]})", "machine.devices[1].uid repeats"},
        {R"({"devices": [{"name": "A"}]})", "machine.devices[0].uid is missing"},
        {R"({"defaultOutput": "Nowhere"})", "machine.defaultOutput names no device"},
        {R"({"processes": [{"pid": 1, "signal": {"kind": "chirp"}}]})", "machine.processes[0].signal.kind must be"},
        {R"({"devices": [{"uid": "A", "bufferFrames": -1}]})", "machine.devices[0].bufferFrames is out of range"},
        {R"({"devices": )", "machine is not JSON"},
    };
    for (const auto& r : rows) {
        std::string error;
        EXPECT_FALSE(parseMachineDescription(r.json, error)) << r.json;
        // Matches a part of the message, so wording after the key and the complaint can change
        // without breaking the row.
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
}

TEST(MachineDescription, TheWorkspaceSeesTheMachinesProcessesAndPowerChanges) {
    HardwareFixture f(defaultMachine());
    workspace::SimulatedWorkspace ws;
    process::SimulatedProcessInformation table;
    // The bridge is given the workspace and the process table by reference and pointer, so it is
    // declared after them and destroyed before them.
    MachineWorkspaceBridge bridge(*f.hw, ws, &table);
    std::vector<workspace::WorkspaceEvent> events;
    for (auto e : {workspace::WorkspaceEvent::willSleep, workspace::WorkspaceEvent::didWake,
                   workspace::WorkspaceEvent::screensDidSleep, workspace::WorkspaceEvent::screensDidWake,
                   workspace::WorkspaceEvent::didTerminateApplication})
        ws.addObserver(e, dispatch::Queue::main(), [&](const workspace::WorkspaceNotification& n) { events.push_back(n.event); });

    const auto helper = ws.runningApplication(503);
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->bundlePath, "/Applications/Browser.app/Contents/Frameworks/Browser Helper.app");
    EXPECT_EQ(helper->activationPolicy, workspace::ActivationPolicy::prohibited);
    // The helper is tied to process 502 both as its parent and as the process responsible for it,
    // and the table has to carry both facts.
    EXPECT_EQ(table.responsiblePID(503), 502);
    EXPECT_EQ(table.parentPID(503), 502);

    f.hw->sleep();
    f.hw->wake(true); // dark: the display stays asleep
    f.hw->displayWake();
    f.hw->terminateProcess(501);
    f.dispatch.runUntilIdle();
    using E = workspace::WorkspaceEvent;
    // The dark wake gives didWake alone; screensDidWake follows from the separate display wake.
    // The order is checked as well as the set of events.
    EXPECT_EQ(events, (std::vector{E::screensDidSleep, E::willSleep, E::didWake, E::screensDidWake, E::didTerminateApplication}));
    // Termination has to empty both views: the workspace's list of applications and the process
    // table.
    EXPECT_FALSE(ws.runningApplication(501));
    EXPECT_FALSE(table.executablePath(501));
}

TEST(MachineDescription, EveryShippedMachineFileLoadsAsTheMachineItsNameSays) {
    using Check = std::function<void(const MachineSpec&, HardwareFixture&)>;
    // Returns the status and drops the tap id, since the checks ask only whether creation is
    // permitted.
    const auto tapStatus = [](HardwareFixture& f) {
        AudioObjectID tap = noObject;
        return f.hw->createProcessTap(TapDescription::stereoGlobalExcluding({}), tap);
    };
    // Keyed by exact file name, so renaming a file means renaming its entry here.
    const std::map<std::string, Check> checks = {
        {"headphones.json",
         [](const MachineSpec&, HardwareFixture& f) {
             const AudioObjectID out = f.u32(systemObject, selector::defaultOutputDevice);
             EXPECT_EQ(f.u32(out, selector::dataSource, scope::output), dataSource::headphones);
         }},
        {"capture-denied.json",
         [&](const MachineSpec&, HardwareFixture& f) { EXPECT_EQ(tapStatus(f), status::permissionDenied); }},
        {"capture-silently-denied.json",
         [&](const MachineSpec& m, HardwareFixture& f) {
             // The spec itself is inspected because the tap status is the same ok that a machine
             // with permission would give.
             EXPECT_EQ(m.permission, RecordingPermission::silentlyDenied);
             EXPECT_EQ(tapStatus(f), status::ok) << "the tap is made and hears zeros";
         }},
        {"many-applications.json",
         [](const MachineSpec&, HardwareFixture& f) {
             const auto processes = f.hw->processes();
             EXPECT_GE(std::count_if(processes.begin(), processes.end(),
                                     [](const ProcessInfo& p) { return p.playing; }),
                       10);
         }},
    };
    std::set<std::string> seen;
    const auto folder = std::filesystem::path(testpaths::sourceDir) / "scripts/machines";
    // Visits every entry in the folder whatever its extension, so any other file put there also
    // needs to parse and to have a check.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        const auto spec = parseMachineDescription(text.str(), error);
        // An ASSERT leaves the test at once, so the first file that fails to load also hides the
        // results of those not yet visited.
        ASSERT_TRUE(spec) << error;
        HardwareFixture f(*spec);
        const auto check = checks.find(name);
        ASSERT_NE(check, checks.end()) << "a shipped machine without a check";
        check->second(*spec, f);
        seen.insert(name);
    }
    // Names enter seen only after being found in checks, so equal sizes mean equal sets; a smaller
    // count means that an expected file is absent.
    EXPECT_EQ(seen.size(), checks.size()) << "every checked machine is shipped";
}
