/*
 * Checks the JSON form of the messages in both directions between core and UI. Two sample lists
 * hold one message per case and feed the round-trip and coalescing tests, while tables of literal
 * JSON pin the exact text written, the loose forms accepted and the forms refused. On the wire a
 * message is an object with one known key, the case name, whose value is an object with the
 * payload. The remaining tests cover numbers that cannot be encoded, equality, base64 and the
 * names of the small enums.
 */
#include "ProtocolSamples.hpp"

#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace tavrix;
using UM = UIToCoreMessage;
using CM = CoreToUIMessage;

namespace {

// Compares the decoded value and also its re-encoded text, which catches differences that equality
// hides, such as 0.0 against -0.0. A failed ASSERT leaves only this helper, so the caller's loop
// goes on with the next message, and the trace names the case. Messages with a NaN do not belong
// here, as they never equal themselves.
template <class M> void expectRoundTrip(const M& message) {
    SCOPED_TRACE(message.caseName());
    const auto text = json::encode(message);
    ASSERT_TRUE(text.ok()) << text.error().description();
    const auto back = json::parse<M>(*text);
    ASSERT_TRUE(back.ok()) << back.error().description();
    EXPECT_EQ(*back, message);
    EXPECT_EQ(json::encode(*back).value(), *text);
}

// One sample per case. The largest 64-bit sequence number is included because it loses digits if
// it ever passes through a double.
std::vector<UIToCoreMessage> everyUIMessage() {
    return {
        UM::Ready{},
        UM::VisibilityChanged{true, false, true},
        UM::Command{std::numeric_limits<uint64_t>::max(), UICommand::AddBand{79.4, 0.25}},
        UM::RequestDiagnostics{true, false},
        UM::RequestRoutePeaks{},
        UM::RequestShowMixer{},
        UM::RequestIdleShutdown{3},
    };
}

// One sample per case, with payload members mostly set to something other than zero or empty so
// that a dropped member shows up in the comparison. The coalescing test walks this list too, so a
// new case should get its sample here.
std::vector<CoreToUIMessage> everyCoreMessage() {
    DiagnosticsReport report;
    report.appVersion = "1.4.2";
    report.deviceName = "Speakers";
    report.soloAppName = "Player";
    report.physFootprintMB = 41.5;
    report.uiHelperFootprintMB = 30.25;
    report.engine.adaptiveBufferOverride = 1024;
    report.engine.lastWakeToStartMs = 812.5;
    report.engine.hogModeOwnerPID = 512;
    report.engine.nonZeroInputCallbacks = std::numeric_limits<uint64_t>::max();
    // One of the two optional strings is set and the other empty. The outcome table further down
    // has it the other way round, so both are seen present and absent.
    UpdateCheckOutcome::UpdateAvailable update{"2.0", "https://example.org/d", std::nullopt, true, false};
    std::vector<uint8_t> bytes(257);
    // 7 shares no factor with 256, so the first 256 elements take every byte value once, and the
    // last wraps round to 0. 257 bytes are 85 groups of three plus two, so the base64 text also
    // ends in padding.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return {
        CM::Snapshot{samples::fullSnapshot()},
        CM::ShowMixer{IPCAnchorRect{1240, 1050, 28, 22.5}, true},
        CM::CloseMixer{true},
        CM::ShowEQ{true},
        CM::ShowSettings{SettingsTab::appearance},
        CM::ShowDiagnostics{},
        CM::ShowHotKeys{},
        CM::ShowOnboarding{1, true},
        CM::PlayVerificationChime{99},
        CM::ShowAbout{},
        CM::CloseAllWindows{},
        CM::BackupExportPayload{BinaryData{bytes}, "Tavrix-Backup-2025-01-31.tavrix-backup"},
        CM::BackupImportResult{true, "Restored 12 presets"},
        CM::UpdateCheckResult{update},
        CM::ShowHUDMessage{"mic.fill", "Microphone locked", HUDTintName::purple},
        CM::ShowHUDVolume{0.4375f, true, true, "Speakers", "headphones", true, "SW", "EQ"},
        CM::DiagnosticsReport{report, {"line 1", "line 2"}, {"Speakers"}, {"Player"}, true, true},
        CM::RoutePeaks{{{"com.example.player", 0.25f}, {"com.example.call", 1.5f}}},
        CM::ApproveShutdown{3},
        CM::DenyShutdown{4},
        CM::Shutdown{},
    };
}

