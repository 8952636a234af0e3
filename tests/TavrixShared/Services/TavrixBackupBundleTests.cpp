/*
 * Covers a backup bundle's way in and out: importing text or files, cleaning the values, encoding
 * them, and adapting a backup for the platform it is restored on. Most tests start from
 * sampleBundle(), either as an object or as the JSON document made of it, alter one thing and
 * compare the outcome. Import is a chain of checks in which the first failure decides the error,
 * so many inputs carry two defects to show which check comes first. Band ids are random, so
 * expected values have to come from the same bundle object as the results.
 */
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixShared/Support/ISO8601.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
using E = InputValidationError;
using Value = json::Value;

// Reduces a result to text, so that success and the different errors compare with one EXPECT_EQ
// and read well in a failure message.
std::string describe(const Result<TavrixBackupBundle, E>& r) { return r.ok() ? "success" : r.error().caseText(); }

EQBand peak(double freq) {
    EQBand b;
    // A fresh id for each band means that two calls with the same frequency give unequal bands,
    // and two sample bundles are unequal as well.
    b.id = UUID::random();
    b.name = "Peak";
    b.freq = freq;
    return b;
}

NamedPreset preset(std::string id, size_t bands) {
    NamedPreset p{std::move(id), "Preset " + std::to_string(bands), false, {}};
    // Frequencies count up from 100, so preset("user-1", 3) holds bands at 100, 101 and 102.
    for (size_t i = 0; i < bands; ++i) p.preset.bands.push_back(peak(100 + static_cast<double>(i)));
    return p;
}

// Fills the optional maps and the focus key with entries, because the restore test must see them
// go from present to absent. The names refer to each other: "usb-dac" maps to "user-2", which is
// one of the two presets.
TavrixBackupBundle sampleBundle() {
    TavrixBackupBundle b;
    b.exportedAtISO8601 = "2026-05-01T09:30:00Z";
    b.appVersion = "1.4.2";
    b.sourcePlatform = "macos";
    b.presetLibrary.activePresetID = "user-1";
    b.presetLibrary.presets = {preset("user-1", 3), preset("user-2", 1)};
    b.presetLibrary.devicePresetMap = std::map<std::string, std::string>{{"usb-dac", "user-2"}};
    b.mixerConfig.configVersion = 2;
    // The system rule gets a volume and a route of its own: a foreign restore keeps the first and
    // drops the second.
    AppMixerRule system = AppMixerRule::defaultRule("__system__", "System");
    system.volume = 0.8;
    system.outputDeviceUID = "usb-dac";
    b.mixerConfig.rules = {{"__system__", system},
                           {"com.music", AppMixerRule::defaultRule("com.music", "Music")},
                           {"com.call", AppMixerRule::defaultRule("com.call", "Call")}};
    b.mixerConfig.deviceInputMap = std::map<std::string, std::string>{{"usb-dac", "mic"}};
    b.mixerConfig.hotKeyBindings = std::map<std::string, HotKeyBinding>{{"toggleEQ", {14, 0x1800, true}}};
    b.mixerConfig.softwareDeviceVolumes = std::map<std::string, float>{{"usb-dac", 0.5f}};
    b.mixerConfig.softwareDeviceMutes = std::map<std::string, bool>{{"usb-dac", false}};
    b.mixerConfig.appSceneRules = std::map<std::string, std::string>{{"com.game", "user-2"}};
    b.mixerConfig.focusAppKey = "com.call";
    b.mixerConfig.eqActive = true;
    b.mixerConfig.duckingDepthDB = 9;
    return b;
}

// Encoded without sanitizing, so tests can edit the raw document before it is imported.
Value sampleDocument() { return json::encodeValue(sampleBundle()); }
std::string text(const Value& v) { return json::dump(v); }

Value bands(size_t n) {
    Value list = Value::array();
    for (size_t i = 0; i < n; ++i) list.push_back(json::encodeValue(peak(1000)));
    return list;
}

