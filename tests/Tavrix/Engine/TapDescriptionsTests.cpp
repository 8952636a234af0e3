/*
 * Builds tap descriptions with the factory functions, hands them to a simulated machine and reads
 * them back, so the checks cover both what a factory fills in and what survives creating and
 * rewriting a tap. configureTapDescription is then tried on a bare description without a machine.
 * The last two tests are tables of keys for two separate predicates: com.example.player may name a
 * bundle tap yet belongs to no multi-process family, while us.zoom.xos is the reverse.
 */
#include "Tavrix/Engine/TapDescriptions.hpp"

#include "PipelineMachine.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(TapDescriptions, EachFormReadsBackWithItsNamePrivacyAndMuteBehaviour) {
    PipelineMachine m({outputDevice("Speakers", "Speakers", transport::builtIn)});
    const std::vector<std::uint32_t> player{m.process(playerPID)};
    // The map entry decides the form of an app tap. com.example.chat is listed with true and gets
    // a stereo mixdown; com.example.player has no entry and stays on the device stream.
    MainTapDescriptionInputs main{"Speakers", {{"com.example.chat", true}}, false};
    MainTapDescriptionInputs global = main;
    // This flag is the sole difference between the two inputs, and it moves the rest tap from
    // excluding processes on the device stream to excluding them globally, which also makes it a
    // mixdown.
    global.mainUsedGlobalFallback = true;

    struct Case {
        TapDescription description;
        TapForm form;
        std::string name;
        std::vector<std::string> bundleIDs;
        bool mixdown;
    };
    // Both rest taps and the route tap expect no bundle IDs. The route's key still shows up in its
    // name, although isBundleTapEligible refuses that same key in a later test.
    const std::vector<Case> cases = {
        {makeAppTapDescription(main, "com.example.player", player, std::nullopt),
         TapForm::processesOnDeviceStream,
         "TavrixMix_com.example.player",
         {"com.example.player"},
         false},
        {makeAppTapDescription(main, "com.example.chat", player, std::nullopt),
         TapForm::stereoMixdownOfProcesses,
         "TavrixMix_com.example.chat",
         {"com.example.chat"},
         true},
        {makeRestTapDescription(main, player, std::nullopt),
         TapForm::excludingProcessesOnDeviceStream,
         "TavrixRestTap",
         {},
         false},
        {makeRestTapDescription(global, player, std::nullopt),
         TapForm::globalExcludingProcesses,
         "TavrixRestTap",
         {},
         true},
        {makeRouteTapDescription("com.google.Chrome.helper", player, std::nullopt),
         TapForm::stereoMixdownOfProcesses,
         "TavrixRoute_com.google.Chrome.helper",
         {},
         true},
    };
    for (const auto& c : cases) {
        const AudioObjectID tap = m.makeTap(c.description);
        const TapDescription read = m.description(tap);
        EXPECT_EQ(read.form, c.form) << c.name;
        EXPECT_EQ(read.name, c.name);
        EXPECT_TRUE(read.isPrivate) << c.name;
        EXPECT_EQ(read.muteBehavior, TapMuteBehavior::mutedWhenTapped) << c.name;
        EXPECT_EQ(read.bundleIDs, c.bundleIDs) << c.name;
        // Process restore goes together with bundle IDs in what the factories produce: on for the
        // two app taps, off for the other three.
        EXPECT_EQ(read.processRestoreEnabled, !c.bundleIDs.empty()) << c.name;
        EXPECT_EQ(read.mixdown, c.mixdown) << c.name;
        EXPECT_EQ(read.processes, player) << c.name;
        // The device UID is compared just for the forms tied to a device, since the mixdown and
        // global forms have none to compare.
        if (read.isDeviceBound()) {
            EXPECT_EQ(read.deviceUID, "Speakers") << c.name;
        }
        // Without a recorded UUID the tap carries the one its description was made with.
        EXPECT_TRUE(isUUIDString(c.description.uuid)) << c.name;
        EXPECT_EQ(m.tapUID(tap), c.description.uuid) << c.name;
    }
}

