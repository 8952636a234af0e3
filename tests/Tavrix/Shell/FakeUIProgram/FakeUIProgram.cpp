// A stand-in for the UI program in the supervisor's tests. It runs the steps of the environment
// variable TAVRIX_FAKE_UI_SCRIPT, one a line, and appends what it sees to the file named by
// TAVRIX_FAKE_UI_REPORT, one line per event: "<pid> <event>[ <text>]".
//
//   report         "argv" with the arguments as a JSON array, "telemetry" with the size of
//                  descriptor 4 when it is open, then "fds" with the open descriptors ("0,1,2,3")
//   ready          sends {"ready":{}}
//   send <json>    sends one frame
//   pause          waits for SIGUSR1 without reading, then reports "pending" with the number of
//                  unread bytes on the socket
//   wait           waits for SIGUSR1, recording frames meanwhile
//   ignore-term    SIGTERM is recorded as "term" and otherwise ignored
//   crash          ends at once by SIGKILL
//   exec <path>    becomes the file at <path>, which runs the rest of the script
//   close-ipc      closes descriptor 3
//   hold-ipc <ms>  a grandchild keeps descriptor 3 open for that long after this one ends
//   exit <code>
//   stay           after the end of the stream, stays until killed
//
// After the script it records every frame ("frame <payload>") until the end of the stream
// ("eof") and exits 0. It writes "start" before anything else.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kIPC = 3;
constexpr int kTelemetry = 4;

int reportFD = -1;
int signalFD = -1;
bool ipcOpen = true;
bool recordTerm = false;
bool stayAfterEOF = false;
std::string readBuffer;

// The fake's own descriptors stay clear of the numbers a child may inherit.
int aboveInherited(int fd) {
    if (fd < 0) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 100);
    ::close(fd);
    return moved;
}

void report(const std::string& event, const std::string& text = {}) {
    if (reportFD < 0) return;
    std::string line = std::to_string(::getpid()) + " " + event;
    if (!text.empty()) line += " " + text;
    line += "\n";
    (void)!::write(reportFD, line.data(), line.size()); // O_APPEND: one write, one line
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

void reportArgumentsAndDescriptors(int argc, char** argv) {
    std::string args = "[";
    for (int i = 0; i < argc; ++i)
        args += (i ? "," : "") + jsonString(argv[i]);
    report("argv", args + "]");

    std::vector<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const int fd = std::atoi(entry->d_name);
            if (fd != ::dirfd(dir) && fd != reportFD && fd != signalFD) fds.push_back(fd);
        }
        ::closedir(dir);
    }
    std::sort(fds.begin(), fds.end());
    std::string list;
    for (size_t i = 0; i < fds.size(); ++i)
        list += (i ? "," : "") + std::to_string(fds[i]);
    // "fds" last: a test that waited for it reads the other two.
    struct stat st {};
    if (::fstat(kTelemetry, &st) == 0) report("telemetry", std::to_string(st.st_size));
    report("fds", list);
}

bool writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(kIPC, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void sendFrame(const std::string& payload) {
    const auto n = uint32_t(payload.size());
    std::string frame{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    writeAll(frame + payload);
}

// Reads what is there and records each whole frame; false at the end of the stream.
bool readFrames() {
    char chunk[65536];
    const ssize_t n = ::read(kIPC, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        report("eof");
        ipcOpen = false;
        return false;
    }
    readBuffer.append(chunk, size_t(n));
    while (readBuffer.size() >= 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(readBuffer.data());
        const uint32_t length =
            uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
        if (readBuffer.size() - 4 < length) break;
        report("frame", readBuffer.substr(4, length));
        readBuffer.erase(0, 4 + length);
    }
    return true;
}

// Handles pending signals; true when SIGUSR1 was among them.
bool takeSignals() {
    bool usr1 = false;
    signalfd_siginfo info{};
    while (::read(signalFD, &info, sizeof info) == ssize_t(sizeof info)) {
        if (info.ssi_signo == SIGUSR1) usr1 = true;
        if (info.ssi_signo == SIGTERM) {
            if (!recordTerm) _exit(0);
            report("term");
        }
    }
    return usr1;
}

// Waits for SIGUSR1 (or forever), recording frames when `reading`.
void waitForSignal(bool reading, bool forever) {
    for (;;) {
        pollfd fds[2] = {{signalFD, POLLIN, 0}, {kIPC, POLLIN, 0}};
        const nfds_t count = reading && ipcOpen ? 2 : 1;
        if (::poll(fds, count, -1) < 0) continue;
        if ((fds[0].revents & POLLIN) && takeSignals() && !forever) return;
        if (count == 2 && fds[1].revents != 0) readFrames();
    }
}

void holdIPC(int milliseconds) {
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::usleep(useconds_t(milliseconds) * 1000);
        _exit(0);
    }
    report("holder", std::to_string(holder));
}

} // namespace

int main(int argc, char** argv) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGUSR1);
    sigaddset(&mask, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    signalFD = aboveInherited(::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC));
    if (const char* path = std::getenv("TAVRIX_FAKE_UI_REPORT"))
        reportFD = aboveInherited(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    report("start");

    std::vector<std::string> steps;
    if (const char* script = std::getenv("TAVRIX_FAKE_UI_SCRIPT")) {
        std::string text = script;
        size_t from = 0;
        while (from <= text.size()) {
            const size_t end = std::min(text.find('\n', from), text.size());
            if (end > from) steps.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    }

    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        const size_t blank = step.find(' ');
        const std::string word = step.substr(0, blank);
        const std::string arg = blank == std::string::npos ? "" : step.substr(blank + 1);
        if (word == "report") {
            reportArgumentsAndDescriptors(argc, argv);
        } else if (word == "ready") {
            sendFrame(R"({"ready":{}})");
        } else if (word == "send") {
            sendFrame(arg);
        } else if (word == "pause") {
            waitForSignal(false, false);
            int unread = 0;
            ::ioctl(kIPC, FIONREAD, &unread);
            report("pending", std::to_string(unread));
        } else if (word == "wait") {
            waitForSignal(true, false);
        } else if (word == "ignore-term") {
            recordTerm = true;
        } else if (word == "crash") {
            ::kill(::getpid(), SIGKILL);
        } else if (word == "exec") {
            std::string rest;
            for (size_t j = i + 1; j < steps.size(); ++j)
                rest += steps[j] + "\n";
            ::setenv("TAVRIX_FAKE_UI_SCRIPT", rest.c_str(), 1);
            ::execv(arg.c_str(), argv);
            report("exec-failed", std::strerror(errno));
            return 1;
        } else if (word == "close-ipc") {
            ::close(kIPC);
            ipcOpen = false;
        } else if (word == "hold-ipc") {
            holdIPC(std::atoi(arg.c_str()));
        } else if (word == "exit") {
            _exit(std::atoi(arg.c_str()));
        } else if (word == "stay") {
            stayAfterEOF = true;
        } else {
            report("unknown-step", step);
            return 2;
        }
    }

    while (ipcOpen) {
        pollfd fds[2] = {{signalFD, POLLIN, 0}, {kIPC, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & POLLIN) takeSignals();
        if (fds[1].revents != 0) readFrames();
    }
    if (stayAfterEOF) waitForSignal(false, true);
    return 0;
}