TEST(TavrixBackupBundleImport, ChecksRunInTheirOrderAndTheFirstFailureDecides) {
    using Edit = std::function<void(Value&)>;
    // Each row edits a fresh document and names the expected error, with nullopt standing for
    // success. Where an edit makes two defects, the expected error shows which check ran first.
    const std::pair<Edit, std::optional<E>> rows[] = {
        {[](Value& d) { d["schemaVersion"] = 2; }, E::malformedJSON()},
        {[](Value& d) { d["schemaVersion"] = 0; }, E::malformedJSON()},
        {[](Value& d) { d.erase("schemaVersion"); }, E::malformedJSON()},
        {[](Value& d) { d["schemaVersion"] = "1"; }, E::malformedJSON()},
        {[](Value& d) { d["presetLibrary"]["presets"].push_back("not a preset"); }, E::malformedJSON()},
        // The band counts are looked at before the full decode.
        {[](Value& d) {
             // Both presets are over the limit of 32, and the first one in the document is
             // reported: 33, not 40.
             d["presetLibrary"]["presets"][0]["preset"]["bands"] = bands(33);
             d["presetLibrary"]["presets"][1]["preset"]["bands"] = bands(40);
             // A missing appVersion would fail the decode as malformed, so getting the band error
             // instead proves the order.
             d.erase("appVersion");
         },
         E::tooManyBands(33, 32)},
        {[](Value& d) {
             // The count does not look at the elements: these four values are no bands, yet the
             // list passes as four, and the check moves on.
             d["presetLibrary"]["presets"][1]["preset"]["bands"] = Value::array({1, "x", nullptr, Value::object()});
             d["presetLibrary"]["presets"][0]["preset"]["bands"] = bands(32);
             // The slotBPreset list is counted too. With 4 and 32 bands accepted in the presets,
             // its 40 is the first excess found.
             d["presetLibrary"]["slotBPreset"] = Value{{"bands", bands(40)}};
         },
         E::tooManyBands(40, 32)},
        {[](Value& d) {
             d["presetLibrary"]["presets"][0]["preset"]["bands"] = bands(33);
             // The schema version is judged ahead of the band counts, so the 33 bands go
             // unreported.
             d["schemaVersion"] = 2;
         },
         E::malformedJSON()},
        {[](Value& d) { d["presetLibrary"]["presets"][0]["preset"]["bands"] = bands(32); }, std::nullopt},
        {[](Value& d) { d["presetLibrary"]["presets"][1]["preset"]["bands"][0]["type"] = "Wobble"; },
         E::malformedJSON()},
        {[](Value& d) { d["presetLibrary"]["presets"] = Value::array(); }, E::malformedJSON()},
        {[](Value& d) {
             // One id is only blanks and the other only a terminal escape sequence. With no usable
             // id left, the outcome is the same as for an empty presets array in the row above.
             d["presetLibrary"]["presets"][0]["id"] = " \t";
             d["presetLibrary"]["presets"][1]["id"] = "\u001b[0m";
         },
         E::malformedJSON()},
        {[](Value& d) { d.erase("mixerConfig"); }, E::malformedJSON()},
        {[](Value& d) { d["sourcePlatform"] = nullptr; d["extra"] = Value{{"ignored", true}}; }, std::nullopt},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Built anew for each row, so edits do not add up.
        Value d = sampleDocument();
        rows[i].first(d);
        const std::string expected = rows[i].second ? rows[i].second->caseText() : "success";
        EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(text(d))), expected) << "row " << i;
    }

    // Only text of zero length counts as empty input. Valid JSON that is not an object is
    // malformed, and so is a whole document with something other than white space behind it.
    const std::pair<std::string, E> raw[] = {
        {"", E::emptyInput()},
        {"null", E::malformedJSON()},
        {"[1]", E::malformedJSON()},
        {"this is not json", E::malformedJSON()},
        {text(sampleDocument()) + " trailing", E::malformedJSON()},
    };
    for (const auto& [data, error] : raw)
        EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(data)), error.caseText()) << data;

    // A number too large for a double is refused by the parser; it never reads as infinite.
    std::string overflow = text(sampleDocument());
    // The 10 is the length of the text "preamp":0 with its quotes. The search relies on the
    // compact dump, which puts no blank after the colon; if it found nothing, replace would throw
    // std::out_of_range.
    overflow.replace(overflow.find("\"preamp\":0"), 10, "\"preamp\":1e999");
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(overflow)), E::malformedJSON().caseText());
}

