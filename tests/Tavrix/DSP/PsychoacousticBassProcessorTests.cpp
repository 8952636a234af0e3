/*
 * Checks a stereo bass processor that adds harmonics of low notes to interleaved doubles: its
 * filter design, its ramps and its exact output bits. process() changes the work buffer in place
 * and takes its analysis from that buffer or from a separate dry signal. Scratch memory belongs to
 * the caller, while filter, envelope and cutoff state stay in the processor, so calls must follow
 * the order of the signal. The closing tests compare bit for bit, so neither the call sizes nor
 * the chosen kernel path may change a result.
 */
#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double fs = 48000;

// The frequency-warped gain of a state-variable filter with its corner at f. At 96 Hz it is about
// 0.00628.
double tanAt(double f) { return std::tan(pi * f / fs); }
// The coefficient of a first-order all-pass with its corner at f. It nears 1 as f falls: at 48 Hz
// the tangent is about 0.00314 and the coefficient about 0.99374.
double allpassCoeffAt(double f) { return (1 - tanAt(f)) / (1 + tanAt(f)); }

// Sets the current amount equal to the target, so a test starts at full effect instead of inside
// the ramp-in. The cutoff stays at its default of 96 Hz.
std::unique_ptr<PsychoacousticBassProcessor> running(double amount) {
    auto p = std::make_unique<PsychoacousticBassProcessor>();
    p->isRunning = true;
    p->targetActive = true;
    p->targetAmount = amount;
    p->currentAmount = amount;
    return p;
}

struct Tone {
    double freq, amplitude;
};

std::vector<double> tones(int frames, std::initializer_list<Tone> parts) {
    std::vector<double> v(2 * frames);
    for (int i = 0; i < frames; ++i) {
        double s = 0;
        for (const Tone& t : parts) s += t.amplitude * std::sin(2 * pi * t.freq * i / fs);
        // Frame i takes elements 2i and 2i + 1, and both channels get the same sample.
        v[2 * i] = v[2 * i + 1] = s;
    }
    return v;
}

// Runs the processor over `work` in calls of 512 frames, the way the render calls it.
float processAll(PsychoacousticBassProcessor& p, std::vector<double>& work, const std::vector<double>* dry = nullptr) {
    std::vector<double> scratch(PsychoacousticBassProcessor::scratchDoubles);
    // One variable goes through all the calls, so the value returned is what the last call left in
    // it.
    float activity = 0;
    const int frames = static_cast<int>(work.size() / 2);
    for (int start = 0; start < frames; start += 512) {
        // The dry pointer moves in step with the work pointer; otherwise the analysis would hear a
        // different moment than the one being changed. The last call may be shorter: 9600 frames
        // end with a call of 384.
        p.process(work.data() + 2 * start, dry ? dry->data() + 2 * start : nullptr, scratch.data(),
                  std::min(512, frames - start), activity);
    }
    return activity;
}

// Amplitude of one frequency in the left channel over [start, start + n), n whole periods.
double amplitudeAt(const std::vector<double>& v, int start, int n, double freq) {
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
        re += v[2 * (start + i)] * std::cos(2 * pi * freq * i / fs);
        im += v[2 * (start + i)] * std::sin(2 * pi * freq * i / fs);
    }
    // Over whole periods a sine of amplitude A gives a sum of magnitude A * n / 2 whatever its
    // phase, so the factor 2 / n returns A. Other tones that also fit whole periods into n cancel
    // out.
    return 2 * std::hypot(re, im) / n;
}

