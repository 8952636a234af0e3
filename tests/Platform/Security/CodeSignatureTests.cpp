/*
 * Builds throwaway app bundles in a temporary folder, signs their executables and compares what
 * the signature checks report with what was signed or spoiled. The fixture lays out the files.
 * `signBundleExecutable` or the CMake script then writes a manifest beside the executable's
 * folder, and `checkStaticCode` reads it back by path. `checkGuest` starts from a process id
 * instead, and `checkSelf` from the test program. Signing has to follow the last intended write to
 * the executable, because the manifest holds a hash of its bytes.
 */
#include "Platform/Security/CodeSignature.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; `run` hands it to the child so that it inherits
// the test's environment.
extern char** environ;

namespace tavrix::security {
namespace {

namespace fs = std::filesystem;
using Error = CodeSignatureError;

// SHA-256 of "abc".
constexpr const char* kAbcSHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class CodeSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `mkdtemp` overwrites the six X characters in place, so the pattern must be a mutable
        // string and `root` is set only after the call.
        std::string pattern = (fs::temp_directory_path() / "tavrix-signature-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // The `error_code` overload reports a failed removal without throwing, so leftovers don't
        // fail a test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Replaces any previous content. The stream is a temporary that closes at the end of the
    // statement, so the bytes are in the file before the next step signs or checks it.
    static void put(const fs::path& p, std::string_view bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    fs::path executable(const std::string& bundle = "Tavrix.app", const std::string& name = "Tavrix") const {
        return root / bundle / "Contents" / "MacOS" / name;
    }
    // Goes up from the executable to `Contents`: `Tavrix.app/Contents/MacOS/Tavrix` gives
    // `Tavrix.app/Contents/_CodeSignature/manifest.json`.
    static fs::path manifestOf(const fs::path& exe) {
        return exe.parent_path().parent_path() / "_CodeSignature" / "manifest.json";
    }
    // Returns the child's exit code, or -1 if it could not be spawned or ended by a signal. With
    // `keepRunning` it returns 0 right after the spawn, and the caller must then kill and reap the
    // process. `argv` points into the strings of `args`, which is why they are taken by value and
    // kept until the spawn.
    static int run(std::vector<std::string> args, pid_t* keepRunning = nullptr) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        if (keepRunning) {
            *keepRunning = pid;
            return 0;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The nested braces make a JSON object whose one key holds an array:
    // `{"keychain-access-groups": ["ABCDE12345.tavrix"]}`.
    const SigningRequest teamRequest{"com.tavrix.app", "ABCDE12345",
                                     nlohmann::ordered_json{{"keychain-access-groups", {"ABCDE12345.tavrix"}}}};
    fs::path root;
};

TEST_F(CodeSignatureTest, ASignedExecutableChecksAndReportsItsManifest) {
    const fs::path exe = executable();
    put(exe, "abc");
    auto signedInfo = signBundleExecutable(exe, teamRequest);
    ASSERT_TRUE(signedInfo);

    auto checked = checkStaticCode(exe);
    ASSERT_TRUE(checked) << description(checked.error());
    EXPECT_EQ(checked->identifier, "com.tavrix.app");
    EXPECT_EQ(checked->teamIdentifier, std::optional<std::string>("ABCDE12345"));
    // The unique value is the hash of the executable's bytes, which makes it predictable for the
    // content "abc".
    EXPECT_EQ(checked->unique, kAbcSHA256);
    EXPECT_EQ(checked->entitlements, teamRequest.entitlements);
    EXPECT_EQ(checked.value(), signedInfo.value());

    // With no team and no entitlements in the request, both must read back as absent, not as empty
    // values.
    const fs::path adHoc = executable("AdHoc.app");
    put(adHoc, "abc");
    ASSERT_TRUE(signBundleExecutable(adHoc, {"com.tavrix.app", std::nullopt, std::nullopt}));
    auto adHocChecked = checkStaticCode(adHoc);
    ASSERT_TRUE(adHocChecked);
    EXPECT_EQ(adHocChecked->teamIdentifier, std::nullopt);
    EXPECT_EQ(adHocChecked->entitlements, std::nullopt);
}

// Each row signs Tavrix.app's executable, then spoils something; the check must fail with the error.
TEST_F(CodeSignatureTest, UnsignedAlteredOrMisplacedCodeFails) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& exe)> spoil; // returns the path to check
        Error expected;
    };
    // Rows run independently, each on a freshly signed bundle, so a spoiler may move or delete
    // whatever it likes.
    const Case cases[] = {
        {"a byte appended after signing",
         [](const fs::path& exe) {
             // The file now holds "abc!", which no longer matches the hash recorded for "abc".
             std::ofstream(exe, std::ios::binary | std::ios::app) << "!";
             return exe;
         },
         Error::executableAltered},
        {"no manifest",
         [](const fs::path& exe) {
             fs::remove(manifestOf(exe));
             return exe;
         },
         Error::notSigned},
        {"the manifest is for another executable",
         [](const fs::path& exe) {
             // The moved file still has the signed bytes, but the manifest names `MacOS/Tavrix`.
             // Putting that executable back leaves the name as the only mismatch.
             fs::rename(exe, exe.parent_path() / "Other");
             put(exe, "abc");
             return exe.parent_path() / "Other";
         },
         Error::notSigned},
        {"outside a bundle's MacOS folder",
         [](const fs::path& exe) {
             // Same bytes and file name as the signed executable, so only the folder can cause the
             // failure.
             put(exe.parent_path().parent_path() / "bin" / "Tavrix", "abc");
             return exe.parent_path().parent_path() / "bin" / "Tavrix";
         },
         Error::notInBundle},
        {"manifest that is not JSON",
         [](const fs::path& exe) {
             put(manifestOf(exe), "{\"format\":1,");
             return exe;
         },
         Error::malformedSignature},
        {"hash written in capitals",
         [](const fs::path& exe) {
             // The digits stand for the same hash, so this row fails if the comparison ever starts
             // to ignore case.
             std::string upper = kAbcSHA256;
             for (char& c : upper) c = char(std::toupper(c));
             put(manifestOf(exe), R"({"format":1,"identifier":"com.tavrix.app","executable":"MacOS/Tavrix",)"
                                  R"("executableSHA256":")" +
                                      upper + "\"}");
             return exe;
         },
         Error::malformedSignature},
        {"unknown format",
         [](const fs::path& exe) {
             // Apart from the format number, this manifest describes the executable correctly.
             put(manifestOf(exe), R"({"format":2,"identifier":"com.tavrix.app","executable":"MacOS/Tavrix",)"
                                  R"("executableSHA256":")" +
                                      std::string(kAbcSHA256) + "\"}");
             return exe;
         },
         Error::malformedSignature},
        {"manifest replaced by a link to a valid one",
         [](const fs::path& exe) {
             // The link leads to the manifest that signing wrote, so a check that followed it
             // would succeed.
             fs::rename(manifestOf(exe), exe.parent_path() / "manifest.json");
             fs::create_symlink(exe.parent_path() / "manifest.json", manifestOf(exe));
             return exe;
         },
         Error::malformedSignature},
        {"executable removed",
         [](const fs::path& exe) {
             // The manifest stays behind, and the missing executable must still be what is
             // reported.
             fs::remove(exe);
             return exe;
         },
         Error::codeNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's index names its bundle, from `0.app` to `8.app`. This needs `c` to be a
        // reference into `cases`; the address of a copy would give no index.
        const fs::path exe = executable(std::to_string(&c - cases) + ".app");
        put(exe, "abc");
        ASSERT_TRUE(signBundleExecutable(exe, teamRequest));
        // Passing here first proves that the later failure comes from the spoiling step.
        ASSERT_TRUE(checkStaticCode(exe));
        auto checked = checkStaticCode(c.spoil(exe));
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), c.expected) << description(checked.error());
    }
}

