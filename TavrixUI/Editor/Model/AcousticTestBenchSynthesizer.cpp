/*
 * Turns a signal choice and a sample rate into interleaved stereo floats, and translates the
 * signals to and from their raw names and pill titles. GeneratorState::make fixes the rate and the
 * frame counts, then render advances one frame index through the fade-in, the sweep's own tail and
 * a requested stop. Their product shapes the chosen waveform. Once isFinished is set it stays set,
 * and render writes silence from then on. The sweep readouts are computed from the same frame
 * index, so they follow what has been rendered.
 */
#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <numbers>

namespace tavrix {

namespace {

struct SignalRow {
    AcousticTestSignal signal;
    std::string_view raw;
    L10nKey shortTitleKey;
};

// The rows must stand in the enumerator order, because rowOf uses the signal's value as the index.
// A new signal needs its row at the same position.
constexpr std::array<SignalRow, 4> signalRows = {{
    {AcousticTestSignal::leftCheck, "leftCheck", L10nKey::testBenchLeftShort},
    {AcousticTestSignal::rightCheck, "rightCheck", L10nKey::testBenchRightShort},
    {AcousticTestSignal::pinkNoise, "pinkNoise", L10nKey::testBenchPinkShort},
    {AcousticTestSignal::logSweep, "logSweep", L10nKey::testBenchSweepShort},
}};

const SignalRow& rowOf(AcousticTestSignal signal) { return signalRows[static_cast<size_t>(signal)]; }

} // namespace

std::string_view toRaw(AcousticTestSignal signal) { return rowOf(signal).raw; }

// The match is exact, including case. An unknown name gives nullopt, not a default signal.
std::optional<AcousticTestSignal> acousticTestSignalFromRaw(std::string_view raw) {
    for (const SignalRow& row : signalRows)
        if (row.raw == raw) return row.signal;
    return std::nullopt;
}

std::string shortTitle(AcousticTestSignal signal, AppLanguage lang) { return L10n::tr(rowOf(signal).shortTitleKey, lang); }

namespace AcousticTestBenchSynthesizer {

std::optional<GeneratorState> GeneratorState::make(AcousticTestSignal signal, double sampleRate) {
    GeneratorState state;
    state.signal = signal;
    // The finite test comes before std::max, which cannot be relied on to replace a NaN. With 8000
    // as the floor, a fade has at least 160 frames, so the divisors fadeFrames and fadeFrames - 1
    // are never zero.
    const double r = std::isfinite(sampleRate) ? sampleRate : defaultSampleRate;
    state.sampleRate = std::max(r, minimumSampleRate);
    // At 48000 Hz the fade is 960 frames and the sweep 288000.
    const std::optional<int64_t> fade = roundedInt64(fadeSeconds * state.sampleRate);
    if (!fade) return std::nullopt;
    state.fadeFrames = *fade;
    // The sweep alone gets a length. The other signals run until fadeOutStartFrame is set.
    if (signal == AcousticTestSignal::logSweep) {
        state.finiteTotalFrames = roundedInt64(sweepSeconds * state.sampleRate);
        if (!state.finiteTotalFrames) return std::nullopt;
    }
    return state;
}

// xorshift64*: the top 24 bits of the scrambled state, scaled to [−1, 1).
double GeneratorState::nextWhite() noexcept {
    // A zero state would stay zero for good, so the seed has to be nonzero. The multiplied value
    // is only the output: the unmultiplied state is what gets stored.
    uint64_t s = rngState;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    rngState = s;
    return static_cast<double>((s * xorshiftMultiplier) >> 40) * 0x1p-23 - 1;
}

// The refined pink filter: six leaky integrators at spread poles plus a one-sample term.
double GeneratorState::nextPink(double w) noexcept {
    b0 = 0.99886 * b0 + 0.0555179 * w;
    b1 = 0.99332 * b1 + 0.0750759 * w;
    b2 = 0.969 * b2 + 0.153852 * w;
    b3 = 0.8665 * b3 + 0.3104856 * w;
    b4 = 0.55 * b4 + 0.5329522 * w;
    b5 = -0.7616 * b5 - 0.016898 * w;
    double q = b0 + b1 + b2 + b3 + b4 + b5 + b6;
    q = q + 0.5362 * w;
    // Stored after the sum, so the b6 in q is still the previous call's white sample. Moving this
    // line up would remove that delay.
    b6 = 0.115926 * w;
    return q;
}

namespace {
float finiteFloat(double x) noexcept {
    // A NaN or an infinity reaches the output as silence.
    const auto f = static_cast<float>(x);
    return std::isfinite(f) ? f : 0.0f;
}
} // namespace

bool GeneratorState::render(float* out, int64_t frameCount) noexcept {
    constexpr double pi = std::numbers::pi;
    for (int64_t i = 0; i < frameCount; ++i, out += 2) {
        // A signal can end in the middle of a buffer. The remaining frames still have to be
        // zeroed, and frameIndex no longer moves.
        if (isFinished) {
            out[0] = out[1] = 0.0f;
            continue;
        }
        const int64_t n = frameIndex;
        frameIndex = n + 1;
        const double t = static_cast<double>(n) / sampleRate;

        double g = 1;
        // Raised-cosine fade-in: frame 0 is silent, frame 480 of 960 has gain 0.5, and from frame
        // 960 the gain is 1.
        if (n == 0) g = 0;
        else if (n < fadeFrames) g = (1 - std::cos(pi * static_cast<double>(n) / static_cast<double>(fadeFrames))) / 2;

        double e = 1;
        if (finiteTotalFrames) {
            const int64_t T = *finiteTotalFrames;
            // With T = 288000 and a 960-frame fade, the tail starts at frame 287040 with gain 1
            // and reaches 0 at frame 287999, the last one, which also finishes the signal.
            if (n >= T - 1) {
                isFinished = true;
                e = 0;
            } else if (n >= T - fadeFrames) {
                const double h = static_cast<double>(n - (T - fadeFrames)) / static_cast<double>(fadeFrames - 1);
                e = (1 + std::cos(pi * std::min(h, 1.0))) / 2;
            }
        }
        bool stopped = false;
        if (fadeOutStartFrame) {
            // A stop counts from its own start frame: d = 0 still has full gain and d = 959 of a
            // 960-frame fade is silent and finishes the playback.
            const int64_t d = n - *fadeOutStartFrame;
            if (d >= fadeFrames - 1) {
                isFinished = true;
                stopped = true;
            } else {
                const double l = (1 + std::cos(pi * static_cast<double>(d) / static_cast<double>(fadeFrames - 1))) / 2;
                // The lower gain wins instead of multiplying, so a stop during the sweep's tail
                // neither raises the level nor fades it twice.
                if (l < e) e = l;
            }
        }
        // The fade-in is a factor of its own, so a stop before it is complete falls from the gain
        // reached so far.
        const double v = stopped ? 0.0 : g * e;
        const double a = v * level;

        double left = 0, right = 0;
        switch (signal) {
        case AcousticTestSignal::leftCheck:
        case AcousticTestSignal::rightCheck: {
            // The pulse swings between 0.36 and 1 and starts at its lowest point, because the sine
            // begins at -pi / 2.
            const double p = 0.68 + 0.32 * std::sin(pulseRadiansPerSecond * t - pi / 2);
            const bool isLeft = signal == AcousticTestSignal::leftCheck;
            const double w1 = isLeft ? 2764.601535159018 : 3287.683815751027;
            const double w2 = isLeft ? 5529.203070318036 : 6575.367631502054;
            // w2 is twice w1, so this adds a weak second harmonic. The weights sum to 1 and p is
            // at most 1, which keeps the peak within level, below the ceiling.
            const double x = std::clamp(a * p * (0.9 * std::sin(w1 * t) + 0.1 * std::sin(w2 * t)), -ceiling, ceiling);
            (isLeft ? left : right) = x;
            break;
        }
        case AcousticTestSignal::pinkNoise: {
            const double q = nextPink(nextWhite());
            // The envelope goes in before tanh, so the noise gets softer clipping as it fades. It
            // uses v, not a: pinkGain sets the noise level in place of level.
            left = right = ceiling * std::tanh(q * pinkGain * v / ceiling);
            break;
        }
        case AcousticTestSignal::logSweep: {
            const double u = std::min(t / sweepSeconds, 1.0);
            // The frequency grows by the factor 1000 over the sweep, from 20 Hz through about 632
            // Hz at u = 0.5 to 20 kHz. Subtracting 1 makes the phase start at 0.
            const double phi = sweepPhaseConstant * (std::pow(1000.0, u) - 1);
            left = right = std::clamp(a * std::sin(phi), -ceiling, ceiling);
            break;
        }
        }
        out[0] = finiteFloat(left);
        out[1] = finiteFloat(right);
    }
    return isFinished;
}

std::optional<double> GeneratorState::currentSweepFrequencyHz() const {
    if (signal != AcousticTestSignal::logSweep || !finiteTotalFrames) return std::nullopt;
    // frameIndex is the next frame to render and equals the total once the sweep is over, so it is
    // held at the last frame.
    const double frames = static_cast<double>(std::min(*finiteTotalFrames - 1, frameIndex));
    const double x = std::min(frames / sampleRate / sweepSeconds, 1.0);
    return sweepStartHz * std::pow(1000.0, x);
}

double GeneratorState::currentSweepProgress() const {
    if (signal != AcousticTestSignal::logSweep || !finiteTotalFrames) return 0;
    return std::min(static_cast<double>(frameIndex) / static_cast<double>(*finiteTotalFrames - 1), 1.0);
}

std::string frequencyLabel(double hz) {
    // The non-finite test has to come first, since std::clamp would let a NaN through.
    const double f = std::clamp(std::isfinite(hz) ? hz : sweepStartHz, sweepStartHz, sweepEndHz);
    // The C locale's digits whatever the process locale is.
    char text[32];
    const bool kilo = f >= 1000;
    // Whole hertz are rounded beforehand so that halves go up: 20.5 gives "21 Hz", where to_chars
    // alone would pick the even 20. 1234 gives "1.2 kHz".
    const auto end = std::to_chars(text, text + sizeof text, kilo ? f / 1000 : roundHalfAwayFromZero(f),
                                   std::chars_format::fixed, kilo ? 1 : 0).ptr;
    return std::string(text, end) + (kilo ? " kHz" : " Hz");
}

} // namespace AcousticTestBenchSynthesizer

} // namespace tavrix
