// The order in which a start of the main pipeline or of a route touches the machine, its new
// processor, the processor it replaces and the shared telemetry, written down call by call.

#include "PipelineMachine.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Engine/MainPipelineStart.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "Tavrix/Engine/RoutePipelineStart.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrix::test {
namespace {

/// The machine with its pipeline-object calls, its exclusive-owner and own-process reads, and
/// the visible steps of the watched processors and of the telemetry written down as they happen.
/// Objects are named by their name and the how-many-th of that name they are.
class EffectRecorder final : public AudioHardware {
public:
    // The recorder looks up the process object of its own pid, to tell a check on itself from a
    // pid read on another process. Without a match the object stays noObject.
    EffectRecorder(std::shared_ptr<SimulatedHardware> inner, std::shared_ptr<SharedTelemetryRegion> telemetry)
        : inner_(std::move(inner)), telemetry_(std::move(telemetry)) {
        for (const ProcessInfo& p : inner_->processes())
            if (p.pid == inner_->ownPID()) ownObject_ = p.objectID;
    }

    // The first snapshot is taken here, so only later steps are written down. A processor must be
    // watched before the start that configures it.
    void watch(const std::string& name, const std::shared_ptr<DSPProcessor>& dsp) {
        watched_.push_back({name, dsp, seen(*dsp)});
    }
    // Devices keep their UID without a number, unlike the taps and aggregates made during a test.
    // An object that was never named prints as a question mark.
    void nameDevice(const std::string& uid) { names_[inner_->deviceID(uid)] = uid; }
    /// Called right after each effect is written down (a start superseded at that point).
    std::function<void(const std::string&)> afterEffect;

    /// What happened since the last call, the steps seen since the last machine call last.
    std::vector<std::string> take() {
        // Steps after the last machine call, such as telemetry cleared at the very end, would be
        // missed without this look. The exchange leaves the list empty for the next phase.
        noteSteps();
        return std::exchange(effects_, {});
    }