// Two notes at about 45 and 61 Hz, beating against each other, from an exact recurrence so the
// input is the same on every platform.
std::vector<double> twoNotes(int frames) {
    std::vector<double> v(2 * frames);
    double a0 = 0, a1 = 0.0058905, b0 = 0, b1 = 0.0079847;
    for (int i = 0; i < frames; ++i) {
        // The two channels mix the notes with opposite weights, so exchanged channels would show
        // in the output.
        v[2 * i] = 0.2 * a0 + 0.15 * b0;
        v[2 * i + 1] = 0.15 * a0 + 0.2 * b0;
        // The sine recurrence x[n+1] = 2cos(w) * x[n] - x[n-1], started from 0 and sin(w). For w =
        // 0.0058905, 2cos(w) is 1.9999653, which is 45 Hz at 48 kHz. It avoids std::sin, whose
        // last bits can differ between maths libraries.
        const double a2 = 1.9999653 * a1 - a0, b2 = 1.9999362 * b1 - b0;
        a0 = a1;
        a1 = a2;
        b0 = b1;
        b1 = b2;
    }
    return v;
}

std::vector<PsychoacousticBassProcessor::BassKernelPath> availablePaths() {
    using Path = PsychoacousticBassProcessor::BassKernelPath;
    // The portable path is tested on every machine. AVX2 joins when the processor reports it,
    // since running it without support would end in an illegal instruction.
    std::vector<Path> paths{Path::portable};
    if (PsychoacousticBassProcessor::isPathAvailable(Path::avx2)) paths.push_back(Path::avx2);
    return paths;
}

// Where the two differ bit for bit (so -0 and +0 differ), or -1.
long firstDifference(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        // Comparing bits also lets two NaNs of the same pattern count as equal, which == would
        // not. The index counts doubles, so the frame is half of it.
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(a.size());
}

} // namespace

TEST(PsychoacousticBassProcessor, At96HzEveryFilterSitsAtItsSplitFrequency) {
    auto p = std::make_unique<PsychoacousticBassProcessor>();
    ASSERT_EQ(p->currentCutoffHz, 96);
    struct Case {
        const char* what;
        SVFCoeffs c;
        double freq, k;
    };
    // At this cutoff the split frequencies are fixed multiples of 96 Hz: 0.5 gives 48, 0.7 gives
    // 67.2 and 1.24 gives 119.04. A k of sqrt(2) is a second-order Butterworth filter, and the two
    // analysis low-pass values are the damping pair of a fourth-order one.
    const Case cases[] = {
        {"analysis high-pass", p->subHPCoeffs, 20, std::numbers::sqrt2},
        {"analysis low-pass 1", p->topLP1Coeffs, 119.04, 1.8477590650225735},
        {"analysis low-pass 2", p->topLP2Coeffs, 119.04, 0.7653668647301796},
        {"upper split A0", p->ellipA0_2Coeffs, 67.2, 0.235254},
        {"upper split A1", p->ellipA1_2Coeffs, 67.2, 1.041932},
        {"lower split", p->childA1_2Coeffs, 48, 0.45},
        {"third harmonic low-pass", p->h3LPCoeffs, 161.28, std::numbers::sqrt2},
        {"wet high-pass", p->outHPCoeffs, 81.6, std::numbers::sqrt2},
        {"wet low-pass", p->outLPCoeffs, 244.8, std::numbers::sqrt2},
    };
    for (const Case& c : cases) {
        // g comes out of a tangent and gets a small tolerance; k is a plain constant and must
        // match exactly.
        EXPECT_NEAR(c.c.g, tanAt(c.freq), 1e-13) << c.what;
        EXPECT_EQ(c.c.k, c.k) << c.what;
    }
    EXPECT_NEAR(p->ellipA0_1Coeff, allpassCoeffAt(67.2), 1e-13);
    EXPECT_NEAR(p->childAP1Coeff, allpassCoeffAt(48), 1e-13);
    EXPECT_NEAR(p->subReliefLPAlpha, 1 - std::exp(-2 * pi * 53.76 / fs), 1e-13);
    const double h = 68.16;
    const double hilbertI[] = {p->hAI1, p->hAI2, p->hAI3, p->hAI4};
    const double hilbertQ[] = {p->hAQ1, p->hAQ2, p->hAQ3, p->hAQ4};
    const double freqI[] = {0.0196 * h, 0.3204 * h, h / 0.6946, h / 0.115};
    const double freqQ[] = {0.115 * h, 0.6946 * h, h / 0.3204, h / 0.0196};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(hilbertI[i], allpassCoeffAt(freqI[i]), 1e-12) << i;
        EXPECT_NEAR(hilbertQ[i], allpassCoeffAt(freqQ[i]), 1e-12) << i;
    }
}