TEST(TavrixBackupBundleImport, TheSizeBoundHoldsForDataAndFiles) {
    std::string exact = text(sampleDocument());
    // Trailing blanks are valid JSON, so the document grows to exactly 2097152 bytes without
    // changing its meaning. One more blank then fails on size alone.
    exact.append(static_cast<size_t>(InputSanitizer::maxImportBytes) - exact.size(), ' ');
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(exact)), "success");
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(exact + " ")),
              E::inputTooLarge(2097153, 2097152).caseText());

    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("tavrix-backup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(dir / "ok.tavrix-backup", std::ios::binary) << exact;
    std::ofstream(dir / "big.tavrix-backup", std::ios::binary) << exact << ' ';
    EXPECT_EQ(TavrixBackupBundle::readAndDecode(dir / "ok.tavrix-backup").value(),
              TavrixBackupBundle::decodeAndSanitize(exact).value());
    EXPECT_EQ(describe(TavrixBackupBundle::readAndDecode(dir / "big.tavrix-backup")),
              E::inputTooLarge(2097153, 2097152).caseText());
    // A directory exists but is no regular file, and it gets an error of its own.
    EXPECT_EQ(describe(TavrixBackupBundle::readAndDecode(dir)), E::invalidRegularFile().caseText());
    fs::remove_all(dir);
}

TEST(TavrixBackupBundleImport, AHostileBandListIsCountedNotBuilt) {
    // About a million bands in 2 MiB: refused by the count, with the exact count.
    std::string list = "[0";
    while (list.size() + 200 < static_cast<size_t>(InputSanitizer::maxImportBytes)) list += ",0";
    list += "]";
    // The text is "[0", then k times ",0", then "]", which makes 2k + 3 characters for k + 1
    // elements. For example "[0,0]" has 5 characters and (5 - 1) / 2 = 2 elements.
    const size_t count = (list.size() - 1) / 2;
    const std::string doc = R"({"schemaVersion":1,"presetLibrary":{"presets":[{"preset":{"bands":)" + list + "}}]}}";
    // The filling loop leaves 200 bytes for the wrapper. Were that too little, the size check
    // would answer first and the band count would go untested.
    ASSERT_LE(doc.size(), static_cast<size_t>(InputSanitizer::maxImportBytes));
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(doc)),
              E::tooManyBands(static_cast<int64_t>(count), 32).caseText());

    // A repeated key counts with its last value, as the full decode reads it.
    const std::string repeated =
        R"({"schemaVersion":1,"presetLibrary":{"presets":[{"preset":{"bands":)" + list + R"(,"bands":[]}}]}})";
    // The last value is an empty list, so the count passes and the document then fails for the
    // parts it lacks, such as mixerConfig.
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(repeated)), E::malformedJSON().caseText());

    // Unknown keys are skipped, but not at any depth: the root and 63 levels are accepted.
    const auto nested = [](size_t depth) {
        std::string d = text(sampleDocument());
        // Inserts right after the opening brace, so the nested arrays become the first member of
        // the root. With depth 63 they reach level 64, counting the root.
        d.insert(1, R"("x":)" + std::string(depth, '[') + std::string(depth, ']') + ",");
        return d;
    };
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(nested(63))), "success");
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(nested(64))), E::malformedJSON().caseText());
    // Two million brackets still fit under the size bound, so the answer comes from the depth
    // limit, and refusing them must not exhaust the stack.
    EXPECT_EQ(describe(TavrixBackupBundle::decodeAndSanitize(nested(1000000))), E::malformedJSON().caseText());
}

