/*
 * Times parsing of the two import text forms, the fit of a point curve to a set of bands, and the
 * export of a preset as text. Each benchmark builds its input once, ahead of the timed loop, so
 * only the parser, fit or exporter is measured. Results go through DoNotOptimize, as the compiler
 * could otherwise drop work whose result goes unused.
 */
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/GraphicEQFit.hpp"
#include "TavrixUI/Profiles/Model/PresetExport.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace tavrix;

namespace {

// Text just under the import limits: 9,999 lines, each a filter with a long trailing comment.
std::string largestParametricText() {
    std::string text = "Preamp: -6.3 dB\n";
    // Whichever limit comes first ends the loop. A line adds 210 bytes with its newline, so
    // starting one only below the limit less 220 leaves the text at least 10 bytes short of it.
    for (int i = 1; text.size() < size_t(InputSanitizer::maxImportBytes) - 220 && i < 9999; ++i) {
        std::string line = "Filter " + std::to_string(i) + ": ON PK Fc " +
                           std::to_string(20 + (i * 37) % 19000) + " Hz Gain -3.5 dB Q 1.41 # ";
        // Pads the trailing comment with x up to 209 characters, which makes all filter lines
        // equally long whatever the digits of their number and frequency.
        line.resize(209, 'x');
        text += line + "\n";
    }
    return text;
}

// As many GraphicEQ lines of 4,000-character point lists as the limits allow.
std::string largestGraphicEQText() {
    std::string text;
    int k = 0;
    while (text.size() < size_t(InputSanitizer::maxImportBytes) - 4100) {
        std::string line = "GraphicEQ: ";
        // Each point takes 16 characters, such as "20.00000 0.171; " for the first. After the 11
        // of the prefix, 249 points bring a line to 3,995, which stays under 4,000 and fits the
        // 4,100 bytes the outer loop keeps free.
        while (line.size() < 3980) {
            // k runs on from line to line, so the sweep from 20 Hz to just under 20 kHz spans
            // about 20 lines before it starts again at 20 Hz.
            const double f = 20 * std::pow(1000.0, double(k++ % 5000) / 5000.0);
            line += std::to_string(f).substr(0, 8) + " " +
                    std::to_string(std::sin(f / 700) * 6).substr(0, 5) + "; ";
        }
        text += line + "\n";
    }
    return text;
}

// Needs n of 2 or more for a usable curve, since n - 1 is the divisor: a single point would get
// 0/0 as its position. Both ends are included, so of 127 points the first lies at 20 Hz, number 63
// (from zero) at about 632 Hz and the last at 20 kHz, with gains between -8 and 4 dB.
std::vector<AutoEQParser::GraphicEQPoint> curve(size_t n) {
    std::vector<AutoEQParser::GraphicEQPoint> points;
    for (size_t i = 0; i < n; ++i) {
        const double f = 20 * std::pow(1000.0, double(i) / double(n - 1));
        points.push_back({f, 6 * std::sin(std::log10(f) * 4) - 2});
    }
    return points;
}

// The worst a file or paste can cost before the confirmation appears.
void BM_ParseParametricText2MiB(benchmark::State& state) {
    const std::string text = largestParametricText();
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoEQParser::parse(text, std::nullopt, AppLanguage::en));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseParametricText2MiB)->Unit(benchmark::kMillisecond);

void BM_ParseGraphicEQText2MiB(benchmark::State& state) {
    const std::string text = largestGraphicEQText();
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoEQParser::parse(text, std::nullopt, AppLanguage::en));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseGraphicEQText2MiB)->Unit(benchmark::kMillisecond);

// A published GraphicEQ file: 127 points fitted with 31 bands.
void BM_FitGraphicEQ127Points(benchmark::State& state) {
    const auto points = curve(127);
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoEQParser::fitGraphicEQ(points, AutoEQParser::isoCentreFrequencies));
}
BENCHMARK(BM_FitGraphicEQ127Points)->Unit(benchmark::kMicrosecond);

// The largest grid the fit works on.
void BM_FitGraphicEQ160Points(benchmark::State& state) {
    const auto points = curve(160);
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoEQParser::fitGraphicEQ(points, AutoEQParser::isoCentreFrequencies));
}
BENCHMARK(BM_FitGraphicEQ160Points)->Unit(benchmark::kMicrosecond);

void BM_ExportEqualizerAPOText32Bands(benchmark::State& state) {
    EQPreset preset;
    preset.preamp = -4.2;
    for (int i = 0; i < 32; ++i) {
        EQBand b;
        b.freq = 20 * std::pow(1000.0, i / 31.0);
        // Gains cycle through -2.5, -1.5, -0.5, 0.5 and 1.5 dB, so no band is flat.
        b.gain = (i % 5) - 2.5;
        b.q = 1.41;
        preset.bands.push_back(b);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoEQParser::exportEqualizerAPOText(preset, "Bench"));
}
BENCHMARK(BM_ExportEqualizerAPOText32Bands)->Unit(benchmark::kMicrosecond);

} // namespace