TEST(ProtocolMessages, everyCaseOfBothDirectionsRoundTrips) {
    // Sets of variant indexes, so two samples of the same case count once and cannot hide a
    // missing one.
    std::set<size_t> uiCases, coreCases;
    for (const auto& m : everyUIMessage()) {
        uiCases.insert(m.value.index());
        expectRoundTrip(m);
    }
    for (const auto& m : everyCoreMessage()) {
        coreCases.insert(m.value.index());
        expectRoundTrip(m);
    }
    // These counts are written by hand. Adding a case to a message type means adding its sample
    // above and raising the number here.
    EXPECT_EQ(uiCases.size(), 7u);
    EXPECT_EQ(coreCases.size(), 21u);
}

TEST(ProtocolMessages, updateOutcomesAndReasonsRoundTripInTheirMessage) {
    const UpdateCheckOutcome outcomes[] = {
        UpdateCheckOutcome::UpToDate{"1.4.2"},
        UpdateCheckOutcome::UpdateAvailable{"2.0", std::nullopt, "https://example.org/notes", false, true},
        UpdateCheckOutcome::SparkleManaged{},
        UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::InvalidFeedURL{}},
        UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::UnreachableHost{"example.org"}},
        UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::Custom{"Offline"}},
    };
    // Wraps each outcome in its message, so the reason is tested at its real depth: message,
    // outcome, reason.
    for (const auto& outcome : outcomes) expectRoundTrip(CoreToUIMessage(CM::UpdateCheckResult{outcome}));
}