TEST(PsychoacousticBassProcessor, SplitsFollowTheCutoffWithinItsRange) {
    struct Case {
        double cutoff, designedAs, M, S, T;
    };
    // Cutoffs are held to 55 to 130 Hz, so 20 designs as 55 and 500 as 130, while NaN falls back
    // to 96. M is half the cutoff but not below 28: at 55 Hz half would be 27.5 and 28 is used. S
    // and T stay at 0.7 and 1.24 times the cutoff.
    const Case cases[] = {
        {55, 55, 28, 38.5, 68.2}, {130, 130, 65, 91, 161.2}, {20, 55, 28, 38.5, 68.2}, {500, 130, 65, 91, 161.2},
        {std::numeric_limits<double>::quiet_NaN(), 96, 48, 67.2, 119.04},
    };
    for (const Case& c : cases) {
        auto p = std::make_unique<PsychoacousticBassProcessor>();
        p->setCutoff(c.cutoff);
        EXPECT_EQ(p->currentCutoffHz, c.designedAs) << c.cutoff;
        EXPECT_NEAR(p->childA1_2Coeffs.g, tanAt(c.M), 1e-13) << c.cutoff;
        EXPECT_NEAR(p->ellipA0_2Coeffs.g, tanAt(c.S), 1e-13) << c.cutoff;
        EXPECT_NEAR(p->topLP1Coeffs.g, tanAt(c.T), 1e-13) << c.cutoff;
    }
}

TEST(PsychoacousticBassProcessor, SilentAnalysisInputAddsExactlyNothing) {
    auto p = running(1.0);
    std::vector<double> work = tones(9600, {{1000, 0.2}});
    const std::vector<double> input = work;
    const std::vector<double> silence(work.size(), 0.0);
    // The work holds a tone, but the analysis hears pure zeros. The exact comparison below
    // therefore demands that nothing is added and that the tone passes with a gain of exactly 1.
    const float activity = processAll(*p, work, &silence);
    EXPECT_EQ(work, input);
    EXPECT_EQ(activity, 0.0f);
    EXPECT_EQ(p->gateEnv, 0);

    // The same work with bass in the analysis does change it.
    auto q = running(1.0);
    std::vector<double> other = input;
    const std::vector<double> bass = tones(9600, {{50, 0.25}});
    EXPECT_GT(processAll(*q, other, &bass), 0.0f);
    EXPECT_NE(other, input);
}

TEST(PsychoacousticBassProcessor, OneNoteTakesHarmonicsOfTheWholeBandAndTwoNotesPerSubBand) {
    const int frames = 96000;
    struct Case {
        const char* what;
        std::vector<double> input;
        bool polyphonic;
        std::vector<double> harmonics;
    };
    // One note should give its second and third harmonic, 100 and 150 Hz. With two notes the
    // doubles of each, 80 and 120 Hz, are measured, and polyMix must have moved close to 1.
    const Case cases[] = {
        {"one 50 Hz note", tones(frames, {{50, 0.25}}), false, {100, 150}},
        {"notes at 40 and 60 Hz", tones(frames, {{40, 0.2}, {60, 0.2}}), true, {80, 120}},
    };
    for (const Case& c : cases) {
        auto p = running(1.0);
        std::vector<double> work = c.input;
        processAll(*p, work);
        if (c.polyphonic) {
            EXPECT_GT(p->polyMix, 0.9) << c.what;
        } else {
            EXPECT_LT(p->polyMix, 0.01) << c.what;
        }
        std::vector<double> added(work.size());
        // Subtracting the input leaves what the processor changed, so the original notes do not
        // hide the harmonics.
        for (size_t i = 0; i < work.size(); ++i) added[i] = work[i] - c.input[i];
        // The first second is left out so that filters and envelopes can settle. The measured
        // 48000 frames are exactly one second, in which each of these whole-number frequencies
        // completes whole periods.
        for (double f : c.harmonics) EXPECT_GT(amplitudeAt(added, 48000, 48000, f), 0.03) << c.what << " at " << f;
    }
}

