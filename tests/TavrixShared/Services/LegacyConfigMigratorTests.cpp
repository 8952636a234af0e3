/*
 * Runs the migration of old settings and of the old login item inside a temporary home folder, and
 * checks the outcome value as well as the files left behind. The settings tests put files into a
 * legacy folder, call the migration and read the destination: its decoded contents, its marker
 * file and its permissions. The login tests pass in callbacks that stand for unloading and
 * enabling, so nothing outside the temporary folder is changed. Several tests call the migration
 * again on the same folders, which plays the next program start: a finished run must be skipped
 * and an unfinished one completed.
 */
#include "TavrixShared/Services/LegacyConfigMigrator.hpp"

#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

// Lets GoogleTest print an outcome in failure messages; it has to be in the type's own namespace
// to be found. The three flags print as digits, so presets and mixer without bands show as
// migrated(101), and outcomes without data show their index in the variant.
void PrintTo(const LegacyMigrationOutcome& o, std::ostream* os) {
    std::visit(
        [os, &o](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            // The branch has to be chosen at compile time, because the other alternatives lack the
            // members used in it.
            if constexpr (std::is_same_v<C, LegacyMigrationOutcome::Migrated>)
                *os << "migrated(" << c.presetsMigrated << c.bandsFallbackMigrated << c.mixerMigrated << ")";
            else if constexpr (std::is_same_v<C, LegacyMigrationOutcome::Failed>)
                *os << "failed(" << c.message << ")";
            else
                *os << "skipped#" << o.value.index();
        },
        o.value);
}

namespace {

namespace fs = std::filesystem;
namespace LCM = LegacyConfigMigrator;
using Outcome = LegacyMigrationOutcome;
using LoginOutcome = LegacyLoginItemMigrationOutcome;

std::string validLibrary() {
    PresetLibrary library;
    library.activePresetID = "builtin_flat";
    library.presets = NamedPreset::builtInFactoryPresets();
    return json::encode(library).value();
}

// A bare preset and not a library, which is the form bands.json takes. Its gain of 40 and preamp
// of 20 are both over the limits, so a test can see that they arrive as 24 and 12.
std::string validBands() {
    EQPreset preset;
    preset.preamp = 20; // above the migration's 12 dB
    EQBand band;
    band.id = UUID::random();
    band.gain = 40;
    preset.bands = {band};
    return json::encode(preset).value();
}

// Two settings with different fates: onboardingCompleted must not be carried over, while
// hotKeysEnabled must. The value false marks a mixer file that really came from the old settings.
std::string validMixer() {
    MixerConfig config;
    config.onboardingCompleted = true;
    config.hotKeysEnabled = false;
    return json::encode(config).value();
}

// Every path is derived from the temporary home, so the user's real settings and launch agents are
// not touched.
class LegacyConfigMigratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-legacy-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        legacy = LCM::defaultCorvaneLegacyConfigDirectory(home);
        destination = home / "Library/Application Support/Tavrix";
        agents = LCM::defaultLaunchAgentsDirectory(home);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // Creates the folders on the way and replaces what the file held. The stream closes within the
    // statement, so the text is on disk when put returns. It writes through a symbolic link if one
    // is there.
    static void put(const fs::path& p, std::string_view text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison or parse.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A line break at the end of the file adds no empty last line, so the size is the number of
    // written lines.
    static std::vector<std::string> lines(const fs::path& p) {
        std::vector<std::string> out;
        std::istringstream in(read(p));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Looks at the entry itself and does not follow a link. A missing file gives 0xFFFF, which no
    // value masked with 0777 can equal.
    static uint32_t mode(const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
    }
    // Takes the same folders on each call, so calling it again stands for the next start of the
    // program.
    Outcome migrate() { return LCM::migrateIfNeeded(LCM::defaultPrioritizedLegacyConfigDirectories(home), destination); }

    fs::path home, legacy, destination, agents;
};

TEST_F(LegacyConfigMigratorTest, OutcomesOfLegacyFoldersAndDestinations) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> legacyFiles;
        std::map<std::string, std::string> destinationFiles;
        Outcome expected;
        // Whether the marker is there afterwards, including the row that put it there beforehand.
        bool markerWritten;
    };
    // A marker is left only by a completed migration. The undecodable presets fail without one, so
    // a later start can try again, and a destination that already has a mixer file is skipped
    // without one too. The library with an empty preset list decodes but is of no use, so
    // bands.json takes its place.
    const Row rows[] = {
        {"presets win over bands", {{"presets.json", validLibrary()}, {"bands.json", validBands()}}, {},
         Outcome::Migrated{true, false, false}, true},
        {"presets and mixer", {{"presets.json", validLibrary()}, {"mixer.json", validMixer()}}, {},
         Outcome::Migrated{true, false, true}, true},
        {"an existing marker", {{"presets.json", validLibrary()}}, {{".migrated_v1", "x"}},
         Outcome::SkippedAlreadyMigrated{}, true},
        {"a destination with a mixer", {{"presets.json", validLibrary()}}, {{"mixer.json", "{}"}},
         Outcome::SkippedDestinationExists{}, false},
        {"only undecodable presets", {{"presets.json", "{nope"}}, {},
         Outcome::Failed{"no valid legacy configuration files could be decoded"}, false},
        {"a library that cleans to no presets falls back to bands",
         {{"presets.json", R"({"activePresetID":"a","presets":[]})"}, {"bands.json", validBands()}}, {},
         Outcome::Migrated{false, true, false}, true},
        {"no settings file", {{"notes.txt", "x"}}, {}, Outcome::SkippedNoLegacyConfig{}, false},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty home, since a marker left by the row before would turn the
        // next outcome into a skip.
        fs::remove_all(home);
        fs::create_directories(home);
        for (const auto& [name, text] : row.legacyFiles) put(legacy / name, text);
        for (const auto& [name, text] : row.destinationFiles) put(destination / name, text);
        EXPECT_EQ(migrate(), row.expected) << row.name;
        EXPECT_EQ(fs::exists(destination / ".migrated_v1"), row.markerWritten) << row.name;
        // Holds for every row: neither a success, a failure nor a skip at this stage may leave the
        // pending file behind.
        EXPECT_FALSE(fs::exists(destination / LCM::migrationPendingFileName)) << row.name;
    }
}

