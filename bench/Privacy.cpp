#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A log line of the kind the core writes: a path in the home folder, a device identifier, an
// owner's device name and a hardware address among ordinary words.
std::string logLineOfLength(size_t length) {
    const std::string home = tavrix::homeDirectory().string();
    const std::string piece =
        "Info: route 'Alice's AirPods Pro' uid=AppleUSBAudioEngine:Vendor:Model:12:1 mac " +
        std::string("3c:22:fb:01:02:03 saved ") + home + "/Library/x.json; ";
    std::string line;
    while (line.size() < length)
        line += piece;
    line.resize(length);
    return line;
}

void BM_RedactForDiskLog(benchmark::State& state) {
    const std::string line = logLineOfLength(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tavrix::PrivacyRedactor::redactForDiskLog(line));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_RedactForDiskLog)->Arg(200)->Arg(4096);

// The common case: a line with nothing to redact.
void BM_RedactForDiskLogPlain(benchmark::State& state) {
    std::string line;
    while (line.size() < size_t(state.range(0)))
        line += "Info: engine running at 48000 Hz, buffer 512 frames, taps 3 ";
    line.resize(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tavrix::PrivacyRedactor::redactForDiskLog(line));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_RedactForDiskLogPlain)->Arg(200)->Arg(4096);

struct TemporaryLogFolder {
    TemporaryLogFolder() {
        std::string pattern = (fs::temp_directory_path() / "tavrix-bench-log-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~TemporaryLogFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Lines per second through one writer, the lock held for redaction and file I/O alike; with
// several threads they queue on that lock. Rotation at the usual size is part of the cost.
void BM_LogMsg(benchmark::State& state) {
    static TemporaryLogFolder* folder = nullptr;
    static tavrix::SafeFileLogger* logger = nullptr;
    if (state.thread_index() == 0) {
        folder = new TemporaryLogFolder;
        logger = new tavrix::SafeFileLogger(folder->path / "Tavrix.log");
    }
    const std::string line = logLineOfLength(200);
    for (auto _ : state)
        logger->log(line);
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (state.thread_index() == 0) {
        delete logger;
        delete folder;
    }
}
BENCHMARK(BM_LogMsg)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
