// Built with ThreadSanitizer in CI: a writer publishing and a render taking at full speed must
// show no data race and never a slot mixing two publishes.

#include "Tavrix/DSP/DSPParamSlot.hpp"
#include "Tavrix/DSP/ParamMailbox.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace tavrix;

namespace {

// Every field the slot's arrays hold carries the publish number, so a torn slot shows as two
// numbers in one take.
void stamp(DSPParamSlot& s, std::uint64_t n) {
    const double v = double(n);
    s.gainL = s.gainR = v;
    s.resetEpoch = n;
    s.bandKeys.fill(n);
    for (auto& c : s.coeffs) c.g = c.m2 = v;
    for (auto& d : s.dynamicSpecs) d.freq = v;
}

bool consistent(const DSPParamSlot& s, std::uint64_t n) {
    const double v = double(n);
    if (s.gainL != v || s.gainR != v) return false;
    for (std::uint64_t k : s.bandKeys)
        if (k != n) return false;
    for (const auto& c : s.coeffs)
        if (c.g != v || c.m2 != v) return false;
    for (const auto& d : s.dynamicSpecs)
        if (d.freq != v) return false;
    return true;
}

} // namespace

TEST(ParamMailboxStress, AWriterAndARenderRacingNeverTearASlotAndNeverGoBack) {
    constexpr std::uint64_t publishes = 200000;
    ParamMailbox<DSPParamSlot> box;

    std::thread writer([&] {
        for (std::uint64_t n = 1; n <= publishes; ++n) {
            stamp(box.writerSlot(), n);
            box.publish();
        }
    });

    // The last publish stays fresh until taken, so the render always reaches it.
    std::uint64_t takes = 0, torn = 0, backwards = 0, last = 0;
    std::thread render([&] {
        while (last != publishes) {
            const DSPParamSlot* s = box.take();
            if (!s) continue;
            ++takes;
            const std::uint64_t n = s->resetEpoch;
            if (!consistent(*s, n)) ++torn;
            if (n <= last) ++backwards;
            last = n;
        }
    });

    writer.join();
    render.join();

    EXPECT_GT(takes, 1u) << "the render took while the writer was publishing";
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u) << "each take is newer than the one before";
}