TEST_F(LegacyConfigMigratorTest, ASymlinkedLegacyFolderIsSkipped) {
    const fs::path real = home / "RealSettings";
    put(real / "presets.json", validLibrary());
    put(real / "mixer.json", validMixer());
    fs::create_directories(legacy.parent_path());
    // Both files behind the link are valid, so the skip can only be due to the link.
    fs::create_symlink(real, legacy);
    EXPECT_EQ(migrate(), Outcome(Outcome::SkippedNoLegacyConfig{}));
    EXPECT_FALSE(fs::exists(destination / "presets.json"));

    // A linked settings file inside a real folder is as absent.
    fs::remove(legacy);
    // The remove above took away only the link, so the real folder still holds the file that the
    // next link points to.
    fs::create_directories(legacy);
    fs::create_symlink(real / "presets.json", legacy / "presets.json");
    EXPECT_EQ(migrate(), Outcome(Outcome::SkippedNoLegacyConfig{}));
}

TEST_F(LegacyConfigMigratorTest, BadPresetsAndGoodBandsMigrateAsCustomFirst) {
    // Well-formed JSON whose id has the wrong type, so it fails in decoding the library and not in
    // parsing the text. That failure must hold back neither the bands nor the mixer.
    put(legacy / "presets.json", R"({"activePresetID": 7})");
    put(legacy / "bands.json", validBands());
    put(legacy / "mixer.json", validMixer());
    EXPECT_EQ(migrate(), Outcome(Outcome::Migrated{false, true, true}));

    const auto library = json::parse<PresetLibrary>(read(destination / "presets.json"));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->activePresetID, "user_main");
    const auto builtIns = NamedPreset::builtInFactoryPresets();
    // The migrated bands come first as a preset of their own, followed by the built-in ones in
    // their usual order, hence the shift by one in the loop below.
    ASSERT_EQ(library->presets.size(), 1 + builtIns.size());
    EXPECT_EQ(library->presets[0].id, "user_main");
    EXPECT_EQ(library->presets[0].name, "Custom");
    EXPECT_FALSE(library->presets[0].isBuiltIn);
    EXPECT_EQ(library->presets[0].preset.preamp, 12);
    EXPECT_EQ(library->presets[0].preset.bands.at(0).gain, 24);
    for (size_t i = 0; i < builtIns.size(); ++i) EXPECT_EQ(library->presets[i + 1].id, builtIns[i].id);
    EXPECT_EQ(library->builtInCatalogVersion, 5);

    const auto mixer = json::parse<MixerConfig>(read(destination / "mixer.json"));
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->onboardingCompleted, std::nullopt);
    EXPECT_EQ(mixer->hotKeysEnabled, false);

    const auto marker = lines(destination / ".migrated_v1");
    ASSERT_EQ(marker.size(), 5u);
    // The time of the run is not fixed, so only its shape is checked: a year beginning with 20 and
    // a closing Z.
    EXPECT_TRUE(marker[0].starts_with("migrated_at=20") && marker[0].ends_with("Z")) << marker[0];
    // The marker says presets=false although presets.json now exists, because that file was built
    // from the bands.
    EXPECT_EQ(std::vector<std::string>(marker.begin() + 1, marker.end()),
              (std::vector<std::string>{"source=Corvane", "presets=false", "bands=true", "mixer=true"}));
    // The migrated files are for their owner alone, and so is the folder that holds them.
    for (const char* name : {"presets.json", "mixer.json", ".migrated_v1"}) EXPECT_EQ(mode(destination / name), 0600u);
    EXPECT_EQ(mode(destination), 0700u);
}

