/*
 * Runs a private PipeWire and WirePlumber session with null devices in a temporary folder, and
 * plays, records and measures tones through it. The constructor writes the configuration, points
 * this process's XDG_RUNTIME_DIR at the folder and starts the session, so it must come before any
 * client connects. Queries run the PipeWire command line tools in the same environment and parse
 * what they print. Since the graph changes asynchronously, the waiting methods poll until a state
 * appears or a timeout passes. Started programs stay on a list until they are stopped or the
 * destructor kills them.
 */
#include "TestSupport/PipeWireDaemon.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tavrix::test {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The integers go out in the host's byte order, which is what RIFF expects on a little-endian
// machine.
void writeFloatWAV(const std::string& path, const std::vector<float>& interleaved, std::uint32_t channels,
                   std::uint32_t rate) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = std::uint32_t(interleaved.size() * 4);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(std::uint16_t(channels));
    u32(rate);
    // Bytes per second: stereo at 48000 Hz gives 48000 * 2 * 4 = 384000.
    u32(rate * channels * 4);
    u16(std::uint16_t(channels * 4));
    u16(32);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
}

/// The float samples of a WAV file pw-record wrote (float32, any chunk order).
std::vector<float> readFloatWAV(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0) return out;
    std::size_t at = 12;
    // Walks the chunks, each a 4-byte name and a 4-byte size, until "data" turns up. A file
    // without it gives an empty result.
    while (at + 8 <= data.size()) {
        std::uint32_t size;
        std::memcpy(&size, data.data() + at + 4, 4);
        const bool isData = data.compare(at, 4, "data") == 0;
        at += 8;
        if (isData) {
            // The stated size is capped at the bytes really there, and a trailing part of a float
            // is dropped.
            std::size_t n = std::min<std::size_t>(size, data.size() - at) / 4;
            // Neither 0 nor 0xFFFFFFFF is a usable length; a header that was not completed can
            // hold them. Everything up to the end of the file then counts as samples.
            if (size == 0 || size == 0xFFFFFFFFu) n = (data.size() - at) / 4;
            out.resize(n);
            if (n > 0) std::memcpy(out.data(), data.data() + at, n * 4);
            return out;
        }
        // RIFF pads chunks to an even length, so a chunk of 5 bytes moves on by 6.
        at += size + (size & 1);
    }
    return out;
}

// Reads until end of file or an error. On a pipe the end comes once every copy of the write end is
// closed, so the caller must close its own first.
std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    return out;
}

} // namespace

// Failures are reported through error_ instead of an exception where a step is checked here;
// start() sets the text for its own failures.
PipeWireDaemon::PipeWireDaemon(PipeWireDaemonOptions options) : options_(options) {
    char pattern[] = "/tmp/tavrix-pipewire-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "no temporary folder";
        return;
    }
    root_ = pattern;
    runtime_ = root_ + "/run";
    for (const char* d : {"/run", "/state", "/config", "/data", "/conf", "/sounds"}) fs::create_directories(root_ + d);
    // The XDG rules ask for a runtime folder that its owner alone can enter.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    writeConfig();
    // The flag tells a variable that was unset from one that was empty, so the destructor can
    // restore either.
    if (const char* prev = std::getenv("XDG_RUNTIME_DIR")) {
        hadRuntime_ = true;
        previousRuntime_ = prev;
    }
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // libpipewire prefers these two over XDG_RUNTIME_DIR when it looks for a socket. Left set,
    // they could lead clients in this process to another daemon.
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    unsetenv("PIPEWIRE_REMOTE");
    ready_ = start();
}

PipeWireDaemon::~PipeWireDaemon() {
    // Each player has its own process group from spawn(), so the group kill in stop() would not
    // reach it.
    for (pid_t p : players_) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    stop();
    if (hadRuntime_)
        setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // Any value of the variable, even an empty one, keeps the folder and its logs for inspection.
    // The error code keeps a failed removal from throwing out of the destructor.
    if (!root_.empty() && !std::getenv("TAVRIX_KEEP_PIPEWIRE")) fs::remove_all(root_, ignored);
}

