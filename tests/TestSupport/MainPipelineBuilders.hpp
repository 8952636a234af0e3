#pragma once
// States of a switched-on engine's main pipeline reached the way the program reaches them: the
// machine raises what the engine hears, or the engine's own step runs. Each takes a world with
// `engine`, `hw` and `manual` (the engine worlds of the tests).

#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "tests/TestSupport/EngineTestAccess.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix::test {

/// Sustained overloads on the running main aggregate, three at a time, each burst followed by
/// the self-healing rebuild, until the buffer ladder stands at its top (1,024 frames).
template <class World> void givenMainBufferRaisedByOverloads(World& w) {
    ProcessTapEngine& e = *w.engine;
    for (int burst = 0; burst < 3 && e.state().mainPipeline.adaptiveBufferOverride != 1024u; ++burst) {
        const coreaudio::AudioObjectID aggregate = e.state().mainPipeline.aggID;
        ASSERT_NE(aggregate, coreaudio::noObject) << "a running main pipeline hears the overloads";
        const std::string uid =
            audioObjectString(aggregate, coreaudio::selector::deviceUID, coreaudio::scope::global)
                .value_or("");
        for (int i = 0; i < 3; ++i) {
            w.hw->injectOverload(uid);
            w.manual->runUntilIdle();
        }
        w.manual->advance(0.2);
        w.manual->runUntilIdle();
    }
    ASSERT_EQ(e.state().mainPipeline.adaptiveBufferOverride, std::optional<std::uint32_t>(1024u));
    ASSERT_NE(e.state().mainPipeline.aggID, coreaudio::noObject) << "rebuilt with the raised buffer";
}

/// The idle timer's next tick, with no I/O period in between: the engine evaluates what the
/// render counted so far.
template <class World> void givenIdleTick(World& w) {
    ASSERT_TRUE(w.engine->state().idleTimer) << "an idle timer to tick";
    w.manual->advanceTo(*w.engine->state().idleTimer->nextDeadline());
}

/// The machine's players keep their output open with nothing in it until an idle tick finds the
/// main render quiet long enough for the soft standby; the main pipeline stays.
template <class World> void givenSoftSilentStandby(World& w) {
    ASSERT_NE(w.engine->state().mainPipeline.aggID, coreaudio::noObject) << "a running main pipeline falls quiet";
    for (const auto& player : w.spec.processes) w.hw->setSignal(player.pid, {});
    for (int i = 0; i < 40 && !w.engine->isInSoftSilentStandby(); ++i) w.run(0.5);
    ASSERT_TRUE(w.engine->isInSoftSilentStandby());
    ASSERT_NE(w.engine->state().mainPipeline.aggID, coreaudio::noObject);
}

/// Headphones plugged into (or pulled from) the output's jack, as the engine's data-source
/// listener hears it on a live engine playing to `outputUID`.
template <class World> void givenOutputJack(World& w, const std::string& outputUID, bool headphones) {
    w.hw->setDataSource(outputUID,
                        headphones ? coreaudio::dataSource::headphones : coreaudio::dataSource::speakers);
    w.manual->runUntilIdle();
    ASSERT_EQ(w.engine->state().mainPipeline.isHeadphones, headphones);
}

/// `count` failed main starts in a row, each answered by the engine's failure step as a failed
/// start is (a retry scheduled for each).
inline void givenFailedMainStarts(ProcessTapEngine& e, int count) {
    const int before = e.state().transientRetryCount;
    for (int i = 0; i < count; ++i)
        EngineTestAccess::handleMainStartFailure(e, "Earlier start error", std::nullopt, false);
    ASSERT_EQ(e.state().transientRetryCount, before + count);
}

} // namespace tavrix::test
