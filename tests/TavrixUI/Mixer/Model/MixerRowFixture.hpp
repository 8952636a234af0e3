/*
 * State goes in through givenCoreChange, and what the store does comes out through two callbacks:
 * commands land in sent in the order they were sent, and layout changes are counted. sentAs and
 * wasMarked then read sent by index.
 */
#pragma once
// A store that records what it sends, and a few applications and devices, for the row tests.

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tavrix::test {

inline AudioAppInfo testApp(std::string key, bool playing = true, bool recent = false) {
    AudioAppInfo a;
    a.appKey = key;
    // com.example.app0 gives app0. Without a dot rfind returns npos, and npos + 1 wraps to 0, so
    // the whole key becomes the name.
    a.displayName = key.substr(key.rfind('.') + 1);
    a.isRunningOutput = playing;
    a.isRecentlyActive = recent;
    return a;
}

inline AudioAppInfo systemGroupApp() {
    AudioAppInfo a = testApp(std::string(AudioAppInfo::systemGroupKey));
    a.isSystemGroup = true;
    a.displayName = "System";
    return a;
}

inline AudioDeviceInfo testDevice(std::string uid, std::string name, bool headphones = false) {
    AudioDeviceInfo d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.isHeadphones = headphones;
    return d;
}

struct MixerStoreFixture : ::testing::Test {
    // The clock and its scope are declared before the store, so they are in place before it is
    // constructed and outlive it.
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scoped{clock};
    EQStore store;
    std::vector<UIToCoreMessage::Command> sent;
    int layoutChanges = 0;

    MixerStoreFixture() {
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (auto c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(*c);
        });
        store.setOnMixerLayoutChanged([this] { ++layoutChanges; });
    }
    // Null when the command is of another kind; an index past the end throws.
    template <class C> const C* sentAs(size_t i) const { return std::get_if<C>(&sent.at(i).command.value); }
    bool wasMarked(size_t i) const {
        return store.clientSeqState().pendingLocalEditSeq() == sent.at(i).clientSeq;
    }
    void storeRule(const AppMixerRule& rule) {
        // Starts from the rules already there, because the change replaces the whole map.
        auto rules = store.mixerRules();
        rules[rule.appKey] = rule;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerRules = rules; });
    }
    AppMixerRule ruleFor(const AudioAppInfo& a) { return store.mixerRule(a); }
};

} // namespace tavrix::test
