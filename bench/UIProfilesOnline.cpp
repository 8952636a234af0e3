/*
 * Times the online catalogue's path from index text to search results: parsing the list, building
 * the search index from the parsed entries, and querying it as a name is typed. All three stages
 * start from the same generated text, so their figures describe one catalogue. Each benchmark
 * prepares the stages before its own outside the timed loop, which keeps their costs apart.
 */
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"
#include "TavrixUI/Profiles/Model/AutoEQSearchIndex.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrix;

namespace {

// An index the size of the published one: 8,900 list lines in its shapes (with and without a
// rig, parentheses in folder names, several sources and form factors) under a heading.
std::string publishedSizeIndex() {
    static const char* const brands[] = {"1MORE", "AKG", "Audio-Technica", "Beyerdynamic", "Bose", "HIFIMAN",
                                         "Moondrop", "Sennheiser", "Sony", "ZMF"};
    // folder is already percent-encoded because it goes into the link as it is, while rig is the
    // plain text shown after "on"; a null rig leaves that part out.
    struct Source {
        const char* name;
        const char* folder;
        const char* rig;
    };
    static const Source sources[] = {
        {"oratory1990", "over-ear", nullptr},     {"crinacle", "GRAS%2043AG-7%20over-ear", "GRAS 43AG-7"},
        {"crinacle", "711%20in-ear", "711"},          {"Rtings", "earbud", nullptr},
        {"Innerfidelity", "in-ear", nullptr},         {"HypetheSonics", "GRAS%20RA0045%20in-ear", "GRAS RA0045"},
        {"vandrel", "over-ear", nullptr},
    };
    std::string text = "# Index\nThis is a list of all equalization profiles.\n\n";
    for (int i = 0; i < 8'900; ++i) {
        const std::string brand = brands[i % 10];
        const Source& source = sources[i % 7];
        const std::string model = brand + " Model " + std::to_string(i) + (i % 3 == 0 ? " (ANC On)" : "");
        std::string folder = model;
        // Encodes spaces only, turning "Model 7 (ANC On)" into "Model%207%20(ANC%20On)", so the
        // parentheses stay bare inside the link's own. The search can resume at the same position
        // because the inserted text holds no space.
        for (size_t at = 0; (at = folder.find(' ', at)) != std::string::npos;) folder.replace(at, 1, "%20");
        text += "- [" + model + "](./" + source.name + "/" + source.folder + "/" + folder + ") by " + source.name;
        if (source.rig) text += std::string(" on ") + source.rig;
        text += '\n';
    }
    return text;
}

void BM_ParsePublishedSizeIndex(benchmark::State& state) {
    const std::string text = publishedSizeIndex();
    size_t entries = 0;
    for (auto _ : state) {
        const auto parsed = AutoEQIndexParser::parseIndex(text);
        // Kept outside the loop because parsed ends with each pass; its destruction is part of the
        // measured time.
        entries = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    state.counters["entries"] = double(entries);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParsePublishedSizeIndex)->Unit(benchmark::kMillisecond);

// Done once per loaded catalogue.
void BM_BuildSearchIndex(benchmark::State& state) {
    const auto entries = AutoEQIndexParser::parseIndex(publishedSizeIndex());
    for (auto _ : state) {
        // A new index every pass, so the time covers both building it and tearing it down.
        AutoEQSearchIndex index(entries);
        benchmark::DoNotOptimize(index.items().data());
    }
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_BuildSearchIndex)->Unit(benchmark::kMillisecond);

// Typing "sennheiser model 12" one key at a time: one search per keystroke, as the online tab
// runs them, 25 results each; the time is per keystroke.
void BM_SearchPerKeystroke(benchmark::State& state) {
    const AutoEQSearchIndex index(AutoEQIndexParser::parseIndex(publishedSizeIndex()));
    const std::string typed = "sennheiser model 12";
    const auto filter = static_cast<AutoEQSourceFilter>(state.range(0));
    for (auto _ : state) {
        // Searches for "s", "se", "sen" and so on up to the full 19 characters, so one iteration
        // is 19 searches, from the broadest query to the narrowest.
        for (size_t n = 1; n <= typed.size(); ++n) benchmark::DoNotOptimize(index.search(typed.substr(0, n), filter, 25));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(typed.size()));
    // The rate multiplies 19 by the iterations and divides by the time; inverting it gives seconds
    // per search. A pass of 190 µs would show as 10 µs.
    state.counters["per keystroke"] =
        benchmark::Counter(double(typed.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchPerKeystroke)
    ->Arg(int(AutoEQSourceFilter::all))
    ->Arg(int(AutoEQSourceFilter::ostrevin))
    ->Unit(benchmark::kMicrosecond);

} // namespace
