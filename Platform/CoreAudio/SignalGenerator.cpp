/*
 * Produces the interleaved stereo samples of one signal, block after block, and converts between
 * WAV files and float samples. A file signal is loaded once, when the generator is built. After
 * that the render calls share a frame counter and a noise state, which carry over from block to
 * block so that the output continues without a seam. Live streams and tones take paths of their
 * own; the other kinds go through a loop that makes one frame at a time.
 */
#include "Platform/CoreAudio/detail/SignalGenerator.hpp"

#include "Platform/CoreAudio/PlayerStream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>

namespace tavrix::coreaudio::detail {

namespace {
// The top byte is made unsigned before its shift; as an int, a byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void put32(std::ofstream& f, std::uint32_t v) {
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
    f.write(reinterpret_cast<char*>(b), 4);
}
void put16(std::ofstream& f, std::uint16_t v) {
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    f.write(reinterpret_cast<char*>(b), 2);
}
} // namespace

// Gives null when the file cannot be opened, is not RIFF/WAVE, or lacks a data chunk in an
// accepted encoding: 16, 24 or 32-bit integer, or 32-bit float.
std::shared_ptr<const WavData> readWav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return nullptr;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return nullptr;
    std::uint16_t fmtTag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::uint32_t dataSize = 0;
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        const std::uint32_t size = le32(&bytes[pos + 4]);
        const std::size_t body = pos + 8;
        // A chunk that claims more bytes than the file holds ends the walk; chunks read before it
        // still count.
        if (body + size > bytes.size()) break;
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && size >= 16) {
            fmtTag = le16(&bytes[body]);
            channels = le16(&bytes[body + 2]);
            rate = le32(&bytes[body + 4]);
            bits = le16(&bytes[body + 14]);
            // The extensible tag keeps the real encoding in the first two bytes of its sub-format,
            // at offset 24, hence the need for 26 bytes.
            if (fmtTag == 0xFFFE && size >= 26) fmtTag = le16(&bytes[body + 24]);
        } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            data = &bytes[body];
            dataSize = size;
        }
        // Chunks are padded to an even length: a 5-byte body at 20 puts the next chunk at 26.
        pos = body + size + (size & 1);
    }
    if (!data || channels == 0 || !((fmtTag == 1 && (bits == 16 || bits == 24 || bits == 32)) || (fmtTag == 3 && bits == 32)))
        return nullptr;
    auto wav = std::make_shared<WavData>();
    wav->channels = channels;
    wav->sampleRate = rate;
    const std::uint32_t step = bits / 8;
    const std::size_t count = dataSize / step;
    wav->samples.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * step;
        float v = 0;
        if (fmtTag == 3) {
            std::uint32_t u = le32(p);
            std::memcpy(&v, &u, 4);
        } else if (bits == 16) {
            v = float(std::int16_t(le16(p))) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes go to the top of the word and are shifted back down, which extends
            // the sign: 00 00 80 becomes -8388608, thus -1.0.
            std::int32_t s = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24)) >> 8;
            v = float(s) / 8388608.0f;
        } else {
            v = float(double(std::int32_t(le32(p))) / 2147483648.0);
        }
        wav->samples.push_back(v);
    }
    // Drops a partial last frame, so 7 samples in stereo become 6 and render can read a whole
    // frame at any index.
    wav->samples.resize(wav->samples.size() / channels * channels);
    return wav;
}

bool writeWavFloat(const std::string& path, std::uint32_t channels, double rate, const std::vector<float>& samples) {
    std::ofstream f(path, std::ios::binary);
    if (!f || channels == 0) return false;
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 4);
    f.write("RIFF", 4);
    // The 36 is the header after this field: 4 bytes of WAVE, 24 of format chunk and 8 of data
    // chunk heading.
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 3);
    put16(f, std::uint16_t(channels));
    put32(f, std::uint32_t(rate));
    // Bytes per second: 48000 Hz in stereo gives 384000.
    put32(f, std::uint32_t(rate) * channels * 4);
    put16(f, std::uint16_t(channels * 4));
    put16(f, 32);
    f.write("data", 4);
    put32(f, dataBytes);
    for (float s : samples) {
        std::uint32_t u;
        std::memcpy(&u, &s, 4);
        put32(f, u);
    }
    return bool(f);
}

