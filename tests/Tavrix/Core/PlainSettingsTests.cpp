// The plain settings travel by their one description: each, changed alone in mixer.json, is
// held by the core, shown in the snapshot and saved again under its own name, and no other
// plain setting moves with it.

#include "ControllerWorld.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrix::test {
namespace {

// The overload is chosen by the setting's type inside the generic lambdas. A number would quietly
// convert to bool here, so a plain setting of another type needs an overload of its own.
bool changed(bool value) { return !value; }
SurroundAudioPolicy changed(SurroundAudioPolicy value) {
    return value == SurroundAudioPolicy::autoBypass ? SurroundAudioPolicy::stereoEQPassThrough
                                                    : SurroundAudioPolicy::autoBypass;
}

std::vector<std::string> plainSettingNames() {
    std::vector<std::string> names;
    const MixerSettings defaults;
    // The visitor walks two objects side by side; only the names matter here, so the defaults
    // serve as both. The names come in visiting order, which the index counting below relies on.
    forEachPlainSetting(defaults, defaults, [&](const char* name, const auto&, const auto&) { names.push_back(name); });
    return names;
}

TEST(PlainSettings, EachChangedAloneIsHeldShownAndSavedUnderItsNameAndNoOtherMoves) {
    const MixerSettings defaults;
    const std::vector<std::string> names = plainSettingNames();
    for (size_t changedIndex = 0; changedIndex < names.size(); ++changedIndex) {
        SCOPED_TRACE(names[changedIndex]);
        ControllerWorld w;
        // The controller under test is made only after mixer.json is written, so it starts from
        // that file.
        w.shutdown();
        MixerConfig stored;
        stored.configVersion = MixerConfig::currentConfigVersion;
        size_t index = 0;
        forEachPlainSetting(stored, defaults, [&](const char*, auto& value, const auto& initial) {
            // The index advances on every visit, but only the matching setting is altered; the
            // rest keep their defaults.
            if (index++ == changedIndex) value = changed(initial);
        });
        const auto bytes = json::encode(stored);
        ASSERT_TRUE(bytes.ok());
        w.settings.write("mixer.json", *bytes);
        w.makeController();
        w.controller->start(false, false);
        w.manual->runUntilIdle();

        const CoreStateSnapshot snapshot = w.controller->makeSnapshot();
        index = 0;
        forEachPlainSetting(snapshot, defaults, [&](const char* name, const auto& shown, const auto& initial) {
            // With changedIndex 2, visits 0 and 1 expect equality, visit 2 expects a difference,
            // and later visits expect equality again.
            EXPECT_EQ(shown == initial, index++ != changedIndex) << name;
        });
        const auto frame = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{snapshot}));
        ASSERT_TRUE(frame.ok());
        // The quotes and colon make this match a whole JSON key, not a longer name that contains
        // it.
        const std::string key = "\"" + names[changedIndex] + "\":";
        EXPECT_NE(frame->find(key), std::string::npos);

        w.shutdown();
        const MixerSettings saved = w.settings.load().mixer;
        index = 0;
        forEachPlainSetting(saved, defaults, [&](const char* name, const auto& value, const auto& initial) {
            // The same one-difference rule, now on what a fresh load reads from disk after
            // shutdown.
            EXPECT_EQ(value == initial, index++ != changedIndex) << name;
        });
        EXPECT_NE(w.settings.read("mixer.json").value_or("").find(key), std::string::npos);
    }
}

} // namespace
} // namespace tavrix::test
