#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double fs = 48000;
constexpr int block = 128;
constexpr int steadyFrames = 9600;

/// The band cascade as the render runs it for static bands: every slot of activeSlotMask in
/// ascending order, gliding over its ramp. A slot fading out whose ramp has ended has reached
/// its neutral form and passes its input; its silent ring-down does not touch the signal.
void runBandCascade(DSPProcessor& p, double* buffer, int n) {
    DSPRenderState& r = tavrix::test::writableRenderState(p);
    for (int s = 0; s < DSPProcessor::bandFilterSlots; ++s) {
        if (!((r.activeSlotMask >> s) & 1)) continue;
        const bool wanted = (r.targetActiveMask >> s) & 1;
        if (!wanted && r.svfRampRemaining[s] < 1) continue;
        processRampedSVF(buffer, n, r.svfRampRemaining[s], r.svfCurrentCoeffs[s], r.svfTargetCoeffs[s], r.svfStates[s]);
        r.svfRampRemaining[s] -= std::min(r.svfRampRemaining[s], n);
    }
}

/// A 1 kHz sine through the processor's bands, cycle by cycle with the take step at the start
/// of each, as the render does; returns the left channel.
class SinePlayer {
public:
    explicit SinePlayer(DSPProcessor& p) : p_(p) {}

    void play(int frames, std::vector<double>& out) {
        std::vector<double> buffer(2 * block);
        for (int done = 0; done < frames; done += block) {
            p_.takePendingDSPSlot();
            for (int i = 0; i < block; ++i) {
                const double x = 0.5 * std::sin(2 * std::numbers::pi * 1000 * double(phase_++) / fs);
                buffer[2 * i] = buffer[2 * i + 1] = x;
            }
            runBandCascade(p_, buffer.data(), block);
            for (int i = 0; i < block; ++i) out.push_back(buffer[2 * i]);
        }
    }

private:
    DSPProcessor& p_;
    long phase_ = 0;
};

void compile(DSPProcessor& p, const std::vector<EQBand>& bands) {
    EQPreset preset;
    preset.bands = bands;
    p.updateEQParameters(preset, false, std::nullopt, false, false, std::nullopt, fs, 0, QuickEQOffset::zero(), 96,
                         std::nullopt, std::nullopt, std::nullopt);
}

/// The largest |y[n+1] - 2 y[n] + y[n-1]| for n in [from, to).
double maxSecondDifference(const std::vector<double>& y, int from, int to) {
    double m = 0;
    for (int n = std::max(from, 1); n < std::min<int>(to, int(y.size()) - 1); ++n)
        m = std::max(m, std::fabs(y[n + 1] - 2 * y[n] + y[n - 1]));
    return m;
}

EQBand peak1k() {
    EQBand b;
    b.id = UUID::random();
    b.type = FilterType::peaking;
    b.freq = 1000;
    b.q = 1;
    b.gain = 6;
    return b;
}

} // namespace

TEST(BandChangeClick, ChangingABandWhileASinePlaysStepsNoMoreThanTheSteadySignalDoes) {
    struct Row {
        const char* change;
        std::function<std::vector<EQBand>(EQBand)> edit;
        /// Controls: the change applied at once, with the filter state cleared or kept.
        enum { glide, snap, jump } how = glide;
    };
    const Row rows[] = {
        {"gain +6 to -6 dB", [](EQBand b) { b.gain = -6; return std::vector{b}; }},
        {"type peaking to low shelf", [](EQBand b) { b.type = FilterType::lowshelf; return std::vector{b}; }},
        {"type peaking to high shelf", [](EQBand b) { b.type = FilterType::highshelf; return std::vector{b}; }},
        {"frequency 1 to 4 kHz", [](EQBand b) { b.freq = 4000; return std::vector{b}; }},
        {"replaced by another band", [](EQBand) {
             EQBand other = peak1k();
             other.gain = -9;
             return std::vector{other};
         }},
        {"switched off", [](EQBand b) { b.enabled = false; return std::vector{b}; }},
    };
    // The measure must see a click when there is one: the same change applied at once.
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.push_back({"gain +6 to -6 dB snapped", rows[0].edit, Row::snap});
    all.push_back({"gain +6 to -6 dB jumped, state kept", rows[0].edit, Row::jump});

    for (const Row& r : all) {
        DSPProcessor p;
        SinePlayer player(p);
        const EQBand band = peak1k();
        compile(p, {band});
        std::vector<double> y;
        player.play(steadyFrames, y);

        compile(p, r.edit(band));
        if (r.how == Row::snap) tavrix::test::writableRenderState(p).snapFiltersNext = true;
        if (r.how == Row::jump) {
            p.takePendingDSPSlot();
            tavrix::test::writableRenderState(p).svfCurrentCoeffs[0] = tavrix::test::writableRenderState(p).svfTargetCoeffs[0];
            tavrix::test::writableRenderState(p).svfRampRemaining[0] = 0;
        }
        player.play(2 * steadyFrames, y);

        const double before = maxSecondDifference(y, steadyFrames / 2, steadyFrames);
        const double after = maxSecondDifference(y, 2 * steadyFrames, 3 * steadyFrames);
        const double across = maxSecondDifference(y, steadyFrames - 2, steadyFrames + 2000);
        const double steady = std::max(before, after);
        if (r.how != Row::glide) {
            EXPECT_GT(across, 2 * steady) << r.change;
        } else {
            // A glide moves the band's phase, which briefly compresses the waveform: a few
            // percent above the steady level, where a jump is several times it.
            EXPECT_LE(across, 1.08 * steady) << r.change << ": before " << before << ", after " << after;
        }
    }
}