TEST_F(LegacyConfigMigratorTest, TheSecondFolderIsUsedWhenTheFirstHoldsNothingValid) {
    const fs::path second = home / "Library/Application Support/Corvane Beta";
    put(legacy / "presets.json", "garbage");
    put(second / "mixer.json", validMixer());
    // The folders are tried in the order given. Undecodable presets in the first do not fail the
    // run as long as a later folder has something valid, and the marker names the folder that was
    // used.
    EXPECT_EQ(LCM::migrateIfNeeded({legacy, second}, destination), Outcome(Outcome::Migrated{false, false, true}));
    EXPECT_EQ(lines(destination / ".migrated_v1").at(1), "source=Corvane Beta");
}

TEST_F(LegacyConfigMigratorTest, AMixerWriteThatFailedAfterThePresetsIsFinishedAtTheNextStart) {
    put(legacy / "presets.json", validLibrary());
    put(legacy / "mixer.json", validMixer());
    // A dangling link in place of mixer.json: the destination looks free, but the private
    // write refuses to go through the link.
    fs::create_directories(destination);
    fs::create_symlink(home / "nowhere", destination / "mixer.json");
    // Presets are written before the mixer, so this failure leaves presets.json done and
    // mixer.json still to do. Without a marker the next start does not take the migration for
    // finished.
    const Outcome first = migrate();
    ASSERT_TRUE(first.is<Outcome::Failed>());
    EXPECT_TRUE(std::get<Outcome::Failed>(first.value).message.starts_with("write mixer.json: "));
    EXPECT_FALSE(fs::exists(destination / ".migrated_v1"));
    const std::string migratedPresets = read(destination / "presets.json");

    // Meanwhile the core started with its defaults and wrote both files.
    fs::remove(destination / "mixer.json");
    // The link has to be gone by now: a stream opened on it would create the file it points to,
    // home/nowhere, instead of one here.
    put(destination / "mixer.json", "{\"rules\":{}}");
    put(destination / "presets.json", "core defaults");

    // Both destination files exist, and a mixer file alone was enough for a skip in the table of
    // outcomes above. An unfinished migration has to go ahead of that check, or the old mixer
    // settings would be lost. The outcome covers both runs, so presets count as migrated although
    // this run leaves them alone.
    EXPECT_EQ(migrate(), Outcome(Outcome::Migrated{true, false, true}));
    EXPECT_EQ(read(destination / "presets.json"), "core defaults") << "a step already done is not redone";
    const auto mixer = json::parse<MixerConfig>(read(destination / "mixer.json"));
    ASSERT_TRUE(mixer);
    // The false comes from the old settings, so the mixer file written in between was replaced
    // while the presets were kept.
    EXPECT_EQ(mixer->hotKeysEnabled, false);
    EXPECT_EQ(lines(destination / ".migrated_v1").at(2), "presets=true");
    EXPECT_FALSE(fs::exists(destination / LCM::migrationPendingFileName));
    EXPECT_EQ(migrate(), Outcome(Outcome::SkippedAlreadyMigrated{}));
}

