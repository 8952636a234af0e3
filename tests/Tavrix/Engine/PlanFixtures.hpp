/*
 * Builds plain values only: each function returns a filled struct or string and touches no engine
 * state, so a plan's input can be put together in one expression. The three rule builders start
 * from the default rule for the key and change one field, so a difference in the plan comes from
 * that field.
 */
#pragma once
// Small builders of applications, rules and devices for the pipeline plan's tests and benchmark.

#include "Tavrix/Engine/PipelinePlan.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrix::test {

inline AudioAppInfo planApp(std::string key, std::vector<std::uint32_t> objects, bool runningOutput = true) {
    AudioAppInfo a;
    // The name is copied before the key is moved from; the other way round it would take a
    // moved-from string.
    a.displayName = key;
    a.appKey = std::move(key);
    a.isRunningOutput = runningOutput;
    a.processObjectIDs = std::move(objects);
    return a;
}

inline AudioAppInfo systemGroupApp(std::vector<std::uint32_t> objects) {
    AudioAppInfo a = planApp(std::string(AudioAppInfo::systemGroupKey), std::move(objects));
    a.isSystemGroup = true;
    return a;
}

inline AppMixerRule volumeRule(const std::string& key, double volume) {
    AppMixerRule r = AppMixerRule::defaultRule(key, key);
    r.volume = volume;
    return r;
}

inline AppMixerRule mutedRule(const std::string& key) {
    AppMixerRule r = AppMixerRule::defaultRule(key, key);
    r.isMuted = true;
    return r;
}

inline AppMixerRule routeRule(const std::string& key, std::string deviceUID) {
    AppMixerRule r = AppMixerRule::defaultRule(key, key);
    r.outputDeviceUID = std::move(deviceUID);
    return r;
}

inline AudioDeviceInfo planDevice(std::uint32_t id, std::string uid) {
    AudioDeviceInfo d;
    d.id = id;
    d.name = uid;
    d.uid = std::move(uid);
    return d;
}

/// "app.NN" with two digits, so keys sort as numbers do.
inline std::string numberedKey(int n) {
    // 7 gives "app.07" and 12 gives "app.12"; from 100 on string order breaks, as "app.100" sorts
    // before "app.99".
    return std::string("app.") + (n < 10 ? "0" : "") + std::to_string(n);
}

inline std::vector<std::string> keysOf(const std::vector<AudioAppInfo>& apps) {
    std::vector<std::string> keys;
    for (const auto& a : apps)
        keys.push_back(a.appKey);
    return keys;
}

} // namespace tavrix::test
