// One tick of the workspace's process watch, which the core runs once a second for the life of
// the program: while nothing starts or ends, on a /proc-like folder of 300 processes (a tenth of
// them named by a desktop entry) and on this machine's /proc, both when a pid was handed out and
// the tick lists the table and when none was and it skips the listing; in a second in which ten
// begin and ten end; and the description of one new process, its cost each time one begins.
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace tavrix;

constexpr int processes = 300;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void makeProcess(const fs::path& proc, const fs::path& data, int i) {
    const bool named = i % 10 == 0;
    const std::string program = named ? "player" + std::to_string(i) : "daemon" + std::to_string(i);
    const fs::path exe = "/usr/bin/" + program;
    if (named && !data.empty())
        writeFile(data / "applications" / ("org.example." + program + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Player " + std::to_string(i) +
                      "\nExec=" + exe.string() + "\n");
    const fs::path dir = proc / std::to_string(1000 + i);
    fs::create_directories(dir);
    fs::create_symlink(exe, dir / "exe");
    writeFile(dir / "comm", program + "\n");
    writeFile(dir / "stat", std::to_string(1000 + i) + " (" + program +
                                ") S 1 1 1 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 " +
                                std::to_string(4000 + i) + " 1000000 100 0");
    writeFile(dir / "cmdline", exe.string() + std::string(1, '\0'));
    writeFile(dir / "cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
}

struct FakeDesktop {
    fs::path root = fs::temp_directory_path() / ("tavrix-bench-proc-" + std::to_string(getpid()));
    fs::path proc = root / "proc";
    fs::path data = root / "share";

    FakeDesktop() {
        fs::remove_all(root);
        for (int i = 0; i < processes; ++i)
            makeProcess(proc, data, i);
    }
    // Of our own pid namespace, the initial one or another, with a last pid that stays.
    explicit FakeDesktop(bool initialNamespace) : FakeDesktop() {
        writeFile(proc / "loadavg", "0.08 0.12 0.10 1/400 " + std::to_string(1000 + processes) + "\n");
        const fs::path self = proc / std::to_string(getpid());
        fs::create_directories(self / "ns");
        fs::create_symlink(initialNamespace ? "pid:[4026531836]" : "pid:[4026532201]", self / "ns/pid");
        fs::create_symlink(std::to_string(getpid()), proc / "self");
    }
    ~FakeDesktop() { fs::remove_all(root); }
};

// This machine's /proc, without its applications, bundles or icons.
workspace::SystemWorkspace::Options machineOptions() {
    workspace::SystemWorkspace::Options options;
    options.dataFolders = std::vector<std::string>{};
    options.applicationFolders = {"/nonexistent"};
    options.iconTheme = "";
    options.log = [](const std::string&) {};
    return options;
}

workspace::SystemWorkspace::Options fakeOptions(const FakeDesktop& desktop) {
    auto options = machineOptions();
    options.procRoot = desktop.proc.string();
    options.dataFolders = std::vector<std::string>{desktop.data.string()};
    return options;
}

void runTicks(benchmark::State& state, workspace::SystemWorkspace::Options options) {
    dispatch::ManualDispatch manual;
    workspace::SystemWorkspace ws(options);
    ws.startWatchingProcesses(1.0);
    manual.advance(1.0); // the first tick after the start
    for (auto _ : state)
        manual.advance(1.0);
    ws.stopWatchingProcesses();
}

// Without a loadavg every tick lists.
void BM_ProcessWatchTick(benchmark::State& state) {
    FakeDesktop desktop;
    runTicks(state, fakeOptions(desktop));
    state.counters["processes"] = processes;
}
BENCHMARK(BM_ProcessWatchTick)->Unit(benchmark::kMicrosecond);

// In the initial pid namespace nine ticks in ten read loadavg alone; in another, where every
// process is an application here, each tick lists, as a lookup of each would cost more.
void BM_ProcessWatchTickWhileNoPidIsHandedOut(benchmark::State& state) {
    FakeDesktop desktop(state.range(0) == 1);
    runTicks(state, fakeOptions(desktop));
    state.counters["processes"] = processes;
}
BENCHMARK(BM_ProcessWatchTickWhileNoPidIsHandedOut)
    ->ArgName("initialNamespace")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

// A busy second: ten processes of 300 begin, and the ten of the second before end.
void BM_ProcessWatchTickWithLaunches(benchmark::State& state) {
    constexpr int launches = 10;
    FakeDesktop desktop;
    dispatch::ManualDispatch manual;
    workspace::SystemWorkspace ws(fakeOptions(desktop));
    ws.startWatchingProcesses(1.0);
    int next = processes;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = next - launches; i < next; ++i)
            if (i >= processes) fs::remove_all(desktop.proc / std::to_string(1000 + i));
        for (int i = next; i < next + launches; ++i)
            makeProcess(desktop.proc, {}, i);
        next += launches;
        state.ResumeTiming();
        manual.advance(1.0);
    }
    ws.stopWatchingProcesses();
    state.counters["launches"] = launches;
}
BENCHMARK(BM_ProcessWatchTickWithLaunches)->Unit(benchmark::kMicrosecond);