TEST_F(LegacyConfigMigratorTest, ALoginItemThatWasNotTurnedOnIsTurnedOnAtTheNextStart) {
    put(agents / "com.corvane.app.plist", "<plist/>");
    // Takes the plain archive name beforehand, so the migration has to choose another and must not
    // overwrite this file.
    put(destination / ".legacy_launchagent_disabled_com.corvane.app.plist", "older archive");
    std::vector<std::pair<std::string, std::string>> bootouts;
    int enableCalls = 0;
    bool enableSucceeds = false;
    // The callbacks work on the locals by reference, so setting enableSucceeds later changes what
    // the next run meets. The first one records each request to unload and the second counts the
    // attempts to enable.
    auto run = [&] {
        return LCM::migrateLoginItemIfNeeded(
            agents, destination, LCM::defaultLegacyLaunchAgentPlistNames(),
            [&](const std::string& d, const std::string& p) { bootouts.emplace_back(d, p); },
            [&] {
                ++enableCalls;
                return enableSucceeds;
            });
    };

    // Enabling comes last, so when it fails the old item is already unloaded and archived. No
    // marker is written, which leaves the enabling to the next run.
    EXPECT_TRUE(run().is<LoginOutcome::Failed>());
    EXPECT_EQ(enableCalls, 1);
    EXPECT_FALSE(fs::exists(destination / ".login_migrated_v1"));
    EXPECT_FALSE(fs::exists(agents / "com.corvane.app.plist"));
    // The launchd domain of the user's graphical session, built from the numeric user id. The
    // recorded path is the place the property list had before it was archived.
    const std::string domain = "gui/" + std::to_string(::getuid());
    EXPECT_EQ(bootouts, (std::vector<std::pair<std::string, std::string>>{
                            {domain, (agents / "com.corvane.app.plist").string()}}));
    fs::path archive;
    for (const auto& entry : fs::directory_iterator(destination)) {
        const std::string name = entry.path().filename().string();
        // The digit tells the dated archive from the plain name, which goes on with "com" at this
        // place. Seconds since 1970 begin with a 1 until the year 2033.
        if (name.starts_with(".legacy_launchagent_disabled_1") && name.ends_with("_com.corvane.app.plist"))
            archive = entry.path();
    }
    ASSERT_FALSE(archive.empty()) << "the archive name holds the seconds since 1970 when the plain one is taken";
    // The contents show that the property list itself was archived, since the file that was there
    // before reads "older archive".
    EXPECT_EQ(read(archive), "<plist/>");
    EXPECT_EQ(mode(archive), 0600u);

    enableSucceeds = true;
    // The property list is gone by now, yet the run must not take that for a missing login item;
    // it still has to enable the new one.
    EXPECT_EQ(run(), LoginOutcome(LoginOutcome::MigratedToCurrentLoginItem{}));
    EXPECT_EQ(enableCalls, 2);
    EXPECT_EQ(bootouts.size(), 1u) << "nothing is left to unload";
    const auto marker = lines(destination / ".login_migrated_v1");
    ASSERT_EQ(marker.size(), 2u);
    EXPECT_TRUE(marker[0].starts_with("login_migrated_at=20"));
    // The name was archived by the first run, so it has to be remembered across the failure to
    // reach this marker.
    EXPECT_EQ(marker[1], "archived=com.corvane.app.plist");
    EXPECT_EQ(mode(destination / ".login_migrated_v1"), 0600u);

    // The marker now ends the run before anything is enabled, so the count stays at two.
    EXPECT_EQ(run(), LoginOutcome(LoginOutcome::SkippedAlreadyMigrated{}));
    EXPECT_EQ(enableCalls, 2);
}

TEST_F(LegacyConfigMigratorTest, WithoutAnOldPropertyListTheLoginItemIsNotTouched) {
    fs::create_directories(agents);
    // A dangling link in place of the property list counts as no property list, as with linked
    // settings files.
    fs::create_symlink(home / "elsewhere.plist", agents / "com.corvane.app.plist");
    int enableCalls = 0;
    // The second callback would report success and raise the count if it were called, so a count
    // of zero proves that it was not.
    const auto outcome = LCM::migrateLoginItemIfNeeded(
        agents, destination, LCM::defaultLegacyLaunchAgentPlistNames(), [](const std::string&, const std::string&) {},
        [&] { return ++enableCalls > 0; });
    EXPECT_EQ(outcome, LoginOutcome(LoginOutcome::SkippedNoLegacyLoginItem{}));
    EXPECT_EQ(enableCalls, 0);
    // Nothing is recorded and the link is left where it was, so this run changes nothing that a
    // later one would look at.
    EXPECT_FALSE(fs::exists(destination / ".login_migrated_v1"));
    EXPECT_TRUE(fs::is_symlink(agents / "com.corvane.app.plist"));
}

} // namespace
} // namespace tavrix