TEST_F(CodeSignatureTest, TheBuildStepWritesAManifestTheCheckAccepts) {
    const fs::path exe = executable();
    put(exe, "abc");
    put(root / "entitlements.json", R"({"com.apple.application-identifier":"ABCDE12345.com.tavrix.app"})");
    // CMake reads its arguments in order, so the `-D` values must stand before `-P` for the script
    // to see them.
    ASSERT_EQ(run({"cmake", "-DEXECUTABLE=" + exe.string(), "-DIDENTIFIER=com.tavrix.app",
                   "-DTEAM_IDENTIFIER=ABCDE12345", "-DENTITLEMENTS=" + (root / "entitlements.json").string(),
                   "-P", std::string(testpaths::sourceDir) + "/cmake/SignBundle.cmake"}),
              0);
    auto checked = checkStaticCode(exe);
    ASSERT_TRUE(checked) << description(checked.error());
    EXPECT_EQ(checked->identifier, "com.tavrix.app");
    EXPECT_EQ(checked->teamIdentifier, std::optional<std::string>("ABCDE12345"));
    EXPECT_EQ(checked->unique, kAbcSHA256);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(checked->entitlements,
              (nlohmann::ordered_json{{"com.apple.application-identifier", "ABCDE12345.com.tavrix.app"}}));
}

TEST_F(CodeSignatureTest, ALiveProcessIsCheckedThroughTheFileItRuns) {
    const fs::path signedSleep = executable("Signed.app", "sleep");
    const fs::path unsignedSleep = executable("Unsigned.app", "sleep");
    for (const fs::path& p : {signedSleep, unsignedSleep}) {
        // `copy_file` does not create missing folders.
        fs::create_directories(p.parent_path());
        fs::copy_file("/bin/sleep", p);
        fs::permissions(p, fs::perms(0755));
    }
    // Signed only after the copy, and only one of the two, so that the same program gives both
    // outcomes.
    ASSERT_TRUE(signBundleExecutable(signedSleep, teamRequest));

    struct Case {
        fs::path exe;
        std::optional<Error> expected;
    };
    for (const Case& c : {Case{signedSleep, std::nullopt}, Case{unsignedSleep, Error::notSigned}}) {
        SCOPED_TRACE(c.exe);
        pid_t pid = 0;
        ASSERT_EQ(run({c.exe.string(), "1000"}, &pid), 0);
        // The child sleeps long enough to be alive here. It is killed and reaped before the
        // assertions, since a failing `ASSERT` returns at once and would leave it running.
        auto checked = checkGuest(pid);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (c.expected) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.expected);
        } else {
            ASSERT_TRUE(checked) << description(checked.error());
            EXPECT_EQ(checked->teamIdentifier, std::optional<std::string>("ABCDE12345"));
        }
    }

    auto self = checkSelf();
    ASSERT_FALSE(self) << "the test program does not run from a bundle";
    EXPECT_EQ(self.error(), Error::notInBundle);
}

} // namespace
} // namespace tavrix::security