TEST(PsychoacousticBassProcessor, AHotSignalLowersTheDryPathByTheAmount) {
    // Full-scale alternation: a peak envelope of 0.8 with nothing in the bass band.
    for (double amount : {1.0, 0.5}) {
        auto p = running(amount);
        std::vector<double> work(2 * 9600);
        for (int i = 0; i < 9600; ++i) work[2 * i] = work[2 * i + 1] = i % 2 ? 0.8 : -0.8;
        const std::vector<double> silence(work.size(), 0.0);
        processAll(*p, work, &silence);
        // With an amount of 1 the level falls to 0.8 * 0.9164 = 0.73312, with 0.5 to 0.8 * 0.9582
        // = 0.76656. The last frame is read because the gain needs time to settle; fabs is needed
        // because the sign alternates.
        EXPECT_NEAR(std::fabs(work[2 * 9599]), 0.8 * (1 - amount * 0.0836), 1e-9) << amount;
    }
}

TEST(PsychoacousticBassProcessor, TheCutoffGlidesAQuarterOfTheWayPerCall) {
    auto p = running(1.0);
    std::vector<double> scratch(PsychoacousticBassProcessor::scratchDoubles);
    std::vector<double> work(2 * 64);
    float activity = 0;
    p->targetCutoffHz = 96.04; // changes of 0.05 Hz or less are ignored
    p->process(work.data(), nullptr, scratch.data(), 64, activity);
    EXPECT_EQ(p->currentCutoffHz, 96);

    p->targetCutoffHz = 130;
    p->process(work.data(), nullptr, scratch.data(), 64, activity);
    // Each call covers a quarter of the remaining distance: 96 + 34 / 4 = 104.5, then 104.5 + 25.5
    // / 4 = 110.875.
    EXPECT_EQ(p->currentCutoffHz, 104.5);
    p->process(work.data(), nullptr, scratch.data(), 64, activity);
    EXPECT_EQ(p->currentCutoffHz, 110.875);
    int calls = 2;
    // After n calls 34 * 0.75^n Hz remain: about 0.108 after 20 calls and 0.081 after 21, so the
    // snap to 130 comes at call 21. The limit of 100 keeps a glide that never arrives from hanging
    // the test.
    while (p->currentCutoffHz != 130 && calls < 100) {
        p->process(work.data(), nullptr, scratch.data(), 64, activity);
        ++calls;
        // Short of the target only while more than 0.1 Hz away; then it snaps.
        EXPECT_TRUE(p->currentCutoffHz == 130 || 130 - p->currentCutoffHz >= 0.1) << p->currentCutoffHz;
    }
    EXPECT_EQ(p->currentCutoffHz, 130);
    EXPECT_LT(calls, 30);
}