// A zero state would stay zero in the noise generator, so a zero seed becomes 1. An unreadable
// file leaves the pointer null and plays as silence.
SignalGenerator::SignalGenerator(const Signal& s) : signal_(s), rng_(s.seed ? s.seed : 1) {
    if (s.kind == Signal::Kind::file) file_ = readWav(s.path);
}

// sin(φ0 + iω) by rotation, φ0 from the frame count at the start of each block: two sines a
// block instead of one a frame (the machine runs on the render's thread); over a block the
// rotation drifts by about 1e-13, far below a float's resolution.
void SignalGenerator::renderTone(float* out, std::uint32_t frames, double rate) {
    const double cyclesPerFrame = signal_.frequency / (rate > 0 ? rate : 48000.0);
    // Only the fraction of a cycle is kept, so the sine's argument stays small as the frame count
    // grows. At 1000 Hz and 48000 frames a second, frame 72 is 1.5 cycles in, which leaves 0.5 and
    // a phase of π.
    const double startCycles = std::fmod(cyclesPerFrame * double(frame_), 1.0);
    const double phase0 = 2.0 * std::numbers::pi * startCycles, step = 2.0 * std::numbers::pi * cyclesPerFrame;
    double s = std::sin(phase0), c = std::cos(phase0);
    const double sinStep = std::sin(step), cosStep = std::cos(step);
    for (std::uint32_t i = 0; i < frames; ++i) {
        out[2 * i] = out[2 * i + 1] = float(signal_.amplitude * s);
        // Held apart because the cosine's update on the next line still needs the old sine.
        const double next = s * cosStep + c * sinStep;
        c = c * cosStep - s * sinStep;
        s = next;
    }
    frame_ += frames;
}

void SignalGenerator::render(float* out, std::uint32_t frames, double rate) {
    using K = Signal::Kind;
    // Streams and tones fill the whole block and return here, so their cases in the switch below
    // are not reached.
    if (signal_.kind == K::stream) {
        if (signal_.stream)
            signal_.stream->read(out, frames);
        else
            std::fill(out, out + 2 * std::size_t(frames), 0.0f);
        frame_ += frames;
        return;
    }
    if (signal_.kind == K::tone) {
        renderTone(out, frames, rate);
        return;
    }
    const float amp = float(signal_.amplitude);
    for (std::uint32_t i = 0; i < frames; ++i, ++frame_) {
        float l = 0, r = 0;
        switch (signal_.kind) {
        case K::silence: break;
        case K::tone: break;
        case K::noise: {
            // xorshift64*: a fixed sequence for a fixed seed.
            auto next = [this] {
                rng_ ^= rng_ >> 12;
                rng_ ^= rng_ << 25;
                rng_ ^= rng_ >> 27;
                // The top 53 bits over 2^53 give a value from 0 up to but not including 1, then
                // stretched to -1 up to 1. Two draws a frame make left and right differ, and the
                // sequence does not depend on how frames are split into blocks.
                return double((rng_ * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 53) * 2.0 - 1.0;
            };
            l = float(next()) * amp;
            r = float(next()) * amp;
            break;
        }
        case K::file:
            if (file_ && !file_->samples.empty()) {
                const std::uint64_t count = file_->samples.size() / file_->channels;
                // The file loops: with 100 frames, frame 250 reads frame 50. Mono goes to both
                // sides, and channels past the second are not played.
                const float* f = &file_->samples[std::size_t(frame_ % count) * file_->channels];
                l = f[0];
                r = file_->channels > 1 ? f[1] : f[0];
            }
            break;
        case K::notANumber: l = r = std::numeric_limits<float>::quiet_NaN(); break;
        case K::positiveInfinity: l = r = std::numeric_limits<float>::infinity(); break;
        case K::negativeInfinity: l = r = -std::numeric_limits<float>::infinity(); break;
        case K::stream: break;
        }
        out[2 * i] = l;
        out[2 * i + 1] = r;
    }
}

} // namespace tavrix::coreaudio::detail
