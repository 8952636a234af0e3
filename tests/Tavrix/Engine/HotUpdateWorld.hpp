#pragma once
// The route world with a watch on every tap-description write: after each single write it checks
// that no playing process object is captured by two taps at once, and it records which tap was
// written in which order.

#include "RouteWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"

#include <set>

namespace tavrix::test {

inline constexpr std::int32_t secondMusicPID = 511;

struct PartitionWatch {
    explicit PartitionWatch(SimulatedHardware& machine) : hw(machine) {
        token = hw.addObserver([this](const MachineEvent& e) {
            if (const auto* w = std::get_if<TapDescriptionEvent>(&e)) check(w->tap);
        });
    }
    ~PartitionWatch() { hw.removeObserver(token); }

    /// How many taps capture each playing process object right now.
    std::map<AudioObjectID, int> capturedBy() const {
        std::map<AudioObjectID, int> captured;
        for (const ProcessInfo& p : hw.processes())
            if (p.playing && p.objectID != noObject) captured[p.objectID] = 0;
        for (AudioObjectID tap : hw.taps()) {
            PropertyValue v;
            if (hw.getPropertyData(tap, {selector::tapDescription}, v) != status::ok) continue;
            const TapDescription& d = std::get<TapDescription>(v);
            const std::set<AudioObjectID> listed(d.processes.begin(), d.processes.end());
            for (auto& [object, count] : captured)
                if (listed.count(object) != (d.isExclusive() ? 1u : 0u)) ++count;
        }
        return captured;
    }

    void check(AudioObjectID written) {
        writtenTaps.push_back(written);
        for (const auto& [object, count] : capturedBy())
            if (count > 1) ++overlaps;
    }

    SimulatedHardware& hw;
    std::uint64_t token = 0;
    std::vector<AudioObjectID> writtenTaps;
    int overlaps = 0;
};

/// The players split into slots of their own (each has a quieter rule), so that the main
/// pipeline holds one tap per player and the rest tap.
struct HotUpdateWorld : RouteWorld {
    HotUpdateWorld() {
        for (const std::string& key : {musicKey, voiceKey}) {
            AppMixerRule rule = AppMixerRule::defaultRule(key, key);
            rule.volume = 0.8;
            rules[key] = rule;
        }
        pushMixerState(rules);
        switchOn();
    }

    /// Another playing process of an application (the music player by default); its object.
    AudioObjectID launchSecondMusicProcess(std::int32_t pid = secondMusicPID, const std::string& key = musicKey) {
        ProcessSpec p;
        p.pid = pid;
        p.bundleID = key;
        p.executablePath = "/Applications/" + key + ".app/Contents/MacOS/helper";
        p.playing = true;
        p.signal = engineTone(660);
        return hw->launchProcess(p);
    }

    /// The controller's push of the application list with `edit` applied to the entry of `key`;
    /// the push reconciles.
    template <class Edit> void pushApp(const std::string& key, Edit&& edit) {
        withEachApp(*engine, [&](AudioAppInfo& a) {
            if (a.appKey == key) edit(a);
        });
    }

    /// The held entry of `key`, for tests that hand one step of the reconciliation an edited copy.
    AudioAppInfo app(const std::string& key) const {
        for (const AudioAppInfo& a : engine->state().inputs.mixer.apps)
            if (a.appKey == key) return a;
        ADD_FAILURE() << key;
        return {};
    }

    AudioObjectID mainTapOf(const std::string& key) const {
        for (std::size_t i = 0; i < engine->state().mainPipeline.tapAppKeys.size(); ++i)
            if (engine->state().mainPipeline.tapAppKeys[i] == key)
                return engine->state().mainPipeline.tapIDs[i];
        return noObject;
    }
};

} // namespace tavrix::test
