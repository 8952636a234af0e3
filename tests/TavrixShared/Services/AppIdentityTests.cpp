/*
 * Checks the identifiers, version texts, paths, resource lookup and update command that
 * AppIdentity hands out. Tests that depend on a bundle write a throwaway Y.app under a temporary
 * folder, point the process-wide main bundle at it and then compare what AppIdentity answers. That
 * setting outlives a single test, so the fixture clears it again at teardown. The update command
 * is run in a real shell with a replaced curl, so its outcome is judged by a marker file and an
 * exit status.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

class AppIdentityFixture : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart. Tests within one process get
    // the same folder name, so they depend on TearDown emptying it between them.
    fs::path root = fs::temp_directory_path() / ("tavrix-identity-" + std::to_string(::getpid()));

    // The override is dropped before the folder goes, so the main bundle never points at a deleted
    // tree. remove_all accepts a missing folder, which covers tests that wrote nothing.
    void TearDown() override {
        Bundle::setMainBundlePath(std::nullopt);
        fs::remove_all(root);
    }
    // An ofstream does not create folders, so the parents are made first. The unnamed stream
    // closes at the end of its statement, so the text is in the file when the caller goes on.
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    // A main bundle whose Info.plist holds exactly these entries.
    void useBundleWithInfo(const std::string& entries) {
        // The entries are pasted in unescaped, so callers pass finished XML. A second call
        // overwrites the plist and sets the same path again; the tests rely on that making the new
        // entries visible.
        write("Y.app/Contents/Info.plist", "<plist><dict>" + entries + "</dict></plist>");
        Bundle::setMainBundlePath(root / "Y.app");
    }
};

} // namespace

TEST_F(AppIdentityFixture, BothProgramsNameTheCoreAlike) {
    // The UI program has its own identifier ending in .ui, yet must report the same core
    // identifier as the main program below.
    Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
    EXPECT_EQ(AppIdentity::bundleIdentifier(), "com.tavrix.app.ui");
    EXPECT_EQ(AppIdentity::coreBundleIdentifier(), "com.tavrix.app");
    Bundle::setMainBundlePath(fs::path(testpaths::bundleDir));
    EXPECT_EQ(AppIdentity::bundleIdentifier(), "com.tavrix.app");
    EXPECT_EQ(AppIdentity::coreBundleIdentifier(), "com.tavrix.app");
    EXPECT_EQ(AppIdentity::version(), "1.0.0");
    EXPECT_EQ(AppIdentity::localizedCopyright(AppLanguage::en), std::string(AppIdentity::copyright));
    // An empty string and a value of the wrong type are both treated like a missing identifier and
    // give com.tavrix.app.
    useBundleWithInfo("<key>CFBundleIdentifier</key><string></string>");
    EXPECT_EQ(AppIdentity::bundleIdentifier(), "com.tavrix.app");
    useBundleWithInfo("<key>CFBundleIdentifier</key><integer>3</integer>");
    EXPECT_EQ(AppIdentity::bundleIdentifier(), "com.tavrix.app");
}

TEST_F(AppIdentityFixture, VersionBuildAndCopyrightFallBackWhenBlank) {
    struct Row {
        std::string entries;
        const char* version;
        const char* build;
        const char* copyright;
    };
    // The rows keep bare pointers into this string, so it has to outlive them.
    const std::string notice(AppIdentity::copyright);
    // The rows cover missing keys, blank text, padded text and wrong types. Padding is cut from
    // the version, so " 2.4.1 \n" becomes "2.4.1", while a notice that is not blank keeps its
    // spaces, as " (c) us " shows. An integer version or a boolean build number is not converted
    // but replaced by the fallback.
    const Row rows[] = {
        {"", "1.0.0", "100", notice.c_str()},
        {"<key>CFBundleShortVersionString</key><string> "
         "\t\n</string><key>CFBundleVersion</key><string></string>"
         "<key>NSHumanReadableCopyright</key><string>  </string>",
         "1.0.0", "100", notice.c_str()},
        {"<key>CFBundleShortVersionString</key><string> 2.4.1 "
         "\n</string><key>CFBundleVersion</key><string>512</string>"
         "<key>NSHumanReadableCopyright</key><string> (c) us </string>",
         "2.4.1", "512", " (c) us "},
        {"<key>CFBundleShortVersionString</key><integer>2</integer><key>CFBundleVersion</key><true/>",
         "1.0.0", "100", notice.c_str()},
    };
    for (const auto& row : rows) {
        useBundleWithInfo(row.entries);
        EXPECT_EQ(AppIdentity::version(), row.version) << row.entries;
        EXPECT_EQ(AppIdentity::buildNumber(), row.build) << row.entries;
        EXPECT_EQ(AppIdentity::localizedCopyright(), row.copyright) << row.entries;
    }
    // The localized notice comes before the plain one.
    write("Y.app/Contents/Resources/en.lproj/InfoPlist.strings",
          "\"NSHumanReadableCopyright\" = \"localized\";");
    ::setenv("LANGUAGE", "en", 1);
    // The strings file was added after the bundle was set, so it must be looked up no earlier than
    // this call. With no language passed in, LANGUAGE is what selects en.lproj.
    EXPECT_EQ(AppIdentity::localizedCopyright(), "localized");
}

TEST(AppIdentity, OwnIdentifiersAndDevicesAreRecognisedExactly) {
    struct IdRow {
        const char* identifier;
        bool self;
    };
    // The match is on the whole text and respects case: a trailing dot, a shorter prefix or
    // capitals are enough to be refused.
    const IdRow ids[] = {{"com.tavrix.app", true},  {"com.tavrix.app.ui", true}, {"", false},
                         {"COM.tavrix.app", false}, {"com.tavrix.app.", false},  {"com.tavrix", false}};
    for (const auto& row : ids)
        EXPECT_EQ(AppIdentity::isSelfBundleIdentifier(row.identifier), row.self) << row.identifier;

    struct DeviceRow {
        const char* uid;
        const char* name;
        bool internal;
    };
    // Either the uid or the name is enough to mark a device as internal. A uid counts by how it
    // begins, and a name also counts when the known text sits in its middle, as in "My TavrixRoute
    // Aggregate". Both comparisons respect case, and the app's own identifier is not taken for a
    // device uid.
    const DeviceRow devices[] = {
        {"com.tavrix.route.1", "Speakers", true},
        {"com.tavrix.agg.main", "", true},
        {"BuiltInSpeaker", "Tavrix Aggregate", true},
        {"x", "My TavrixRoute Aggregate", true},
        {"x", "tavrix aggregate", false},
        {"COM.TAVRIX.ROUTE", "USB", false},
        {"com.tavrix.app", "Headphones", false},
    };
    for (const auto& row : devices)
        EXPECT_EQ(AppIdentity::isInternalAggregate(row.uid, row.name), row.internal) << row.uid;

    EXPECT_EQ(AppIdentity::urlExample("open-mixer"), "tavrix://open-mixer");
    // The key is appended unchanged, spaces and slash included.
    EXPECT_EQ(AppIdentity::mixTapName("com.example.player / 42"), "TavrixMix_com.example.player / 42");
    EXPECT_EQ(AppIdentity::routeTapName("k"), "TavrixRoute_k");
    // Four ASCII letters are packed with the first in the highest byte: 0x54, 0x41, 0x56, 0x52
    // give 0x54415652.
    EXPECT_EQ(AppIdentity::hotKeySignature,
              uint32_t('T') << 24 | uint32_t('A') << 16 | uint32_t('V') << 8 | 'R');
}

TEST(AppIdentity, PathsAreBuiltFromTheHomeFolder) {
    // The object has a name so that it lives to the end of the test; an unnamed one would be gone
    // before the first path is built.
    ScopedHomeDirectory home("/tmp/someone");
    const fs::path h = "/tmp/someone";
    EXPECT_EQ(AppIdentity::appSupportDirectory(), h / "Library/Application Support/Tavrix");
    EXPECT_EQ(AppIdentity::logDirectory(), h / "Library/Logs/Tavrix");
    EXPECT_EQ(AppIdentity::cachesDirectory(), h / "Library/Caches/Tavrix");
    EXPECT_EQ(AppIdentity::presetsFileURL(), h / "Library/Application Support/Tavrix/presets.json");
    EXPECT_EQ(AppIdentity::mixerFileURL(), h / "Library/Application Support/Tavrix/mixer.json");
    EXPECT_EQ(AppIdentity::localIPCSocketURL(), h / "Library/Application Support/Tavrix/.ipc.sock");
    EXPECT_EQ(AppIdentity::logFileURL(), h / "Library/Logs/Tavrix/Tavrix.log");
    // A home passed as an argument wins over the one set for this scope.
    EXPECT_EQ(AppIdentity::logFileURL("/elsewhere"), fs::path("/elsewhere/Library/Logs/Tavrix/Tavrix.log"));
    // Making one of the folders below this home would have to make the home too, so a single check
    // covers them.
    EXPECT_FALSE(fs::exists(h)); // only built, never created
}

TEST_F(AppIdentityFixture, BundledResourcesAreFoundInContentsResources) {
    write("Y.app/Contents/Resources/ReferenceProfiles.json", "{}");
    write("Y.app/Contents/Resources/README", "");
    useBundleWithInfo("");
    EXPECT_EQ(AppIdentity::bundledResourceURL("ReferenceProfiles", "json"),
              root / "Y.app/Contents/Resources/ReferenceProfiles.json");
    // An empty extension means the bare file name, with no dot added.
    EXPECT_EQ(AppIdentity::bundledResourceURL("README", ""), root / "Y.app/Contents/Resources/README");
    // The json file exists, but a lookup without an extension does not guess one. Absent files
    // give nullopt instead of a path that leads nowhere.
    EXPECT_EQ(AppIdentity::bundledResourceURL("ReferenceProfiles", ""), std::nullopt);
    EXPECT_EQ(AppIdentity::bundledResourceURL("missing", "json"), std::nullopt);
}

// The update command runs against stand-ins for curl: the installer runs only when its
// digest matches the published one.
TEST_F(AppIdentityFixture, TheUpdateCommandRunsTheInstallerOnlyWhenItsDigestMatches) {
    // The installer's sole effect is a marker file, which tells afterwards whether it ran.
    const std::string installer = "echo ran > '" + (root / "ran").string() + "'\n";
    write("site/install.sh", installer);
    // This is shell text, not a digest: the shell works it out when a row is echoed into the
    // published file. A SHA-256 in hex has 64 digits, so cut drops the file name that sha256sum
    // prints after them.
    const std::string digest = "sha256sum '" + (root / "site/install.sh").string() + "' | cut -c1-64";
    write("bin/curl", "#!/bin/sh\n# curl -fsSL -o FILE URL\nout=$3; name=${4##*/}\ncp \"" +
                          (root / "site").string() + "/$name\" \"$out\"\n");
    ::chmod((root / "bin/curl").c_str(), 0755);
    // An assignment in front of a command holds for that command and its children, so the curl
    // calls must happen inside the first command of the one-liner.
    const std::string run =
        "PATH='" + (root / "bin").string() + "':$PATH " + std::string(AppIdentity::oneLineUpdateCommand);

    struct Row {
        std::string published;
        bool runs;
    };
    // A digest is accepted with or without the file name behind it. A wrong one of full length, an
    // empty file and one cut to 63 digits must all stop the installer.
    const Row rows[] = {
        {"$(" + digest + ")  install.sh", true},
        {"$(" + digest + ")", true},
        {std::string(64, '0') + "  install.sh", false},
        {"", false},
        {"$(" + digest + " | cut -c1-63)  install.sh", false},
    };
    for (const auto& row : rows) {
        // A marker left by an earlier row would make a refused installer look as if it had run.
        fs::remove(root / "ran");
        ASSERT_EQ(std::system(("echo \"" + row.published + "\" > '" +
                               (root / "site/install.sh.sha256").string() + "'")
                                  .c_str()),
                  0);
        const int status = std::system((run + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(fs::exists(root / "ran"), row.runs) << row.published;
        // A refusal must also show in the exit status, so that a caller does not take it for a
        // finished update.
        EXPECT_EQ(status == 0, row.runs) << row.published;
    }
}