void PipeWireDaemon::writeConfig() {
    std::ostringstream positions;
    static const char* const names[] = {"FL", "FR", "FC", "LFE", "RL", "RR", "SL", "SR"};
    // The first eight channels have speaker names and later ones are numbered: 10 channels end in
    // "SL SR AUX8 AUX9".
    for (std::uint32_t c = 0; c < options_.speakerChannels; ++c)
        positions << (c < 8 ? names[c] : ("AUX" + std::to_string(c)).c_str()) << ' ';
    // The priorities rank Speakers (1000) above Headphones (900), which makes Speakers the default
    // that start() waits for. Without them there is no ranking to rely on.
    auto sink = [&](const std::string& name, const std::string& position, int priority) {
        const std::string priorities = options_.sinkPriorities ? " priority.session = " + std::to_string(priority) +
                                                                     " priority.driver = " + std::to_string(priority)
                                                               : "";
        return "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \"" + name +
               "\" node.description = \"" + name + "\" media.class = \"Audio/Sink\" audio.position = [ " + position +
               "] monitor.channel-volumes = true object.linger = true" + priorities + " } }\n";
    };
    std::ofstream f(root_ + "/conf/pipewire.conf");
    // The single allowed rate keeps the graph from switching to a stream's own rate. Rates are
    // rounded to whole numbers because the configuration takes integers. Without the client-node
    // module, clients cannot provide streams of their own.
    f << "context.properties = {\n"
         "  core.daemon = true\n  core.name = pipewire-0\n"
         "  default.clock.rate = "
      << std::lround(options_.rate) << "\n  default.clock.allowed-rates = [ " << std::lround(options_.rate)
      << " ]\n  default.clock.quantum = " << options_.quantum
      << "\n  default.clock.min-quantum = 16\n  default.clock.max-quantum = " << options_.quantumLimit
      << "\n  default.clock.quantum-limit = " << options_.quantumLimit
      << "\n"
         "  support.dbus = false\n  mem.allow-mlock = false\n}\n"
         "context.spa-libs = {\n  audio.convert.* = audioconvert/libspa-audioconvert\n"
         "  support.* = support/libspa-support\n}\n"
         "context.modules = [\n"
         "  { name = libpipewire-module-protocol-native }\n  { name = libpipewire-module-metadata }\n"
         "  { name = libpipewire-module-spa-node-factory }\n"
      << (options_.clientNodes ? "  { name = libpipewire-module-client-node }\n" : "")
      << "  { name = libpipewire-module-access }\n  { name = libpipewire-module-adapter }\n"
         "  { name = libpipewire-module-link-factory }\n  { name = libpipewire-module-session-manager }\n"
         "]\n"
         "context.objects = [\n"
         "  { factory = spa-node-factory args = { factory.name = support.node.driver node.name = Dummy-Driver"
         " node.group = pipewire.dummy priority.driver = 20000 } }\n"
         "  { factory = spa-node-factory args = { factory.name = support.node.driver node.name = "
         "Freewheel-Driver"
         " priority.driver = 19000 node.group = pipewire.freewheel node.freewheel = true } }\n"
      << sink("Speakers", positions.str(), 1000)
      << sink("Headphones", "FL FR ", 900)
      // A null sink is an Audio/Sink; as a source WirePlumber takes it only in the virtual class.
      << "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \"Microphone\""
         " node.description = \"Microphone\" media.class = \"Audio/Source/Virtual\" audio.position = [ MONO ]"
         " object.linger = true priority.session = 2000 priority.driver = 800 } }\n"
         "]\n";
}

// Serves spawn() twice: as the entries to add and as the names to drop from the inherited
// environment. A separate state folder keeps WirePlumber from picking up the user's remembered
// defaults.
std::vector<std::string> PipeWireDaemon::environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_, "XDG_STATE_HOME=" + root_ + "/state",
            "XDG_CONFIG_HOME=" + root_ + "/config", "XDG_DATA_HOME=" + root_ + "/data"};
}