TEST(TavrixBackupBundleSanitize, TheEnvelopeIsCleaned) {
    TavrixBackupBundle b = sampleBundle();
    b.schemaVersion = 7;
    b.sourcePlatform = "  MacOS \n";
    b.appVersion = "   ";
    b.exportedAtISO8601 = "\x1b[0m";
    // A blank export time is replaced by the current time, which cannot be known exactly. The two
    // readings around the call bracket it, and comparing them as strings works because such UTC
    // texts sort in time order.
    const std::string before = iso8601UTC(std::chrono::system_clock::now());
    const TavrixBackupBundle s = b.sanitized();
    const std::string after = iso8601UTC(std::chrono::system_clock::now());
    // The version is set to 1 here rather than rejected; refusing other versions is the import's
    // task.
    EXPECT_EQ(s.schemaVersion, 1);
    EXPECT_EQ(s.sourcePlatform, "macos");
    EXPECT_EQ(s.appVersion, AppIdentity::version());
    EXPECT_GE(s.exportedAtISO8601, before);
    EXPECT_LE(s.exportedAtISO8601, after);

    // A platform of blanks and an absent one end up the same, as nullopt and not as an empty
    // string.
    b.sourcePlatform = " \t ";
    EXPECT_EQ(b.sanitized().sourcePlatform, std::nullopt);
    b.sourcePlatform = std::nullopt;
    EXPECT_EQ(b.sanitized().sourcePlatform, std::nullopt);
    b.appVersion = "2.0 " + std::string(40, '9');
    // The input has 4 + 40 = 44 characters and is cut to 32, which leaves 28 nines.
    EXPECT_EQ(b.sanitized().appVersion, "2.0 " + std::string(28, '9'));

    // An absent or blank platform counts as local, and surrounding blanks and letter case do not
    // matter. The unsanitized field is tested directly, so the method has to normalize it itself.
    const std::pair<std::optional<std::string>, bool> foreign[] = {
        {std::nullopt, false}, {"", false},       {" \n", false},    {"macos", false},
        {" MacOS ", false},    {"windows", true}, {" Linux ", true},
    };
    for (const auto& [platform, isForeign] : foreign) {
        b.sourcePlatform = platform;
        EXPECT_EQ(b.isForeignPlatformForMacOS(), isForeign) << platform.value_or("(absent)");
    }
}

TEST(TavrixBackupBundleSanitize, EncodingIsSortedAndReadsBackAsTheSanitizedBundle) {
    TavrixBackupBundle b = sampleBundle();
    b.presetLibrary.presets[0].name = "  Loud\tone ";
    b.sourcePlatform = std::nullopt;
    const auto data = TavrixBackupBundle::encode(b);
    ASSERT_TRUE(data);
    // An absent optional is left out of the text altogether instead of being written as null.
    EXPECT_EQ(data->find("sourcePlatform"), std::string::npos);
    EXPECT_NE(data->find("\n  \"appVersion\""), std::string::npos);
    // Comparing the first positions of neighbouring keys shows the alphabetical order, at the root
    // and inside presetLibrary.
    EXPECT_LT(data->find("\"appVersion\""), data->find("\"exportedAtISO8601\""));
    EXPECT_LT(data->find("\"mixerConfig\""), data->find("\"presetLibrary\""));
    EXPECT_LT(data->find("\"activePresetID\""), data->find("\"devicePresetMap\""));
    const auto back = TavrixBackupBundle::decodeAndSanitize(*data);
    ASSERT_TRUE(back.ok()) << describe(back);
    // The comparison is with b.sanitized(), not b, because the preset name changes on the way: its
    // outer blanks go and the tab becomes a space.
    EXPECT_EQ(*back, b.sanitized());
    EXPECT_EQ(back->presetLibrary.presets[0].name, "Loud one");
}

