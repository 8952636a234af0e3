// A save killed at any point leaves a file that is the previous document or the new one,
// byte for byte. A child process saves generation after generation; the parent kills it
// with SIGKILL at a random point and reads what is on disk.

#include "SettingsSaverHarness.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix {
namespace {

using testing::SettingsTestHome;

// Big enough that a write takes a while, so kills land inside writes as well as between them.
MixerSettings generation(uint32_t n) {
    MixerSettings m;
    for (int i = 0; i < 400; ++i) {
        const std::string key = "com.example.app" + std::to_string(i);
        m.rules[key] = AppMixerRule::defaultRule(key, "Application " + std::to_string(i));
        m.rules[key].volume = (i % 20) / 10.0;
    }
    m.focusAppKey = "generation-" + std::to_string(n);
    return m;
}

std::string documentOf(uint32_t n) { return json::encode(makeMixerConfig(generation(n))).valueOr(""); }

[[noreturn]] void saveForever(const SettingsTestHome& t, uint32_t start, int progress) {
    MixerSettings current;
    SettingsPersistence persistence(
        t.home, {[&] { return makeMixerConfig(current); }, [] { return PresetLibrary{}; }}, [](std::string_view) {},
        SettingsTestHome::clock());
    for (uint32_t n = start + 1;; ++n) {
        current = generation(n);
        persistence.saveMixerConfig(true);
        if (::write(progress, &n, sizeof n) != sizeof n) ::_exit(2);
    }
}

bool readGeneration(int fd, uint32_t& n) { return ::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n); }

// A failed assertion must not leave the child saving forever.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
};

TEST(SettingsCrashSafety, AKilledSaveLeavesTheOldOrTheNewDocumentAndItAlwaysDecodes) {
    SettingsTestHome t;
    t.write("mixer.json", documentOf(0));
    std::mt19937 random(20260611);
    uint32_t onDisk = 0;

    for (int round = 0; round < 40; ++round) {
        int pipeFDs[2];
        ASSERT_EQ(::pipe2(pipeFDs, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFDs[0]);
            saveForever(t, onDisk, pipeFDs[1]);
        }
        ::close(pipeFDs[1]);
        KillOnExit guard{child};

        uint32_t completed = onDisk;
        const int savesToWaitFor = std::uniform_int_distribution<int>(0, 2)(random);
        for (int i = 0; i < savesToWaitFor; ++i) ASSERT_TRUE(readGeneration(pipeFDs[0], completed));
        volatile uint32_t spin = 0;
        for (uint32_t i = std::uniform_int_distribution<uint32_t>(0, 400000)(random); i > 0; --i) spin = spin + 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself: " << status;
        for (uint32_t n; readGeneration(pipeFDs[0], n);) completed = n;
        ::close(pipeFDs[0]);

        const std::string bytes = t.read("mixer.json").value_or("");
        ASSERT_TRUE(json::parse<MixerConfig>(bytes).ok()) << "round " << round;
        if (bytes == documentOf(completed + 1)) {
            onDisk = completed + 1; // renamed into place, killed before it could report
        } else {
            ASSERT_EQ(bytes, documentOf(completed)) << "round " << round << ": neither generation " << completed
                                                    << " nor the next";
            onDisk = completed;
        }
    }
    EXPECT_GT(onDisk, 0u) << "no save ever completed: the kills proved nothing";
}

} // namespace
} // namespace tavrix