    bool hasProperty(AudioObjectID o, const PropertyAddress& a) override {
        // The question is recorded where the property's presence is checked; reading the owner
        // afterwards passes through unrecorded.
        if (a.selector == selector::hogMode) recordOnce("ask owner of " + nameOf(o));
        return inner_->hasProperty(o, a);
    }
    OSStatus isPropertySettable(AudioObjectID o, const PropertyAddress& a, bool& s) override {
        return inner_->isPropertySettable(o, a, s);
    }
    OSStatus getPropertyDataSize(AudioObjectID o, const PropertyAddress& a, std::uint32_t& size,
                                 const PropertyValue* q) override {
        return inner_->getPropertyDataSize(o, a, size, q);
    }
    OSStatus getPropertyData(AudioObjectID o, const PropertyAddress& a, PropertyValue& v,
                             const PropertyValue* q) override {
        // Two reads count as asking for the own process: translating a pid into an object, and
        // reading the pid of the own object. Pid reads on other objects pass unrecorded.
        if (a.selector == selector::translatePIDToProcess ||
            (a.selector == selector::processPID && o == ownObject_))
            recordOnce("ask own process");
        return inner_->getPropertyData(o, a, v, q);
    }
    OSStatus setPropertyData(AudioObjectID o, const PropertyAddress& a, const PropertyValue& v) override {
        return inner_->setPropertyData(o, a, v);
    }
    OSStatus addPropertyListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                                 const ListenerBlock& b) override {
        return inner_->addPropertyListener(o, a, q, b);
    }
    OSStatus removePropertyListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                                    const ListenerBlock& b) override {
        return inner_->removePropertyListener(o, a, q, b);
    }
    OSStatus createProcessTap(const TapDescription& d, AudioObjectID& tap) override {
        // Creations run first and are recorded afterwards, since the new id and the outcome are
        // known only then. A refusal is written with the bare name and uses up no number, which is
        // why an aggregate refused once still becomes Tavrix Aggregate#2 at the second try.
        const OSStatus s = inner_->createProcessTap(d, tap);
        record("create tap " + (s == status::ok ? newName(tap, d.name) : d.name + " refused"));
        return s;
    }
    OSStatus destroyProcessTap(AudioObjectID tap) override {
        // Destructions and stops are recorded before the inner call, so what the processors did up
        // to then is noted ahead of them. The name stays in the map afterwards and is overwritten
        // only if a new object gets the same id.
        record("destroy tap " + nameOf(tap));
        return inner_->destroyProcessTap(tap);
    }
    OSStatus createAggregateDevice(const Dictionary& d, AudioObjectID& device) override {
        const OSStatus s = inner_->createAggregateDevice(d, device);
        const std::string name = d.value("name", std::string());
        record("create aggregate " + (s == status::ok ? newName(device, name) : name + " refused"));
        return s;
    }
    OSStatus destroyAggregateDevice(AudioObjectID device) override {
        record("destroy aggregate " + nameOf(device));
        return inner_->destroyAggregateDevice(device);
    }
    OSStatus createIOProcID(AudioObjectID device, IOProc proc, void* data, IOProcID& id) override {
        const OSStatus s = inner_->createIOProcID(device, proc, data, id);
        record("create procedure on " + nameOf(device) + (s == status::ok ? "" : " refused"));
        return s;
    }
    OSStatus destroyIOProcID(AudioObjectID device, IOProcID id) override {
        record("destroy procedure on " + nameOf(device));
        return inner_->destroyIOProcID(device, id);
    }
    OSStatus startDevice(AudioObjectID device, IOProcID id) override {
        // A start is recorded after the machine has answered, but record looks at the processors
        // before it adds the line. Configuring, priming and the telemetry write therefore appear
        // ahead of the start.
        const OSStatus s = inner_->startDevice(device, id);
        record("start " + nameOf(device) + (s == status::ok ? "" : " refused"));
        return s;
    }
    OSStatus stopDevice(AudioObjectID device, IOProcID id) override {
        record("stop " + nameOf(device));
        return inner_->stopDevice(device, id);
    }
    std::int32_t ownPID() const override { return inner_->ownPID(); }

private:
    // What the recorder can see of a processor: whether it has output targets, its reset epoch and
    // whether a fade-out is requested. A step is a difference between two such snapshots.
    struct Seen {
        bool configured = false;
        std::uint64_t resetEpoch = 0;
        bool fading = false;
    };
    // Holding a share of the processor keeps it readable after the pipeline that used it has gone.
    struct Watched {
        std::string name;
        std::shared_ptr<DSPProcessor> dsp;
        Seen last;
    };

    static Seen seen(const DSPProcessor& dsp) {
        return {dsp.mixerShadow().outputTargetCount > 0, dsp.dspShadow().resetEpoch,
                dsp.sharedWords().atomicRebuildFadeOutRequested.load() != 0};
    }

    // Steps are found by comparing snapshots, and only when a call is recorded or take runs. Steps
    // that fall between two such moments come out in a fixed order: by processor as watched, each
    // one configured, primed, fades out, and then the telemetry. The lists thus prove the order
    // against the machine calls, not the order among such neighbours.
    void noteSteps() {
        for (Watched& w : watched_) {
            const Seen now = seen(*w.dsp);
            if (now.configured && !w.last.configured) effects_.push_back(w.name + " configured");
            // A change of the epoch in either direction counts, and two resets between looks
            // appear as a single line.
            if (now.resetEpoch != w.last.resetEpoch) effects_.push_back(w.name + " primed");
            if (now.fading && !w.last.fading) effects_.push_back(w.name + " fades out");
            w.last = now;
        }
        // A fall is written as well as a rise: a failed start that clears its generation shows as
        // telemetry generation 0.
        if (const std::uint64_t g = telemetry_->slotTopologyGeneration(); g != generation_) {
            effects_.push_back("telemetry generation " + std::to_string(g));
            generation_ = g;
        }
    }
    void record(std::string effect) {
        noteSteps();
        effects_.push_back(std::move(effect));
        // The callback gets a reference into effects_, so it must not cause another recorded call:
        // a growing vector would leave that reference dangling.
        if (afterEffect) afterEffect(effects_.back());
    }
    /// Once for a run of the same question (a lookup after a failed check, a second scope).
    void recordOnce(const std::string& effect) {
        // Only the latest line is compared, so the same question after another effect is written
        // again. A skipped repeat also skips the look at the processors and the callback.
        if (effects_.empty() || effects_.back() != effect) record(effect);
    }
    std::string newName(AudioObjectID id, const std::string& name) {
        // Numbers run from 1 for each name and are not given back on destruction. The second route
        // tap of the player is #2 although #1 was destroyed before it was made.
        return names_[id] = name + "#" + std::to_string(++made_[name]);
    }
    std::string nameOf(AudioObjectID id) const {
        const auto it = names_.find(id);
        return it == names_.end() ? "?" : it->second;
    }

    std::shared_ptr<SimulatedHardware> inner_;
    std::shared_ptr<SharedTelemetryRegion> telemetry_;
    AudioObjectID ownObject_ = noObject;
    std::map<AudioObjectID, std::string> names_;
    std::map<std::string, int> made_;
    std::vector<Watched> watched_;
    std::vector<std::string> effects_;
    // Starting at 0 means that telemetry which has not been given a generation yet writes no line.
    std::uint64_t generation_ = 0;
};