TEST(PsychoacousticBassProcessor, SwitchedOffItRampsOutThenStopsAtRest) {
    auto p = running(1.0);
    std::vector<double> music = tones(24000, {{50, 0.25}});
    processAll(*p, music);
    // Without an open gate here, finding it at zero after the stop would prove nothing.
    ASSERT_GT(p->gateEnv, 0);

    // Clearing the target does not stop the processor at once: isRunning stays true until the
    // amount has ramped down, so process() has to be called further.
    p->targetAmount = 0;
    p->targetActive = false;
    std::vector<double> scratch(PsychoacousticBassProcessor::scratchDoubles);
    std::vector<double> block = tones(512, {{50, 0.25}});
    float activity = 0;
    int calls = 0;
    double previous = p->currentAmount;
    while (p->isRunning && calls < 100) {
        p->process(block.data(), nullptr, scratch.data(), 512, activity);
        // Strictly smaller after each call, including the last one, which lands on 0.
        EXPECT_LT(p->currentAmount, previous);
        previous = p->currentAmount;
        ++calls;
    }
    EXPECT_FALSE(p->isRunning);
    // More than two calls shows a ramp instead of a hard cut, which would click. The upper bound
    // of 0.25 s is 12000 frames, so 23 calls of 512 are the most that pass.
    EXPECT_GT(calls, 2);
    EXPECT_LT(calls * 512, 0.25 * fs); // a few tens of milliseconds of time constant
    // A stopped processor must hold no remains of the old signal, or they would sound at the next
    // start.
    EXPECT_EQ(p->currentAmount, 0);
    EXPECT_EQ(p->gateEnv, 0);
    EXPECT_EQ(p->subHP, ScalarSVFState{});
    EXPECT_EQ(p->polyMix, 0);

    // Stopped: the signal passes untouched.
    std::vector<double> after = tones(512, {{50, 0.25}});
    const std::vector<double> expected = after;
    p->process(after.data(), nullptr, scratch.data(), 512, activity);
    EXPECT_EQ(after, expected);
}

TEST(PsychoacousticBassProcessor, ABadSampleDoesNotLatchTheProcessor) {
    auto p = running(1.0);
    std::vector<double> work = tones(512, {{50, 0.25}});
    // One NaN in the left channel of frame 100. In a recursive filter it would feed back into the
    // state and spoil all later output.
    work[2 * 100] = std::numeric_limits<double>::quiet_NaN();
    processAll(*p, work);
    std::vector<double> next = tones(4096, {{50, 0.25}});
    // The block with the NaN itself is not checked; the requirement is that the next block is
    // finite again from its first sample.
    processAll(*p, next);
    for (double x : next) ASSERT_TRUE(std::isfinite(x));
    EXPECT_TRUE(std::isfinite(p->gateEnv));
}

