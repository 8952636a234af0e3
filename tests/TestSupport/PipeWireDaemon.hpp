#pragma once
// A private PipeWire for one test: `pipewire` and `wireplumber` under `dbus-run-session`, with
// their own runtime, state and config folders, null sinks "Speakers" and "Headphones" and a null
// source "Microphone". Everything it started ends with the scope, also when a test fails.
//
// `pw-play` is the application, `pw-record` of a sink's monitor the ears. Not thread-safe: one
// test thread uses it.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavrix::test {

struct PipeWireDaemonOptions {
    double rate = 48000;
    std::uint32_t quantum = 1024;
    std::uint32_t speakerChannels = 2;
    /// Off, the sinks carry no session or driver priority (as many a desktop's own do), so the
    /// session manager picks the default among any sinks alike.
    bool sinkPriorities = true;
    /// Off, the daemon has no client-node factory, so it refuses every node a client makes itself
    /// (filters and streams).
    bool clientNodes = true;
    /// The largest quantum the graph may run at (and may be forced to).
    std::uint32_t quantumLimit = 8192;
};

class PipeWireDaemon {
public:
    explicit PipeWireDaemon(PipeWireDaemonOptions options = {});
    ~PipeWireDaemon();
    PipeWireDaemon(const PipeWireDaemon&) = delete;
    PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

    /// True once the daemon answers and WirePlumber has chosen the defaults; else `error()` says why.
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    /// The XDG_RUNTIME_DIR its socket is in. The constructor points this process's own
    /// XDG_RUNTIME_DIR there (and puts the previous value back at the end).
    const std::string& runtimeDir() const { return runtime_; }
    /// The environment a child process needs to reach this daemon, as NAME=value entries.
    std::vector<std::string> environment() const;

    /// The pid of this fixture's `pipewire`, or -1.
    pid_t daemonPID() const;
    /// Kills both daemons (SIGKILL) and starts them again on the same folders.
    bool restart();
    /// Kills both daemons and waits for them.
    void stop();

    /// Waits until a node of each name exists (or until none does when `present` is false).
    bool waitForNodes(const std::vector<std::string>& names, double timeoutSeconds, bool present = true);
    /// The node names of one media class ("Audio/Sink", "Stream/Output/Audio", ...).
    std::vector<std::string> nodeNames(const std::string& mediaClass);
    /// The global id of the node of that name, 0 when there is none.
    std::uint32_t nodeID(const std::string& name);
    /// Adds a null sink that stays after the call (the sink a user plugs in), with `extraProps`
    /// ("key = value ...") among its properties; returns its id.
    std::uint32_t addSink(const std::string& name, std::uint32_t channels = 2, const std::string& extraProps = {});
    /// Removes any object by its global id.
    void destroyObject(std::uint32_t id);
    /// A value of the "default" metadata for subject 0 ("default.audio.sink", ...), as written.
    std::string defaultMetadata(const std::string& key);
    /// Runs a command with this daemon's environment and returns its standard output.
    std::string run(const std::vector<std::string>& argv, int* exitStatus = nullptr);

    /// Starts `pw-play` of a sine tone (float32 stereo at the daemon's rate) as an application
    /// whose streams are named `application`; `target` empty plays to the default sink.
    pid_t playTone(double frequency, double amplitude, double seconds, const std::string& application = "tone",
                   const std::string& target = {});
    struct Tone {
        std::string target;         // empty: the default sink
        std::uint32_t channels = 2; // the same tone on each
        std::string streamProps;    // more properties of its stream, "key = value ..."
        std::string clientProps;    // properties its client claims, as application.process.id
    };
    pid_t playTone(double frequency, double amplitude, double seconds, const std::string& application,
                   const Tone& tone);
    /// Starts any program with this daemon's environment and `moreEnvironment`; it ends with the scope.
    pid_t startProgram(const std::vector<std::string>& argv,
                       const std::vector<std::string>& moreEnvironment = {});
    /// Ends a player started by `playTone` (SIGTERM) and reaps it.
    void stopPlayer(pid_t pid);
    /// Waits until a stream node of that application is running (linked and playing).
    bool waitForRunningStream(const std::string& application, double timeoutSeconds);

    /// Records the monitor of `sink` for `seconds`: interleaved float32 frames, `channels` wide.
    std::vector<float> recordMonitor(const std::string& sink, double seconds, std::uint32_t channels = 2);

    double rate() const { return options_.rate; }

private:
    bool start();
    void writeConfig();
    pid_t spawn(const std::vector<std::string>& argv, const std::string& logPath, int outFd = -1,
                const std::vector<std::string>& moreEnvironment = {});

    PipeWireDaemonOptions options_;
    std::string root_, runtime_, error_;
    std::string previousRuntime_;
    bool hadRuntime_ = false;
    pid_t session_ = -1;
    std::vector<pid_t> players_;
    int toneCount_ = 0;
    bool ready_ = false;
};

/// The amplitude of the sine at `frequency` in one channel of interleaved frames (Goertzel),
/// over the frames from `skipFrames` on.
double toneAmplitude(const std::vector<float>& interleaved, std::uint32_t channels, std::uint32_t channel,
                     double rate, double frequency, std::size_t skipFrames = 0);
/// 20 log10 of an amplitude ratio.
double decibels(double ratio);

} // namespace tavrix::test