DeviceSpec stereoOut(std::string uid) {
    DeviceSpec d = outputDevice(uid, uid, transport::usb);
    d.sampleRate = 48000;
    return d;
}

/// Speakers and headphones, the players of PipelineMachine, and the recorder installed over them.
struct StartWorld : PipelineMachine {
    // Stage is an aggregate of Monitors and Headphones, so a start on it can show whether the
    // sub-devices are asked about as well.
    StartWorld()
        : PipelineMachine({stereoOut("Speakers"), stereoOut("Headphones"), stereoOut("Monitors"),
                           aggregateDevice("Stage", {"Monitors", "Headphones"}, "Monitors")}) {
        // The recorder exists by now, since members are initialised before the constructor's body
        // runs.
        for (const char* uid : {"Speakers", "Headphones", "Monitors", "Stage"})
            recorder->nameDevice(uid);
    }
    // The body runs before the members are destroyed, so the handles are released while the
    // recorder is still installed and the state box handed out by pointer still exists.
    ~StartWorld() {
        destroyPipelineHandles(lifecycle.mainHandles);
        for (auto& [uid, handles] : lifecycle.routeHandles)
            destroyPipelineHandles(handles);
    }

    std::shared_ptr<DSPProcessor> processor(const std::string& name) {
        auto dsp = makePipelineProcessor(nullptr);
        // Watched while still unconfigured, so that its first configuration is seen as a step.
        recorder->watch(name, dsp);
        return dsp;
    }

    MainStartRequest mainRequest(const std::string& processorName, std::vector<MainSplitApp> apps,
                                 const std::string& output = "Speakers") {
        MainStartRequest r;
        // Taking a token supersedes the main start that held the one before. Requests must
        // therefore be made in the order they are run, with no newer one in between.
        r.opToken = lifecycle.nextMainToken();
        // Counts the main requests of this world, so the first start writes telemetry generation 1
        // and the replacing one 2.
        r.slotTopologyGeneration = ++generation;
        r.outID = id(output);
        r.outUID = output;
        r.outName = output;
        r.splitApps = std::move(apps);
        r.dsp = processor(processorName);
        r.sharedTelemetry = telemetry;
        r.stateBox = &mainBox;
        r.selfProcessObjectIDCache = &selfCache;
        return r;
    }
    RouteStartRequest routeRequest(const std::string& processorName, std::vector<RouteStartApp> apps,
                                   const std::string& output = "Headphones") {
        RouteStartRequest r;
        // The token is taken for this output, and taking another for it supersedes this request. A
        // route request carries no telemetry, which is why the route lists contain no generation
        // lines.
        r.opToken = lifecycle.nextRouteToken(output);
        r.targetUID = output;
        r.device.id = id(output);
        r.device.uid = output;
        r.device.name = output;
        r.apps = std::move(apps);
        r.dsp = processor(processorName);
        r.stateBox = routeBox;
        r.selfProcessObjectIDCache = &selfCache;
        return r;
    }
    MainSplitApp player() { return {"com.example.player", {process(playerPID)}}; }
    MainSplitApp chat() { return {"com.example.chat", {process(chatPID)}}; }