TEST(TapDescriptions, ARewriteWithTheRecordedUUIDKeepsTheTapAndItsMixdownForm) {
    PipelineMachine m({outputDevice("Speakers", "Speakers", transport::builtIn)});
    MainTapDescriptionInputs main{"Speakers", {{"com.example.chat", true}}, false};
    const AudioObjectID tap =
        m.makeTap(makeAppTapDescription(main, "com.example.chat", {m.process(chatPID)}, std::nullopt));
    // The tap was created with no recorded UUID, so its identity has to be read back from the
    // machine before a rewrite can refer to it.
    const std::string uid = m.tapUID(tap);

    const std::vector<std::uint32_t> both{m.process(chatPID), m.process(playerPID)};
    // Passing uid makes the new description carry the tap's own identity. With std::nullopt it
    // would keep the UUID it was made with, which is not this tap's.
    const TapDescription rewrite = makeAppTapDescription(main, "com.example.chat", both, uid);
    EXPECT_EQ(rewrite.uuid, uid);
    ASSERT_EQ(m.hw->setPropertyData(tap, {selector::tapDescription}, rewrite), status::ok);
    EXPECT_EQ(m.tapUID(tap), uid);
    const TapDescription read = m.description(tap);
    EXPECT_EQ(read.form, TapForm::stereoMixdownOfProcesses);
    EXPECT_EQ(read.processes, both);
}

TEST(TapDescriptions, ConfigurationKeepsTheCreatedUUIDAndSetsBundleIdentifiersOnlyWhenThereAreSome) {
    TapDescription d = TapDescription::stereoMixdown({5});
    const std::string created = d.uuid;
    // The list is present but empty, so bundleIDs stays empty. The restore flag is taken from its
    // own argument: it becomes true here even though there are no bundle IDs.
    configureTapDescription(d, "n", std::nullopt, true, std::vector<std::string>{});
    EXPECT_EQ(d.uuid, created);
    EXPECT_TRUE(d.bundleIDs.empty());
    EXPECT_TRUE(d.processRestoreEnabled);
    // Configuring the same object again replaces the UUID, the bundle IDs and the restore flag.
    configureTapDescription(d, "n", std::string("11111111-2222-3333-4444-555555555555"), false,
                            std::vector<std::string>{"com.example.a"});
    EXPECT_EQ(d.uuid, "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(d.bundleIDs, (std::vector<std::string>{"com.example.a"}));
    EXPECT_FALSE(d.processRestoreEnabled);
}

TEST(TapDescriptions, OnlyReverseDNSKeysOffTheDenyListMayNameABundleTap) {
    // Letter case does not get a key past the deny list. An entry can also catch a longer word, as
    // com.google.chromecast shows, while us.zoomer is let through although us.zoom.xos is not. The
    // keys starting with cli. contain a dot and are still refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"com.example.player", true},
        {"org.videolan.vlc", true},
        {"com.google.chrome", false},
        {"com.google.Chrome.helper", false},
        {"COM.GOOGLE.CHROME.HELPER", false},
        {"com.google.chromecast", false},
        {"us.zoom.xos", false},
        {"us.zoomer", true},
        {"com.tinyspeck.slackmacgap", false},
        {"com.apple.Safari", false},
        {"com.apple.WebKit.GPU", false},
        {"player", false},
        {"", false},
        {"__system__", false},
        {"cli.ffplay", false},
        {"CLI.sox", false},
    };
    for (const auto& [key, eligible] : cases)
        EXPECT_EQ(isBundleTapEligible(key), eligible) << key;
}

TEST(TapDescriptions, AFamilyEntryMatchesTheTrimmedKeyInAnyCaseWhenADotOrHyphenFollows) {
    // The boundary after an entry is what separates com.cursor, which matches by itself, from
    // com.cursorx and com.cursor_, which do not. Trimming also removes the Unicode separators
    // U+2028 and U+00A0, and a key of nothing but blanks matches no family.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"com.google.Chrome", true},
        {"us.zoom.xos", true},
        {"  US.ZOOM.XOS\n", true},
        {"\u2028us.zoom.xos\u00a0", true},
        {"org.chromium-browser", true},
        {"org.chromium.Chromium", true},
        {"com.cursor", true},
        {"com.cursorx", false},
        {"com.cursor_", false},
        {"com.github.Electron", true},
        {"com.linear", true},
        {"com.linearity.curve", false},
        {"com.example.player", false},
        {"", false},
        {" \t", false},
        {"__system__", false},
    };
    for (const auto& [key, member] : cases)
        EXPECT_EQ(isMultiProcessAppFamily(key), member) << "'" << key << "'";
}

} // namespace
} // namespace tavrix::test