TEST(ProtocolMessages, writeTheExactWireForms) {
    // Encoded without a message around it, to pin the form of the outcome alone.
    UpdateCheckOutcome unreachable = UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::UnreachableHost{"h"}};
    // The forms to keep: a case without payload is written as an empty object, named members
    // appear under their names in the order shown, and an unnamed payload goes under `_0`. An
    // empty map is still written, as in `{"routePeaks":{"_0":{}}}`. The four bytes of `Tavr` are
    // one group of three plus one, hence the two padding signs in `VGF2cg==`. Whole numbers such
    // as 1240 carry no fraction.
    const struct {
        std::string text;
        std::string_view expected;
    } cases[] = {
        {json::encode(UIToCoreMessage(UM::Ready{})).value(), R"({"ready":{}})"},
        {json::encode(UIToCoreMessage(UM::RequestIdleShutdown{3})).value(), R"({"requestIdleShutdown":{"generation":3}})"},
        {json::encode(UIToCoreMessage(UM::VisibilityChanged{true, false, false})).value(),
         R"({"visibilityChanged":{"popoverOpen":true,"editorVisible":false,"editorOccluded":false}})"},
        {json::encode(UIToCoreMessage(UM::Command{42, UICommand::Undo{}})).value(),
         R"({"command":{"clientSeq":42,"command":{"undo":{}}}})"},
        {json::encode(UIToCoreMessage(UM::RequestDiagnostics{false, true})).value(),
         R"({"requestDiagnostics":{"includeNames":false,"copyToClipboard":true}})"},
        {json::encode(CoreToUIMessage(CM::ShowAbout{})).value(), R"({"showAbout":{}})"},
        {json::encode(CoreToUIMessage(CM::RoutePeaks{})).value(), R"({"routePeaks":{"_0":{}}})"},
        {json::encode(CoreToUIMessage(CM::RoutePeaks{{{"k", 0.25f}}})).value(), R"({"routePeaks":{"_0":{"k":0.25}}})"},
        {json::encode(CoreToUIMessage(CM::ShowSettings{SettingsTab::audio})).value(), R"({"showSettings":{"tab":"audio"}})"},
        {json::encode(CoreToUIMessage(CM::ShowMixer{IPCAnchorRect{1240, 1050, 28, 22}, true})).value(),
         R"({"showMixer":{"anchor":{"x":1240,"y":1050,"width":28,"height":22},"toggleIfVisible":true}})"},
        {json::encode(CoreToUIMessage(CM::CloseMixer{false})).value(), R"({"closeMixer":{"animated":false}})"},
        {json::encode(CoreToUIMessage(CM::ShowOnboarding{1, true})).value(),
         R"({"showOnboarding":{"initialStep":1,"isRecovery":true}})"},
        {json::encode(CoreToUIMessage(CM::BackupExportPayload{BinaryData{{'T', 'a', 'v', 'r'}}, "f"})).value(),
         R"({"backupExportPayload":{"data":"VGF2cg==","suggestedFileName":"f"}})"},
        {json::encode(CoreToUIMessage(CM::ShowHUDMessage{"mic.fill", "x", HUDTintName::green})).value(),
         R"({"showHUDMessage":{"icon":"mic.fill","message":"x","tint":"green"}})"},
        {json::encode(CoreToUIMessage(CM::ApproveShutdown{3})).value(), R"({"approveShutdown":{"generation":3}})"},
        {json::encode(CoreToUIMessage(CM::Shutdown{})).value(), R"({"shutdown":{}})"},
        {json::encode(CoreToUIMessage(CM::UpdateCheckResult{UpdateCheckOutcome::SparkleManaged{}})).value(),
         R"({"updateCheckResult":{"_0":{"sparkleManaged":{}}}})"},
        {json::encode(unreachable).value(), R"({"unavailable":{"reason":{"unreachableHost":{"host":"h"}}}})"},
        {json::encode(UpdateCheckOutcome(UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::Custom{"t"}})).value(),
         R"({"unavailable":{"reason":{"custom":{"_0":"t"}}}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ProtocolMessages, readTheLenientFormsOfTheRules) {
    // Unknown keys are ignored both beside the case key and inside the payload, so a peer that
    // sends additional members can still be understood.
    const struct {
        std::string_view text;
        UIToCoreMessage expected;
    } ui[] = {
        {R"({"ready":{},"extra":1})", UM::Ready{}},
        {R"({"requestShowMixer":{"x":1}})", UM::RequestShowMixer{}},
        {R"({"requestIdleShutdown":{"generation":18446744073709551615}})",
         UM::RequestIdleShutdown{std::numeric_limits<uint64_t>::max()}},
    };
    for (const auto& c : ui) {
        SCOPED_TRACE(c.text);
        const auto m = json::parse<UIToCoreMessage>(c.text);
        ASSERT_TRUE(m.ok()) << m.error().description();
        EXPECT_EQ(*m, c.expected);
    }
    // The same rules in the other direction. The last row also shows that a whole number, 1, is
    // accepted where a float is expected.
    const struct {
        std::string_view text;
        CoreToUIMessage expected;
    } core[] = {
        {R"({"showSettings":{"tab":"general"},"extra":1})", CM::ShowSettings{SettingsTab::general}},
        {R"({"shutdown":{"why":"quit"}})", CM::Shutdown{}},
        {R"({"routePeaks":{"_0":{"k":1}}})", CM::RoutePeaks{{{"k", 1.0f}}}},
    };
    for (const auto& c : core) {
        SCOPED_TRACE(c.text);
        const auto m = json::parse<CoreToUIMessage>(c.text);
        ASSERT_TRUE(m.ok()) << m.error().description();
        EXPECT_EQ(*m, c.expected);
    }
}