    std::shared_ptr<SharedTelemetryRegion> telemetry = SharedTelemetryRegion::createOwner();
    // Declaration order matters here: the recorder needs the machine and the telemetry, and the
    // scoped installation needs the recorder. Destruction runs in reverse, so the installation
    // ends before the recorder is let go.
    std::shared_ptr<EffectRecorder> recorder = std::make_shared<EffectRecorder>(hw, telemetry);
    ScopedAudioHardware recording{recorder};
    // One cache serves both kinds of start. Its last function checks whether an object still has
    // the own pid; this check and a new lookup are both written as the same question, and
    // recordOnce joins them when they follow each other.
    SelfProcessObjectIDCache selfCache{[this] { return hw->ownPID(); }, translatePIDToProcessObject,
                                       [](AudioObjectID oid, std::int32_t pid) {
                                           return audioObjectInt32(oid, selector::processPID,
                                                                   scope::global) == pid;
                                       }};
    LifecycleCoordinator lifecycle;
    LockedMainDSPStateBox mainBox;
    // Shared with the route's request, whereas the main request gets a plain pointer to its box,
    // which must outlive the main pipeline.
    std::shared_ptr<LockedRouteDSPStateBox> routeBox = std::make_shared<LockedRouteDSPStateBox>();
    std::uint64_t generation = 0;
};

using Effects = std::vector<std::string>;

