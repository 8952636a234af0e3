#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Policies/DiagnosticsReport.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Presets/EQUndoStack.hpp"
#include "TavrixShared/Presets/UndoCommitMode.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixShared/Services/UpdateCheckOutcome.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

fs::path source(std::string_view relative) { return fs::path(testpaths::sourceDir) / relative; }

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a document reads back as once written, in both forms the layer codes: streamed (the
// channel and the settings files) and as a tree (code that edits documents).
struct Rewritten {
    std::string streamed;
    std::string tree;
};

template <class T> Rewritten rewritten(std::string_view text) {
    Rewritten out{"unreadable", "unreadable"};
    if (const auto read = json::parse<T>(text)) {
        const auto written = json::encode(*read);
        out.streamed = written ? *written : "unwritable: " + written.error().description();
    }
    if (const auto tree = json::parseText(text))
        if (const auto read = json::decode<T>(*tree)) out.tree = json::dump(json::encodeValue(*read));
    return out;
}

struct Document {
    const char* file;
    Rewritten (*rewrite)(std::string_view text);
};

// Every document the tests keep and every one the program ships that a codec writes. Each of
// tests/TavrixShared/fixtures names every field of its records, so a field the codec drops,
// renames or stops reading leaves the document changed.
const Document documents[] = {
    {"tests/TavrixShared/fixtures/backup.tavrix-backup", rewritten<TavrixBackupBundle>},
    {"tests/TavrixShared/fixtures/audio-app.json", rewritten<AudioAppInfo>},
    {"tests/TavrixShared/fixtures/audio-device.json", rewritten<AudioDeviceInfo>},
    {"tests/TavrixShared/fixtures/diagnostics-report.json", rewritten<DiagnosticsReport>},
    {"tests/TavrixShared/fixtures/mic-lock-status.json", rewritten<MicLockStatus>},
    {"tests/TavrixShared/fixtures/saved-element-state.json", rewritten<SavedElementState>},
    {"tests/TavrixShared/fixtures/undo-snapshot.json", rewritten<EQUndoSnapshot>},
    {"tests/TavrixShared/fixtures/engine-states.json", rewritten<std::vector<EngineState>>},
    {"tests/TavrixShared/fixtures/update-outcomes.json", rewritten<std::vector<UpdateCheckOutcome>>},
    {"tests/TavrixShared/fixtures/undo-modes.json", rewritten<std::vector<UndoCommitMode>>},
    {"tests/Fuzz/corpus/backup/full.tavrix-backup", rewritten<TavrixBackupBundle>},
    {"tests/Fuzz/corpus/backup/minimal.tavrix-backup", rewritten<TavrixBackupBundle>},
    {"tests/Fuzz/corpus/presetparser/named-preset.json", rewritten<NamedPreset>},
};

// Documents no codec writes back: the backups a reader refuses, and the reference catalogue,
// which the program only reads.
const std::set<std::string> neverWritten = {
    "tests/Fuzz/corpus/backup/other-schema.tavrix-backup",
    "tests/Fuzz/corpus/backup/overlong-bands.tavrix-backup",
    "Resources/ReferenceProfiles.json",
};

} // namespace

TEST(DocumentRoundTrip, EveryDocumentWritesBackTheTreeItWasReadFrom) {
    for (const auto& d : documents) {
        SCOPED_TRACE(d.file);
        const std::string text = contents(source(d.file));
        ASSERT_FALSE(text.empty());
        const auto original = nlohmann::json::parse(text);
        const Rewritten out = d.rewrite(text);
        for (const std::string* written : {&out.streamed, &out.tree}) {
            const auto back = nlohmann::json::parse(*written, nullptr, /*allow_exceptions=*/false);
            ASSERT_FALSE(back.is_discarded()) << *written;
            // The patch that turns the original into what was written names each lost key.
            EXPECT_EQ(back, original) << nlohmann::json::diff(original, back).dump();
        }
        EXPECT_EQ(out.streamed, out.tree);
    }
}

TEST(DocumentRoundTrip, EveryKeptOrShippedDocumentIsRoundTripped) {
    std::set<std::string> listed(neverWritten);
    for (const auto& d : documents) listed.insert(d.file);
    const std::pair<const char*, const char*> folders[] = {
        {"tests/TavrixShared/fixtures", ""},
        {"tests/Fuzz/corpus/backup", ""},
        {"tests/Fuzz/corpus/presetparser", ".json"},
        {"Resources", ".json"},
    };
    size_t seen = 0;
    for (const auto& [folder, extension] : folders) {
        for (const auto& e : fs::directory_iterator(source(folder))) {
            if (*extension && e.path().extension() != extension) continue;
            const std::string file = std::string(folder) + "/" + e.path().filename().string();
            EXPECT_TRUE(listed.count(file)) << file << " is neither round-tripped nor listed as never written";
            ++seen;
        }
    }
    EXPECT_EQ(seen, listed.size());
}

} // namespace tavrix