TEST(ProtocolMessages, rejectWhatTheRulesRefuse) {
    const std::string_view oneKey = json::kInvalidNumberOfKeys;
    // `oneKey` marks the rows where the number of known case keys is not one. `extra` alone
    // therefore counts as none, although it is ignored next to `ready`. The rule holds at each
    // level: an empty inner `command` object is refused in the same way. The other rows have one
    // case key but a payload of the wrong type, out of range or incomplete.
    const samples::Refusal ui[] = {
        {R"({})", oneKey},
        {R"({"extra":{}})", oneKey},
        {R"({"ready":{},"requestShowMixer":{}})", oneKey},
        {R"({"ready":true})", ""},
        {R"({"ready":null})", ""},
        {R"({"ready":[]})", ""},
        {R"({"requestIdleShutdown":{}})", ""},
        {R"({"requestIdleShutdown":{"generation":-1}})", ""},
        {R"({"requestIdleShutdown":{"generation":1.5}})", ""},
        {R"({"visibilityChanged":{"popoverOpen":1,"editorVisible":false,"editorOccluded":false}})", ""},
        {R"({"command":{"clientSeq":1,"command":{}}})", oneKey},
        {R"({"command":{"command":{"undo":{}}}})", ""},
    };
    samples::expectRefused<UIToCoreMessage>(ui);
    // Each row spoils one kind of payload: an enum name outside its list, an anchor without its
    // height, base64 text of seven characters or with a sign outside the alphabet, a string where
    // a number belongs, and a report or snapshot that lacks required members. Two reasons at once
    // break the one-key rule three levels down.
    const samples::Refusal core[] = {
        {R"({})", oneKey},
        {R"({"snapshot":{"_0":{}},"shutdown":{}})", oneKey},
        {R"({"showSettings":{"tab":"other"}})", ""},
        {R"({"showHUDMessage":{"icon":"mic.fill","message":"x","tint":"blue"}})", ""},
        {R"({"showMixer":{"anchor":{"x":1,"y":2,"width":3},"toggleIfVisible":false}})", ""},
        {R"({"backupExportPayload":{"data":"VGF2cg=","suggestedFileName":"f"}})", ""},
        {R"({"backupExportPayload":{"data":"VG*2cg==","suggestedFileName":"f"}})", ""},
        {R"({"routePeaks":{"_0":{"k":"loud"}}})", ""},
        {R"({"diagnosticsReport":{"report":{},"recentLogLines":[],"knownDeviceNames":[],"knownAppNames":[],)"
         R"("includeNames":false,"copyToClipboard":false}})",
         ""},
        {R"({"snapshot":{"_0":{"isOn":true}}})", ""},
        {R"({"updateCheckResult":{"_0":{"unavailable":{"reason":{"invalidFeedURL":{},"custom":{"_0":"t"}}}}}})", oneKey},
        {R"({"showOnboarding":{"initialStep":1.5,"isRecovery":true}})", ""},
    };
    samples::expectRefused<CoreToUIMessage>(core);
}

TEST(ProtocolMessages, aNonFiniteNumberAnywhereMakesTheMessageUnencodable) {
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CoreStateSnapshot snapshot = samples::fullSnapshot();
    // Relies on the sample having a second preset with at least one band. The value sits deep
    // inside arrays and objects, and still the whole message must fail to encode.
    snapshot.presets[1].preset.bands[0].q = inf;
    // Covers a float directly in the payload, a double in a nested struct, a value in a map and a
    // snapshot.
    const std::vector<CoreToUIMessage> core = {
        CM::ShowHUDVolume{nanF, false, false, "", "", false, "", ""},
        CM::ShowMixer{IPCAnchorRect{0, inf, 1, 1}, false},
        CM::RoutePeaks{{{"k", nanF}}},
        CM::Snapshot{snapshot},
    };
    for (const auto& m : core) {
        SCOPED_TRACE(m.caseName());
        EXPECT_FALSE(json::encode(m).ok());
    }
    // The same for the other direction, with the number inside a command inside a message.
    EXPECT_FALSE(json::encode(UIToCoreMessage(UM::Command{1, UICommand::SetDuckingDepthDB{-inf}})).ok());
}

