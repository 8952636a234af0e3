/*
 * Checks how CoreAudio process objects are found and used: turning a process id into an object,
 * caching the object of the own process, and listing which other applications are playing. The
 * simulated machine has its own process id, distinct from the test's real one, so the code under
 * test must ask the platform layer for it. Object ids hold only until the audio service restarts,
 * which is why the cache verifies a hit before returning it.
 */
#include "SimulatedMachine.hpp"
#include "Tavrix/Devices/RunningOutputProcesses.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// One player that is running and one that is silent, so a listing can be wrong in both directions.
// The own process is not described here; the machine adds it.
MachineSpec machineWithPlayers() {
    MachineSpec spec;
    spec.devices = {outputDevice("speakers", "Built-in Output", transport::builtIn)};
    spec.defaultOutputUID = "speakers";
    ProcessSpec music;
    music.pid = 501;
    music.bundleID = "com.example.music";
    music.playing = true;
    ProcessSpec browser;
    browser.pid = 502;
    browser.bundleID = "com.example.browser";
    spec.processes = {music, browser};
    return spec;
}

} // namespace

TEST(SelfProcessObject, FoundByTranslationOrElseByScanningTheProcessList) {
    SimulatedMachine m(machineWithPlayers());
    const AudioObjectID own = m.hw->processObjectID(m.hw->ownPID());
    ASSERT_NE(own, 0u);
    EXPECT_EQ(translatePIDToProcessObject(m.hw->ownPID()), std::optional<AudioObjectID>(own));
    EXPECT_EQ(translatePIDToProcessObject(502), std::optional<AudioObjectID>(m.hw->processObjectID(502)));

    // The direct translation now fails on each call, so the own object can only be found by
    // scanning. An id that no process has, such as 999, still gives nothing.
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::translatePIDToProcess, "", -1});
    EXPECT_EQ(translatePIDToProcessObject(m.hw->ownPID()), std::optional<AudioObjectID>(own));
    EXPECT_EQ(translatePIDToProcessObject(999), std::nullopt);
}

TEST(SelfProcessObject, ADescribedProcessWithOurRealPidIsStillAnotherApplication) {
    // In a fresh pid namespace the test's own pid is as small as the ones fixtures use.
    auto spec = machineWithPlayers();
    spec.processes[0].pid = std::int32_t(::getpid());
    SimulatedMachine m(spec);
    ASSERT_NE(m.hw->ownPID(), std::int32_t(::getpid()));
    const auto playing = runningOutputProcessObjectIDs({});
    // Code that compared against the real getpid() would take this player for itself and leave the
    // set empty.
    EXPECT_EQ(playing.running, std::set<AudioObjectID>{m.hw->processObjectID(std::int32_t(::getpid()))});
    EXPECT_NE(translatePIDToProcessObject(m.hw->ownPID()), translatePIDToProcessObject(std::int32_t(::getpid())));
}

TEST(SelfProcessObject, TheOwnObjectIsReReadAfterAnAudioServiceRestart) {
    SimulatedMachine m(machineWithPlayers());
    SelfProcessObjectIDCache& cache = SelfProcessObjectIDCache::shared();
    // The shared cache outlives a single test, so it is emptied here and again at the end;
    // otherwise an object of another simulated machine could remain in it.
    cache.invalidate();
    const AudioObjectID before = m.hw->processObjectID(m.hw->ownPID());
    EXPECT_EQ(cache.currentProcessObjectID(), std::optional<AudioObjectID>(before));

    // The service renumbers its objects and at first does not list this process at all.
    RestartOptions restart;
    restart.withholdOwnProcessReads = 2;
    m.hw->restartAudioService(restart);
    const AudioObjectID after = m.hw->processObjectID(m.hw->ownPID());
    ASSERT_NE(after, before);
    // No invalidate() comes before this call: the cache has to notice by itself that the old
    // object is gone. The withheld reads make this lookup fail, and since the failure is not kept,
    // the next call finds the new object.
    EXPECT_EQ(cache.currentProcessObjectID(), std::nullopt);
    EXPECT_EQ(cache.currentProcessObjectID(), std::optional<AudioObjectID>(after));
    cache.invalidate();
}

TEST(SelfProcessObject, AHitIsVerifiedAStaleObjectIsDroppedAndAFailedLookupIsNotCached) {
    std::int32_t pid = 10;
    int lookups = 0;
    std::optional<AudioObjectID> lookupAnswer = 70;
    bool stillOurs = true;
    // The three functions supply the current process id, look up its object, and confirm that a
    // cached object still belongs to it.
    SelfProcessObjectIDCache cache([&] { return pid; },
                                   [&](std::int32_t) {
                                       ++lookups;
                                       return lookupAnswer;
                                   },
                                   [&](AudioObjectID, std::int32_t) { return stillOurs; });

    EXPECT_EQ(cache.currentProcessObjectID(), std::optional<AudioObjectID>(70));
    EXPECT_EQ(cache.currentProcessObjectID(), std::optional<AudioObjectID>(70));
    EXPECT_EQ(lookups, 1);

    cache.invalidate();
    EXPECT_EQ(cache.currentProcessObjectID(), std::optional<AudioObjectID>(70));
    EXPECT_EQ(lookups, 2);

    // The object now names another process and no lookup finds ours.
    stillOurs = false;
    lookupAnswer = std::nullopt;
    // The failed check drops object 70 and triggers the third lookup, which finds nothing. The
    // next call makes the fourth and gets 71; a remembered failure would have hidden it.
    EXPECT_EQ(cache.currentProcessObjectID(), std::nullopt);
    stillOurs = true;
    lookupAnswer = 71;
    EXPECT_EQ(cache.currentProcessObjectID(), std::optional<AudioObjectID>(71));
    EXPECT_EQ(lookups, 4);

    // Another process id misses the cache.
    pid = 11;
    // Object id 0 means no object, so even a lookup that answers is treated as a miss.
    lookupAnswer = 0;
    EXPECT_EQ(cache.currentProcessObjectID(), std::nullopt);
    EXPECT_EQ(lookups, 5);
}

TEST(RunningOutputProcesses, ForeignPlayersAreListedUnlessExcludedAndOwnOutputNeverCounts) {
    SimulatedMachine m(machineWithPlayers());
    const AudioObjectID music = m.hw->processObjectID(501);
    // The own process plays throughout this test and must never show up in the results.
    m.hw->setPlaying(m.hw->ownPID(), true);

    EXPECT_EQ(runningOutputProcessObjectIDs({}), (RunningOutputProcesses{{music}, true}));
    // The exclusion only takes the player off the list. The flag stays true, because another
    // application is still producing sound.
    EXPECT_EQ(runningOutputProcessObjectIDs({music}), (RunningOutputProcesses{{}, true}));
    m.hw->setPlaying(502, true);
    EXPECT_EQ(runningOutputProcessObjectIDs({music}), (RunningOutputProcesses{{m.hw->processObjectID(502)}, true}));
    m.hw->setPlaying(501, false);
    m.hw->setPlaying(502, false);
    EXPECT_EQ(runningOutputProcessObjectIDs({}), (RunningOutputProcesses{{}, false}));

    m.hw->setPlaying(501, true);
    // When process ids cannot be read, a player cannot be told apart from the own process, so it
    // is neither listed nor flagged.
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::processPID, "", -1});
    EXPECT_EQ(runningOutputProcessObjectIDs({}), (RunningOutputProcesses{{}, false}));
}