// In a plain replacement the taps, the aggregate and the procedure are made while the old pipeline
// still plays. It then fades out and stops, the new processor is configured and primed, and the
// old aggregate and tap are destroyed only after the new start.
TEST(StartEffectsOrder, TheMainPipelineKeepsTheOldPipelinePlayingUntilTheNewOneStarts) {
    struct Case {
        const char* name;
        std::vector<InjectedFailure> failures;
        Effects effects;
        /// The start is superseded right after this effect.
        std::string supersededAfter = {};
    };
    // Lists are compared whole, so an added, missing or moved call fails the case. The last number
    // of failureOf is how many calls are refused: with 1 the second attempt succeeds, with 2 both
    // are used up. The old pipeline's remaining objects are destroyed between the two attempts.
    const Case cases[] = {
        {"a replacing start",
         {},
         {"ask own process", "ask owner of Speakers", "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2", "create aggregate Tavrix Aggregate#2",
          "create procedure on Tavrix Aggregate#2", "old fades out", "stop Tavrix Aggregate#1",
          "destroy procedure on Tavrix Aggregate#1", "new configured", "new primed", "telemetry generation 2",
          "start Tavrix Aggregate#2", "destroy aggregate Tavrix Aggregate#1", "destroy tap TavrixRestTap#1"}},
        {"an aggregate refused once, made again after the old pipeline goes",
         {failureOf(HardwareCall::createAggregateDevice, std::nullopt, 1)},
         {"ask own process", "ask owner of Speakers", "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2", "create aggregate Tavrix Aggregate refused", "old fades out",
          "stop Tavrix Aggregate#1", "destroy procedure on Tavrix Aggregate#1",
          "destroy aggregate Tavrix Aggregate#1", "destroy tap TavrixRestTap#1",
          "create aggregate Tavrix Aggregate#2", "create procedure on Tavrix Aggregate#2", "new configured",
          "new primed", "telemetry generation 2", "start Tavrix Aggregate#2"}},
        {"a start refused once, tried again after the old pipeline goes",
         {failureOf(HardwareCall::startDevice, std::nullopt, 1)},
         {"ask own process", "ask owner of Speakers", "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2", "create aggregate Tavrix Aggregate#2",
          "create procedure on Tavrix Aggregate#2", "old fades out", "stop Tavrix Aggregate#1",
          "destroy procedure on Tavrix Aggregate#1", "new configured", "new primed", "telemetry generation 2",
          "start Tavrix Aggregate#2 refused", "destroy aggregate Tavrix Aggregate#1",
          "destroy tap TavrixRestTap#1", "start Tavrix Aggregate#2"}},
        {"a start refused twice: the old pipeline goes, then the telemetry, then the new objects",
         {failureOf(HardwareCall::startDevice, std::nullopt, 2)},
         {"ask own process",
          "ask owner of Speakers",
          "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2",
          "create aggregate Tavrix Aggregate#2",
          "create procedure on Tavrix Aggregate#2",
          "old fades out",
          "stop Tavrix Aggregate#1",
          "destroy procedure on Tavrix Aggregate#1",
          "new configured",
          "new primed",
          "telemetry generation 2",
          "start Tavrix Aggregate#2 refused",
          "destroy aggregate Tavrix Aggregate#1",
          "destroy tap TavrixRestTap#1",
          "start Tavrix Aggregate#2 refused",
          "telemetry generation 0",
          "stop Tavrix Aggregate#2",
          "destroy procedure on Tavrix Aggregate#2",
          "destroy aggregate Tavrix Aggregate#2",
          "destroy tap TavrixMix_com.example.player#1",
          "destroy tap TavrixRestTap#2"}},
        {"a procedure refused: the new objects go, then the old pipeline fades out and goes",
         {failureOf(HardwareCall::createIOProcID, std::nullopt, 1)},
         {"ask own process", "ask owner of Speakers", "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2", "create aggregate Tavrix Aggregate#2",
          "create procedure on Tavrix Aggregate#2 refused", "destroy aggregate Tavrix Aggregate#2",
          "destroy tap TavrixMix_com.example.player#1", "destroy tap TavrixRestTap#2", "old fades out",
          "stop Tavrix Aggregate#1", "destroy procedure on Tavrix Aggregate#1",
          "destroy aggregate Tavrix Aggregate#1", "destroy tap TavrixRestTap#1"}},
        {"superseded after its aggregate: the new objects go, then the old pipeline without a fade",
         {},
         {"ask own process", "ask owner of Speakers", "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2", "create aggregate Tavrix Aggregate#2",
          "destroy aggregate Tavrix Aggregate#2", "destroy tap TavrixMix_com.example.player#1",
          "destroy tap TavrixRestTap#2", "stop Tavrix Aggregate#1", "destroy procedure on Tavrix Aggregate#1",
          "destroy aggregate Tavrix Aggregate#1", "destroy tap TavrixRestTap#1"},
         "create aggregate Tavrix Aggregate#2"},
        {"superseded as it starts: the old pipeline is gone, the new objects and the telemetry follow",
         {},
         {"ask own process",
          "ask owner of Speakers",
          "create tap TavrixMix_com.example.player#1",
          "create tap TavrixRestTap#2",
          "create aggregate Tavrix Aggregate#2",
          "create procedure on Tavrix Aggregate#2",
          "old fades out",
          "stop Tavrix Aggregate#1",
          "destroy procedure on Tavrix Aggregate#1",
          "new configured",
          "new primed",
          "telemetry generation 2",
          "start Tavrix Aggregate#2",
          "destroy aggregate Tavrix Aggregate#1",
          "destroy tap TavrixRestTap#1",
          "stop Tavrix Aggregate#2",
          "destroy procedure on Tavrix Aggregate#2",
          "destroy aggregate Tavrix Aggregate#2",
          "destroy tap TavrixMix_com.example.player#1",
          "destroy tap TavrixRestTap#2",
          "telemetry generation 0"},
         "start Tavrix Aggregate#2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld w;
        // Built without split applications, so the old pipeline consists of TavrixRestTap#1 and
        // Tavrix Aggregate#1. Its effects are taken and dropped, leaving only those of the second
        // start to compare.
        const auto first = buildMainPipeline(w.mainRequest("old", {}), w.lifecycle);
        ASSERT_TRUE(std::holds_alternative<MainStartOutcome::Success>(first.value));
        (void)w.recorder->take();
        // Its token stays the newest until the callback takes another at the named effect, which
        // lets a case supersede the start at one exact point.
        const MainStartRequest second = w.mainRequest("new", {w.player()});
        // Injected only now, because the first start would otherwise use up the refusals.
        for (const InjectedFailure& f : c.failures)
            w.hw->injectFailure(f);
        w.recorder->afterEffect = [&](const std::string& e) {
            // An empty supersededAfter never matches, since no effect is an empty line. The
            // comparison is exact, so a start written as refused would not match either.
            if (e == c.supersededAfter) (void)w.lifecycle.nextMainToken();
        };
        (void)buildMainPipeline(second, w.lifecycle);
        EXPECT_EQ(w.recorder->take(), c.effects);
    }
}

TEST(StartEffectsOrder, AColdMainStartAsksForItsOwnProcessFirst) {
    StartWorld w;
    (void)buildMainPipeline(w.mainRequest("new", {w.player()}), w.lifecycle);
    // With nothing to replace there is no fade, stop or destruction, and the numbers begin at 1.
    // Otherwise the order is that of a replacing start.
    EXPECT_EQ(
        w.recorder->take(),
        (Effects{"ask own process", "ask owner of Speakers", "create tap TavrixMix_com.example.player#1",
                 "create tap TavrixRestTap#1", "create aggregate Tavrix Aggregate#1",
                 "create procedure on Tavrix Aggregate#1", "new configured", "new primed",
                 "telemetry generation 1", "start Tavrix Aggregate#1"}));
}

// A route tears down first and builds afterwards, so its target has no route playing in between,
// and the old processor is not asked to fade. Its new processor is configured and primed before
// the procedure exists; the main pipeline makes the procedure first and configures just before the
// start.
TEST(StartEffectsOrder, ARouteDestroysItsTargetsOldObjectsFirstAndPrimesBeforeItMakesItsProcedure) {
    struct Case {
        const char* name;
        std::vector<InjectedFailure> failures;
        Effects effects;
        std::string supersededAfter = {};
    };
    // The player's tap is #2 because the old route already used the name, while chat is new and
    // gets #1. A refused start is not tried again here: the new objects are undone by stop,
    // procedure, aggregate and then taps.
    const Case cases[] = {
        {"a replacing start",
         {},
         {"stop TavrixRoute Aggregate#1", "destroy procedure on TavrixRoute Aggregate#1",
          "destroy aggregate TavrixRoute Aggregate#1", "destroy tap TavrixRoute_com.example.player#1",
          "ask owner of Headphones", "ask own process", "create tap TavrixRoute_com.example.player#2",
          "create tap TavrixRoute_com.example.chat#1", "create aggregate TavrixRoute Aggregate#2",
          "new configured", "new primed", "create procedure on TavrixRoute Aggregate#2",
          "start TavrixRoute Aggregate#2"}},
        {"a start refused: what it made goes, procedure first",
         {failureOf(HardwareCall::startDevice, std::nullopt, 1)},
         {"stop TavrixRoute Aggregate#1", "destroy procedure on TavrixRoute Aggregate#1",
          "destroy aggregate TavrixRoute Aggregate#1", "destroy tap TavrixRoute_com.example.player#1",
          "ask owner of Headphones", "ask own process", "create tap TavrixRoute_com.example.player#2",
          "create tap TavrixRoute_com.example.chat#1", "create aggregate TavrixRoute Aggregate#2",
          "new configured", "new primed", "create procedure on TavrixRoute Aggregate#2",
          "start TavrixRoute Aggregate#2 refused", "stop TavrixRoute Aggregate#2",
          "destroy procedure on TavrixRoute Aggregate#2", "destroy aggregate TavrixRoute Aggregate#2",
          "destroy tap TavrixRoute_com.example.player#2", "destroy tap TavrixRoute_com.example.chat#1"}},
        {"superseded as it starts: what it made goes",
         {},
         {"stop TavrixRoute Aggregate#1", "destroy procedure on TavrixRoute Aggregate#1",
          "destroy aggregate TavrixRoute Aggregate#1", "destroy tap TavrixRoute_com.example.player#1",
          "ask owner of Headphones", "ask own process", "create tap TavrixRoute_com.example.player#2",
          "create tap TavrixRoute_com.example.chat#1", "create aggregate TavrixRoute Aggregate#2",
          "new configured", "new primed", "create procedure on TavrixRoute Aggregate#2",
          "start TavrixRoute Aggregate#2", "stop TavrixRoute Aggregate#2",
          "destroy procedure on TavrixRoute Aggregate#2", "destroy aggregate TavrixRoute Aggregate#2",
          "destroy tap TavrixRoute_com.example.player#2", "destroy tap TavrixRoute_com.example.chat#1"},
         "start TavrixRoute Aggregate#2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld w;
        const auto first = performRouteStart(w.routeRequest("old", {w.player()}), w.lifecycle);
        ASSERT_TRUE(std::holds_alternative<RouteStartOutcome::Success>(first.value));
        (void)w.recorder->take();
        // It names the same output as the first request, which is why this start finds old objects
        // to remove. The added chat application gives it a second tap.
        const RouteStartRequest second = w.routeRequest("new", {w.player(), w.chat()});
        for (const InjectedFailure& f : c.failures)
            w.hw->injectFailure(f);
        w.recorder->afterEffect = [&](const std::string& e) {
            // The newer token must be for the same output, as route tokens are taken by output
            // name.
            if (e == c.supersededAfter) (void)w.lifecycle.nextRouteToken("Headphones");
        };
        (void)performRouteStart(second, w.lifecycle);
        EXPECT_EQ(w.recorder->take(), c.effects);
    }
}

TEST(StartEffectsOrder, OnAnAggregateOutputOnlyTheMainPipelineAsksWhoHoldsItsOtherSubDevices) {
    StartWorld w;
    // Collects the questions up to the first creation. By then take has emptied the recorder, so
    // the lines left out do not turn up in the next call.
    const auto asks = [&] {
        Effects asked;
        for (const std::string& e : w.recorder->take()) {
            if (e.starts_with("create")) break;
            asked.push_back(e);
        }
        return asked;
    };
    (void)buildMainPipeline(w.mainRequest("main", {}, "Stage"), w.lifecycle);
    // The main start asks about Stage itself and then about its sub-devices, in the order in which
    // the aggregate lists them.
    EXPECT_EQ(asks(), (Effects{"ask own process", "ask owner of Stage", "ask owner of Monitors",
                               "ask owner of Headphones"}));
    (void)performRouteStart(w.routeRequest("route", {w.player()}, "Stage"), w.lifecycle);
    // A route asks only about the aggregate, and does so before it asks for its own process; the
    // main pipeline does it the other way round. The own-process question appears again although
    // the main start has already used the same cache.
    EXPECT_EQ(asks(), (Effects{"ask owner of Stage", "ask own process"}));
}

} // namespace
} // namespace tavrix::test