TEST(ProtocolMessages, equalityComparesEveryPayloadMember) {
    EXPECT_NE(UIToCoreMessage(UM::Command{1, UICommand::Undo{}}), UIToCoreMessage(UM::Command{2, UICommand::Undo{}}));
    // Same sequence number, different command: the nested variant takes part in the comparison.
    EXPECT_NE(UIToCoreMessage(UM::Command{1, UICommand::Undo{}}), UIToCoreMessage(UM::Command{1, UICommand::Redo{}}));
    EXPECT_EQ(UIToCoreMessage(UM::Ready{}), UIToCoreMessage(UM::Ready{}));
    // Both payloads hold generation 3, so only the case differs. Equality has to look at the case
    // before the contents.
    EXPECT_NE(CoreToUIMessage(CM::ApproveShutdown{3}), CoreToUIMessage(CM::DenyShutdown{3}));
    const CoreToUIMessage nanPeak = CM::RoutePeaks{{{"k", std::numeric_limits<float>::quiet_NaN()}}};
    EXPECT_NE(nanPeak, nanPeak);
    CoreStateSnapshot other = samples::fullSnapshot();
    other.ackedClientSeq += 1;
    EXPECT_NE(CoreToUIMessage(CM::Snapshot{samples::fullSnapshot()}), CoreToUIMessage(CM::Snapshot{other}));
}

TEST(ProtocolMessages, onlySnapshotsAndRoutePeaksCoalesce) {
    for (const auto& m : everyCoreMessage()) {
        SCOPED_TRACE(m.caseName());
        // Running over all samples also proves the negative: a key given by mistake to any other
        // case, such as a shutdown answer, fails here.
        const auto key = m.coalesceKey();
        if (m.is<CM::Snapshot>()) {
            EXPECT_EQ(key, "snapshot");
        } else if (m.is<CM::RoutePeaks>()) {
            EXPECT_EQ(key, "routePeaks");
        } else {
            EXPECT_FALSE(key.has_value());
        }
    }
}

TEST(ProtocolMessages, backupBytesSurviveBase64ExactlyAndBadTextIsRefused) {
    // Lengths 0 to 5 meet each remainder of a division by three twice, and with it no padding, two
    // signs and one sign. Length 0 must give a text that decodes to no bytes.
    for (size_t n = 0; n <= 5; ++n) {
        std::vector<uint8_t> bytes;
        // Yields 255, 218, 181, 144 and 107. Most have the top bit set, which would expose bytes
        // treated as signed.
        for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(0xFF - i * 37));
        const std::string text = base64Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
    // The bits of FB FF split into 62, 63 and 60, which are `+`, `/` and `8`, plus one padding
    // sign. This pins the standard alphabet, as the URL variant uses other signs for 62 and 63.
    EXPECT_EQ(base64Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
    // Wrong lengths, too much padding, padding before the end, and white space. The last two are
    // four characters long, so it is the space or line break that gets them refused.
    for (std::string_view bad : {"A", "AB=", "A===", "AB=C", "=ABC", "AB C", "AB\nC"}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

TEST(ProtocolMessages, smallTypesKeepTheirNamesAndOrder) {
    const auto tabs = json::allCases<SettingsTab>();
    // Has to be an ASSERT, since the lines below index up to 4 and must not run on a shorter list.
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(id(tabs[0]), "general");
    EXPECT_EQ(id(tabs[1]), "audio");
    EXPECT_EQ(id(tabs[2]), "controls");
    EXPECT_EQ(id(tabs[3]), "appearance");
    EXPECT_EQ(id(tabs[4]), "updates");
    EXPECT_EQ(json::encode(CoreToUIMessage(CoreToUIMessage::ShowSettings{SettingsTab::updates})).value(),
              R"({"showSettings":{"tab":"updates"}})");
    const auto tints = json::allCases<HUDTintName>();
    const std::string_view names[] = {"cyan", "green", "orange", "red", "purple", "secondary"};
    // Stops the test on a length mismatch, so the loop cannot read past the end of `names`.
    ASSERT_EQ(tints.size(), std::size(names));
    for (size_t i = 0; i < tints.size(); ++i) EXPECT_EQ(json::toRaw(tints[i]), names[i]);
}

} // namespace