TEST(PsychoacousticBassProcessor, HowTheSignalIsSplitIntoCallsChangesNoBitOfTheOutput) {
    // Notes, a kick and a little noise; the analysis reads the work buffer itself or a separate
    // dry signal.
    const int frames = 12000;
    std::vector<double> signal = twoNotes(frames);
    std::uint32_t seed = 1;
    for (int i = 0; i < frames; ++i) {
        const double t = i / fs;
        // A decaying sine whose pitch falls: the derivative of the phase is 50 + 60 * exp(-30t),
        // so it starts at 110 Hz and settles towards 50 Hz.
        const double kick = 0.7 * std::exp(-30 * t) * std::sin(2 * pi * (50 * t + 2 * (1 - std::exp(-30 * t))));
        for (int ch = 0; ch < 2; ++ch) {
            // A linear congruential generator that relies on unsigned wrap-around. The top 24 bits
            // divided by 2^24 lie in [0, 1), so the noise stays within 0.005 either way.
            seed = seed * 1664525u + 1013904223u;
            signal[2 * i + ch] += kick + 0.01 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
        }
    }
    const std::vector<double> dry = tones(frames, {{48, 0.3}, {1200, 0.1}});
    const std::vector<double> after = tones(600, {{55, 0.3}});

    // After a warm-up (so that no state is small enough for the end-of-call flush to zero), the
    // signal in calls of the given sizes (repeated), then `after` in one call.
    using Path = PsychoacousticBassProcessor::BassKernelPath;
    // Returns the signal's output, the output of the tail and the activity in one vector, so a
    // single comparison covers them all.
    const auto run = [&](Path path, std::initializer_list<int> sizes, const std::vector<double>* analysis) {
        auto p = running(0.8);
        std::vector<double> scratch(PsychoacousticBassProcessor::scratchDoubles);
        float activity = 0;
        std::vector<double> warmUp = twoNotes(4800);
        p->processOn(path, warmUp.data(), nullptr, scratch.data(), 4800, activity);
        std::vector<double> work = signal;
        const std::vector<int> plan(sizes);
        for (int start = 0, call = 0; start < frames; ++call) {
            // The sizes repeat in order until the signal ends, and the last call is cut to the
            // frames that are left.
            const int n = std::min(plan[call % plan.size()], frames - start);
            p->processOn(path, work.data() + 2 * start, analysis ? analysis->data() + 2 * start : nullptr,
                         scratch.data(), n, activity);
            start += n;
        }
        std::vector<double> tail = after;
        // Every run processes the tail in a call of the same size, so a difference here comes from
        // state left behind by the earlier calls.
        p->processOn(path, tail.data(), nullptr, scratch.data(), 600, activity);
        work.insert(work.end(), tail.begin(), tail.end());
        work.push_back(activity);
        return work;
    };
    for (const std::vector<double>* analysis : {static_cast<const std::vector<double>*>(nullptr), &dry}) {
        // The reference is the portable path with the whole signal in one call. The loops below
        // run that same combination again, which also shows that a run is repeatable.
        const std::vector<double> whole = run(Path::portable, {frames}, analysis);
        for (const Path path : availablePaths()) {
            // Sizes 1, 7 and 65 are no multiples of the four doubles in an AVX2 register, so
            // remainders have to be handled as well. The last plan mixes short and long calls.
            for (std::initializer_list<int> sizes : {std::initializer_list<int>{frames}, {1}, {7}, {64}, {65}, {512},
                                                     {3, 64, 1, 130, 700, 63}}) {
                EXPECT_EQ(firstDifference(run(path, sizes, analysis), whole), -1)
                    << "path " << static_cast<int>(path) << ", calls of " << *sizes.begin()
                    << (analysis ? ", separate analysis" : "");
            }
        }
    }
}

TEST(PsychoacousticBassProcessor, KeepsTheRecordedOutputOfTwoNotes) {
    // Recorded from the per-frame formulation of the processor; any change of an operation or
    // of the order of operations shows here.
    struct Recorded {
        int frame;
        double left, right;
    };
    // Hexadecimal literals state each double exactly, with no decimal rounding, so the exact
    // comparisons below are meaningful. The frames are spread over the run, and 9599 is the last
    // one.
    const Recorded recorded[] = {
        {700, -0x1.28bed79b66a61p-2, -0x1.1ed3b8c4d7c2cp-2},
        {3000, -0x1.20d80e5398754p-2, -0x1.20af2f435b428p-2},
        {6001, -0x1.0e6d290775984p-2, -0x1.0f02b609e5094p-2},
        {9599, 0x1.2dfbc95971bbap-2, 0x1.5ef1df7c8183ep-2},
    };
    for (const PsychoacousticBassProcessor::BassKernelPath path : availablePaths()) {
        auto p = running(1.0);
        std::vector<double> work = twoNotes(9600);
        std::vector<double> scratch(PsychoacousticBassProcessor::scratchDoubles);
        float activity = 0;
        for (int start = 0; start < 9600; start += 512) {
            p->processOn(path, work.data() + 2 * start, nullptr, scratch.data(), std::min(512, 9600 - start), activity);
        }
        for (const Recorded& r : recorded) {
            EXPECT_EQ(work[2 * r.frame], r.left) << static_cast<int>(path) << " " << r.frame;
            EXPECT_EQ(work[2 * r.frame + 1], r.right) << static_cast<int>(path) << " " << r.frame;
        }
        // The end state is checked too, because a small drift in an envelope may not yet show in
        // the four recorded frames.
        EXPECT_EQ(p->gateEnv, 0x1.4a52e33ec8587p-2) << static_cast<int>(path);
        EXPECT_EQ(p->polyMix, 0x1.c0306e6fbb63ep-1) << static_cast<int>(path);
    }
}