// What a tick cannot go below: listing the same folder's pids.
void BM_ListProcessIDs(benchmark::State& state) {
    FakeDesktop desktop;
    process::ProcProcessInformation table(desktop.proc.string());
    for (auto _ : state)
        benchmark::DoNotOptimize(table.processIDs());
    state.counters["processes"] = processes;
}
BENCHMARK(BM_ListProcessIDs)->Unit(benchmark::kMicrosecond);

// The last pid loadavg tells, to count the ticks a pid handed out made list.
long lastPID() {
    std::ifstream in("/proc/loadavg");
    std::string field;
    for (int i = 0; i < 5; ++i)
        in >> field;
    return std::atol(field.c_str());
}

void countProcesses(benchmark::State& state) {
    std::error_code ec;
    int count = 0;
    for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        count += std::isdigit(static_cast<unsigned char>(it->path().filename().string()[0])) ? 1 : 0;
    state.counters["processes"] = count;
}

// Quiet but for what this machine's other processes start between two ticks (pidsHandedOut a
// tick); every tenth tick lists.
void BM_ProcessWatchTickOnThisMachine(benchmark::State& state) {
    const long first = lastPID();
    runTicks(state, machineOptions());
    state.counters["pidsHandedOut"] =
        benchmark::Counter(double(lastPID() - first), benchmark::Counter::kAvgIterations);
    countProcesses(state);
}
BENCHMARK(BM_ProcessWatchTickOnThisMachine)->Unit(benchmark::kMicrosecond);

// A thread started before each tick hands out a pid, so each one lists: a quiet tick as it was.
void BM_ProcessWatchListingTickOnThisMachine(benchmark::State& state) {
    dispatch::ManualDispatch manual;
    workspace::SystemWorkspace ws(machineOptions());
    ws.startWatchingProcesses(1.0);
    manual.advance(1.0);
    for (auto _ : state) {
        state.PauseTiming();
        std::thread([] {}).join();
        state.ResumeTiming();
        manual.advance(1.0);
    }
    ws.stopWatchingProcesses();
    countProcesses(state);
}
BENCHMARK(BM_ProcessWatchListingTickOnThisMachine)->Unit(benchmark::kMicrosecond);

// What a launch costs: the description of one process.
void BM_DescribeProcess(benchmark::State& state) {
    FakeDesktop desktop;
    workspace::SystemWorkspace ws(fakeOptions(desktop));
    pid_t pid = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ws.describe(pid));
        pid = pid == 1000 + processes - 1 ? 1000 : pid + 1;
    }
}
BENCHMARK(BM_DescribeProcess)->Unit(benchmark::kMicrosecond);

void BM_DescribeProcessOnThisMachine(benchmark::State& state) {
    workspace::SystemWorkspace ws(machineOptions());
    for (auto _ : state)
        benchmark::DoNotOptimize(ws.describe(getpid()));
}
BENCHMARK(BM_DescribeProcessOnThisMachine)->Unit(benchmark::kMicrosecond);

} // namespace