// The file is written from the streamed text; the tree it replaced (sorted keys, two spaces)
// is the reference for its bytes.
TEST(TavrixBackupBundleSanitize, EncodingWritesTheBytesTheSortedTreeWrites) {
    const auto treeText = [](const TavrixBackupBundle& b) {
        // nlohmann::json keeps object members in a std::map, so converting to it sorts the keys.
        // The dump leaves UTF-8 unescaped and throws on invalid UTF-8.
        const nlohmann::json sorted(json::encodeValue(b.sanitized()));
        return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    };
    // Gathers values that two writers could easily spell differently: accented letters, quotes and
    // backslashes, a negative zero, a large exponent, and floats widened to double. Both sides
    // sanitize first, so a value altered there is compared in its cleaned form.
    TavrixBackupBundle full = sampleBundle();
    full.presetLibrary.presets[1].name = "Caf\xc3\xa9 \"quoted\" \\ back";
    full.presetLibrary.presets[1].preset.preamp = -0.0;
    full.presetLibrary.presets[1].preset.bands[0].gain = 1e21;
    full.presetLibrary.presets[1].preset.bands[0].q = 0.1;
    full.presetLibrary.presets[1].preset.balance = -0.25;
    full.mixerConfig.softwareDeviceVolumes = std::map<std::string, float>{{"b", 0.1f}, {"a", 16777216.0f}};
    full.mixerConfig.rules["com.music"].toneTrim = AppToneTrim{1.5, -2, 0};
    // The opposite case: default fields and a single preset with no bands, which exercises empty
    // containers and absent members.
    TavrixBackupBundle sparse;
    sparse.presetLibrary.presets = {preset("only", 0)};
    for (const TavrixBackupBundle& b : {sampleBundle(), full, sparse}) {
        const auto data = TavrixBackupBundle::encode(b);
        ASSERT_TRUE(data);
        EXPECT_EQ(*data, treeText(b));
    }
}

TEST(TavrixBackupBundleRestore, AForeignBackupKeepsOnlyTheSystemRuleWithoutItsRoute) {
    TavrixBackupBundle b = sampleBundle();
    // The capital letter matters: the platform is normalized before it is compared, and the result
    // reads "windows".
    b.sourcePlatform = "Windows";
    const TavrixBackupBundle r = b.adaptedForRestore(TavrixBackupBundle::currentPlatform);
    // Of the three sample rules only "__system__" survives; the two keyed by app are dropped.
    ASSERT_EQ(r.mixerConfig.rules.size(), 1u);
    const AppMixerRule& system = r.mixerConfig.rules.at("__system__");
    EXPECT_EQ(system.outputDeviceUID, std::nullopt);
    EXPECT_EQ(system.volume, 0.8);
    // These entries are tied to devices, apps or keys of the machine the backup came from, and
    // they become absent rather than empty. Presets, the active preset and the plain settings
    // checked further down carry over.
    EXPECT_EQ(r.presetLibrary.devicePresetMap, std::nullopt);
    EXPECT_EQ(r.mixerConfig.deviceInputMap, std::nullopt);
    EXPECT_EQ(r.mixerConfig.hotKeyBindings, std::nullopt);
    EXPECT_EQ(r.mixerConfig.softwareDeviceVolumes, std::nullopt);
    EXPECT_EQ(r.mixerConfig.softwareDeviceMutes, std::nullopt);
    EXPECT_EQ(r.mixerConfig.appSceneRules, std::nullopt);
    EXPECT_EQ(r.mixerConfig.focusAppKey, std::nullopt);
    EXPECT_EQ(r.presetLibrary.presets, b.sanitized().presetLibrary.presets);
    EXPECT_EQ(r.presetLibrary.activePresetID, "user-1");
    EXPECT_EQ(r.mixerConfig.eqActive, true);
    EXPECT_EQ(r.mixerConfig.duckingDepthDB, 9);
    // The origin is kept and not rewritten to the platform being restored to.
    EXPECT_EQ(r.sourcePlatform, "windows");

    // Without a system rule in the backup none is made up, and the rules end up empty.
    b.mixerConfig.rules.erase("__system__");
    EXPECT_TRUE(b.adaptedForRestore("macos").mixerConfig.rules.empty());

    // The same platform in another letter case and an absent one both count as local, so the
    // restore only sanitizes.
    for (const std::optional<std::string>& same : {std::optional<std::string>("MACOS"), std::optional<std::string>()}) {
        TavrixBackupBundle local = sampleBundle();
        local.sourcePlatform = same;
        EXPECT_EQ(local.adaptedForRestore("macos"), local.sanitized());
    }
    TavrixBackupBundle windows = sampleBundle();
    windows.sourcePlatform = "windows";
    // Foreign is relative to the target passed in, not to macOS: a Windows backup restored for
    // Windows keeps its maps and rules.
    EXPECT_EQ(windows.adaptedForRestore("Windows"), windows.sanitized());
}

} // namespace
} // namespace tavrix
