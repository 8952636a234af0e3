/*
 * Times searches of the shipped reference catalogue and the matching of an output device name
 * against it. All benchmarks here work on one list, loaded on first use and kept for the life of
 * the process. They fetch it before their timed loops, so loading never counts towards a result.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Presets/ReferenceProfileSearch.hpp"
#include "TestSupport/TestPaths.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrix;

namespace {

// The initializer runs once, whichever benchmark calls first, and later calls return the same
// list. The bundle path has to be set before catalog() is asked for, so both steps sit together in
// it. The reference stays valid because the list is static.
const std::vector<ReferenceProfileEntry>& shippedEntries() {
    static const std::vector<ReferenceProfileEntry> entries = [] {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        return ReferenceProfileCatalogStore::catalog().entries;
    }();
    return entries;
}

// Typing "sennheiser hd 600" into the reference tab's field: one search per keystroke.
void searchPerKeystroke(benchmark::State& state, AppLanguage language) {
    const auto& entries = shippedEntries();
    const std::string typed = "sennheiser hd 600";
    size_t found = 0;
    for (auto _ : state) {
        // Each prefix of the 17 characters is searched in turn, and summing the result sizes gives
        // DoNotOptimize one value that depends on all of them.
        for (size_t n = 1; n <= typed.size(); ++n)
            found += ReferenceProfileCatalogStore::search(
                         typed.substr(0, n), ReferenceProfileCategoryFilter::all, language, entries)
                         .size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = double(entries.size());
    // Unlike an iteration-invariant rate, kIsRate doesn't multiply by the iterations, so they are
    // multiplied in here. Inverted, the counter reads as seconds per search.
    state.counters["keystroke"] = benchmark::Counter(
        double(state.iterations() * typed.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SearchShippedCataloguePerKeystrokeEnglish(benchmark::State& state) {
    searchPerKeystroke(state, AppLanguage::en);
}
BENCHMARK(BM_SearchShippedCataloguePerKeystrokeEnglish)->Unit(benchmark::kMicrosecond);

// Outside English the localized names, summaries and titles are looked up for every entry.
void BM_SearchShippedCataloguePerKeystrokeGerman(benchmark::State& state) {
    searchPerKeystroke(state, AppLanguage::de);
}
BENCHMARK(BM_SearchShippedCataloguePerKeystrokeGerman)->Unit(benchmark::kMicrosecond);

// What the library computes for the device hint each time it is drawn.
void BM_MatchOutputDevice(benchmark::State& state) {
    const auto& entries = shippedEntries();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReferenceProfileCatalogStore::matchingEntry("Bob’s AirPods Pro", false, std::string(), entries));
}
BENCHMARK(BM_MatchOutputDevice)->Unit(benchmark::kMicrosecond);

} // namespace