// Starts a program in the private environment and returns its pid at once; the caller must reap
// it. With outFd, standard output goes there and errors go to tools.log, so that messages do not
// mix with output to be parsed. Otherwise both go to logPath.
pid_t PipeWireDaemon::spawn(const std::vector<std::string>& argv, const std::string& logPath, int outFd,
                            const std::vector<std::string>& moreEnvironment) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // Names are compared up to and including the "=", so a variable whose name merely begins
        // the same is kept.
        for (const auto& mine : environment())
            replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        // Inherited PipeWire settings and the user's bus address would tie the child to the
        // session outside.
        if (!replaced && entry.rfind("PIPEWIRE_", 0) != 0 && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.push_back(entry);
    }
    for (const auto& mine : environment()) env.push_back(mine);
    // Added after the filter, so a PIPEWIRE_ variable given by the caller does get through.
    for (const auto& more : moreEnvironment)
        env.push_back(more);
    // These arrays point into argv and env, so neither may change from here until the exec.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leads a new process group whose id is its pid; stop() uses that to kill the
        // whole session with one signal.
        setpgid(0, 0);
        // The signal comes when the thread that forked ends, so that thread must outlive the
        // child. Grandchildren do not inherit the setting, hence the watching loop in the session
        // script.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int log =
            outFd >= 0 ? outFd : open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        // The copy made by dup2 does not carry O_CLOEXEC, so it survives the exec while the
        // original pipe ends close.
        dup2(log, 1);
        if (outFd < 0) dup2(log, 2);
        else dup2(open((root_ + "/tools.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600), 2);
        execvpe(args[0], args.data(), envp.data());
        // Ends the child without running the test program's exit handlers. The status 127 is the
        // shell's own for a command not found, and run() passes it on.
        _exit(127);
    }
    return pid;
}

bool PipeWireDaemon::start() {
    // Checked up front so that a missing tool is named, not seen later as a timeout.
    for (const char* tool : {"pipewire", "wireplumber", "dbus-run-session", "pw-play", "pw-record", "pw-dump"}) {
        const std::string which = "command -v " + std::string(tool) + " >/dev/null 2>&1";
        if (std::system(which.c_str()) != 0) {
            error_ = std::string(tool) + " is not installed (scripts/setup installs it)";
            return false;
        }
    }
    // The daemons end with the test program even when it is killed before its destructors run.
    const std::string script = "( while kill -0 " + std::to_string(getpid()) +
                               " 2>/dev/null; do sleep 0.5; done; kill -9 0 ) & "
                               "pipewire -c '" + root_ + "/conf/pipewire.conf' >>'" + root_ +
                               "/pipewire.log' 2>&1 & "
                               "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.02; done; "
                               "wireplumber >>'" +
                               root_ + "/wireplumber.log' 2>&1 & wait";
    // The final wait in the script keeps the shell alive, and with it the private bus. WirePlumber
    // starts after the socket exists, since it needs a daemon to connect to. The script's "kill -9
    // 0" hits the process group that spawn() made, which holds the whole session.
    session_ = spawn({"dbus-run-session", "--", "sh", "-c", script}, root_ + "/session.log");
    if (session_ <= 0) {
        error_ = "cannot start dbus-run-session";
        return false;
    }
    if (!waitForNodes({"Speakers", "Headphones", "Microphone"}, 10)) {
        error_ = "the null devices did not appear (see " + root_ + ")";
        return false;
    }
    // Listed nodes do not yet mean a default: WirePlumber writes its choice to the metadata later,
    // and tests that play without a target depend on it. This wait has its own 10 seconds on top
    // of the one for the nodes.
    const auto begin = Clock::now();
    while (secondsSince(begin) < 10) {
        // Among sinks without priorities any may be the default, but one is.
        const std::string chosen = options_.sinkPriorities ? "Speakers" : "\"name\":";
        if (run({"pw-metadata", "0", "default.audio.sink"}).find(chosen) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    error_ = "WirePlumber chose no default sink";
    return false;
}

// session_ is the pid of dbus-run-session, so the daemon itself has to be looked up in /proc. The
// configuration path in the temporary folder tells it from other PipeWire daemons. Returns -1 if
// none matches.
pid_t PipeWireDaemon::daemonPID() const {
    const std::string config = root_ + "/conf/pipewire.conf";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(entry.path() / "cmdline");
        std::string cmdline((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Arguments in cmdline are separated by NUL bytes. The explicit length 12 (8 + 1 + 2 + 1)
        // keeps them in the string, which would otherwise end at the first. Matching at the start
        // rules out the shell, whose script also holds the path.
        if (cmdline.rfind(std::string("pipewire\0-c\0", 12), 0) == 0 && cmdline.find(config) != std::string::npos)
            return pid_t(std::stol(name));
    }
    return -1;
}

// Does nothing when no session runs, so the destructor may call it after an earlier stop.
void PipeWireDaemon::stop() {
    if (session_ <= 0) return;
    // The negative pid addresses the whole group: bus, shell and both daemons.
    kill(-session_, SIGKILL);
    waitpid(session_, nullptr, 0);
    session_ = -1;
    std::error_code ignored;
    // A killed daemon leaves its socket behind. The next start() waits for that file, and a stale
    // one would let WirePlumber start before the new daemon listens.
    for (const char* f : {"/pipewire-0", "/pipewire-0.lock"}) fs::remove(runtime_ + f, ignored);
}

// Uses the same folder and configuration again. Sinks made by addSink() are gone afterwards, as
// they lived in the old daemon; players are not stopped.
bool PipeWireDaemon::restart() {
    stop();
    ready_ = start();
    return ready_;
}

std::string PipeWireDaemon::run(const std::vector<std::string>& argv, int* exitStatus) {
    int fds[2];
    // Close-on-exec keeps other programs started meanwhile from holding the pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = spawn(argv, root_ + "/tools.log", fds[1]);
    // Our write end must go before the read, or readAll() would wait forever for the end of the
    // file.
    close(fds[1]);
    // Read before waiting: a tool that prints more than the pipe holds would block, and never
    // exit, if nobody read.
    std::string text = readAll(fds[0]);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // A tool ended by a signal has no exit code and is reported as -1.
    if (exitStatus) *exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return text;
}

std::vector<std::string> PipeWireDaemon::nodeNames(const std::string& mediaClass) {
    std::vector<std::string> names;
    // With exceptions off, broken or empty output parses to a discarded value, which is no array
    // and gives an empty list.
    const auto dump = nlohmann::json::parse(run({"pw-dump", "--no-colors"}), nullptr, false);
    if (!dump.is_array()) return names;
    for (const auto& o : dump) {
        // The dump also holds objects without properties. On a const JSON object, operator[] needs
        // the key to exist, so contains() comes first.
        if (!o.contains("info") || !o["info"].is_object() || !o["info"].contains("props")) continue;
        const auto& props = o["info"]["props"];
        if (!props.is_object() || props.value("media.class", "") != mediaClass) continue;
        names.push_back(props.value("node.name", ""));
    }
    return names;
}

// Returns 0 for not found, which no node can have because PipeWire gives id 0 to its core. With
// duplicate names the first in the dump wins.
std::uint32_t PipeWireDaemon::nodeID(const std::string& name) {
    const auto dump = nlohmann::json::parse(run({"pw-dump", "--no-colors"}), nullptr, false);
    if (!dump.is_array()) return 0;
    for (const auto& o : dump)
        if (o.contains("info") && o["info"].is_object() && o["info"].contains("props") &&
            o["info"]["props"].is_object() && o["info"]["props"].value("node.name", "") == name)
            return o.value("id", 0u);
    return 0;
}

// The name should be new, since the wait below ends at the first node that bears it. Returns 0 if
// none appears within 5 seconds.
std::uint32_t PipeWireDaemon::addSink(const std::string& name, std::uint32_t channels, const std::string& extraProps) {
    // One channel is MONO; 4 channels give "FL FR AUX2 AUX3".
    std::string positions = channels == 1 ? "MONO" : "FL FR";
    for (std::uint32_t c = 2; c < channels; ++c) positions += " AUX" + std::to_string(c);
    // object.linger keeps the sink alive after pw-cli, which created it, has disconnected.
    run({"pw-cli", "create-node", "adapter",
         "{ factory.name = support.null-audio-sink node.name = \"" + name + "\" node.description = \"" + name +
             "\" media.class = Audio/Sink audio.position = [ " + positions +
             " ] object.linger = true monitor.channel-volumes = true " + extraProps + " }"});
    std::uint32_t id = 0;
    const auto begin = Clock::now();
    while ((id = nodeID(name)) == 0 && secondsSince(begin) < 5) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return id;
}

void PipeWireDaemon::destroyObject(std::uint32_t id) { run({"pw-cli", "destroy", std::to_string(id)}); }

// Cuts out the text between the quotes after "value:", 7 characters past the match:
// value:'{"name":"Speakers"}' gives {"name":"Speakers"}. An unset key gives an empty string.
std::string PipeWireDaemon::defaultMetadata(const std::string& key) {
    const std::string out = run({"pw-metadata", "0", key});
    const auto at = out.find("value:'");
    if (at == std::string::npos) return {};
    const auto end = out.find('\'', at + 7);
    return out.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

// Waits until all the names are listed or, with present false, until none is. The list is checked
// at least once, even with a timeout of zero.
bool PipeWireDaemon::waitForNodes(const std::vector<std::string>& names, double timeoutSeconds, bool present) {
    const auto begin = Clock::now();
    do {
        const std::string list = run({"pw-cli", "ls", "Node"});
        bool all = true;
        for (const auto& n : names) {
            // The closing quote is part of the match, so "Speakers" is not found in "Speakers 2".
            const bool found = list.find("node.name = \"" + n + "\"") != std::string::npos;
            all = all && found == present;
        }
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (secondsSince(begin) < timeoutSeconds);
    return false;
}

pid_t PipeWireDaemon::playTone(double frequency, double amplitude, double seconds, const std::string& application,
                               const std::string& target) {
    Tone tone;
    tone.target = target;
    return playTone(frequency, amplitude, seconds, application, tone);
}

pid_t PipeWireDaemon::playTone(double frequency, double amplitude, double seconds,
                               const std::string& application, const Tone& tone) {
    const auto rate = std::uint32_t(std::lround(options_.rate));
    const std::uint32_t channels = std::max<std::uint32_t>(1, tone.channels);
    // Part frames are cut off: 0.5 seconds at 48000 Hz give 24000 frames.
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // Every channel carries the same sample, so each can be measured against the same
        // amplitude.
        const float v = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[channels * i + c] = v;
    }
    // Tones and recordings share the counter, so their numbers do not repeat within one daemon's
    // folder.
    const std::string path = root_ + "/sounds/tone" + std::to_string(++toneCount_) + ".wav";
    writeFloatWAV(path, samples, channels, rate);
    // The stream takes the application's name as its node name too, so nodeID() finds it as well
    // as waitForRunningStream().
    std::vector<std::string> argv{"pw-play", "--volume", "1.0", "-P",
                                  "{ application.name = \"" + application + "\" node.name = \"" +
                                      application + "\" " + tone.streamProps + " }"};
    if (!tone.target.empty()) argv.insert(argv.end(), {"--target", tone.target});
    argv.push_back(path);
    std::vector<std::string> environment;
    if (!tone.clientProps.empty()) {
        // The client's properties come from its configuration file.
        const std::string conf = root_ + "/conf/client" + std::to_string(toneCount_) + ".conf";
        // This configuration replaces the default one, so it has to list the modules a stream
        // needs. The file is closed at the end of this block, before the player reads it.
        std::ofstream f(conf);
        f << "context.properties = { " << tone.clientProps
          << " }\n"
             "context.spa-libs = {\n  audio.convert.* = audioconvert/libspa-audioconvert\n"
             "  support.* = support/libspa-support\n}\n"
             "context.modules = [\n  { name = libpipewire-module-protocol-native }\n"
             "  { name = libpipewire-module-client-node }\n  { name = libpipewire-module-adapter }\n"
             "  { name = libpipewire-module-metadata }\n]\n";
        environment.push_back("PIPEWIRE_CONFIG_NAME=" + conf);
    }
    return startProgram(argv, environment);
}

// Listing the pid hands the program to the destructor unless stopPlayer() ends it first.
pid_t PipeWireDaemon::startProgram(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& moreEnvironment) {
    const pid_t pid = spawn(argv, root_ + "/players.log", -1, moreEnvironment);
    players_.push_back(pid);
    return pid;
}

void PipeWireDaemon::stopPlayer(pid_t pid) {
    // Taken off the list first, so the destructor does not signal a pid that has been reaped and
    // may belong to another process.
    std::erase(players_, pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Asks for the state "running", because a stream can be listed while it is still idle or
// suspended. Returns false on timeout.
bool PipeWireDaemon::waitForRunningStream(const std::string& application, double timeoutSeconds) {
    const auto begin = Clock::now();
    do {
        const auto dump = nlohmann::json::parse(run({"pw-dump", "--no-colors"}), nullptr, false);
        if (dump.is_array())
            for (const auto& o : dump) {
                if (!o.contains("info") || !o["info"].is_object()) continue;
                const auto& info = o["info"];
                if (!info.contains("props") || !info["props"].is_object()) continue;
                if (info["props"].value("media.class", "") == "Stream/Output/Audio" &&
                    info["props"].value("application.name", "") == application && info.value("state", "") == "running")
                    return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (secondsSince(begin) < timeoutSeconds);
    return false;
}

// The stream.capture.sink property makes pw-record take the sink's monitor instead of a source.
// The seconds include the tool's start, so expect somewhat fewer frames than seconds times rate.
std::vector<float> PipeWireDaemon::recordMonitor(const std::string& sink, double seconds, std::uint32_t channels) {
    const std::string path = root_ + "/sounds/record" + std::to_string(++toneCount_) + ".wav";
    const pid_t pid = spawn({"pw-record", "--target", sink, "-P", "{ stream.capture.sink = true }", "--format", "f32",
                             "--channels", std::to_string(channels), "--rate",
                             std::to_string(std::lround(options_.rate)), path},
                            root_ + "/players.log");
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // SIGINT lets pw-record finish its file. The wait that follows makes sure it has done so
    // before the file is read.
    kill(pid, SIGINT);
    waitpid(pid, nullptr, 0);
    return readFloatWAV(path);
}

// Measures one frequency in one channel of interleaved samples; channel must be below channels.
// Skipped frames keep a start or a fade out of the result.
double toneAmplitude(const std::vector<float>& x, std::uint32_t channels, std::uint32_t channel, double rate,
                     double frequency, std::size_t skipFrames) {
    if (channels == 0) return 0;
    const std::size_t frames = x.size() / channels;
    // At least 17 frames must remain. The check also keeps the unsigned subtraction below from
    // wrapping.
    if (frames <= skipFrames + 16) return 0;
    // Goertzel: s[n] = x[n] + 2 cos(w) s[n-1] - s[n-2]; |X|^2 = s1^2 + s2^2 - 2 cos(w) s1 s2.
    const double w = 2 * M_PI * frequency / rate;
    const double k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    const std::size_t n = frames - skipFrames;
    for (std::size_t i = skipFrames; i < frames; ++i) {
        const double s = x[i * channels + channel] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    // A sine of amplitude A over n frames gives |X| near A * n / 2. For 0.5 over 48000 frames that
    // is 12000, and 2 * 12000 / 48000 returns 0.5. Rounding can push the power just below zero,
    // hence the max.
    return 2 * std::sqrt(std::max(0.0, power)) / double(n);
}

// The floor of 1e-12 makes silence -240 dB instead of minus infinity; a ratio of 0.5 gives about
// -6.02.
double decibels(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

} // namespace tavrix::test
