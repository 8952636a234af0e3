/*
 * Puts an EQStore through preset imports and exports, backup files, file panels, status banners
 * and the application picker. A fake parser, a fake panel presenter and a manually advanced clock
 * stand in for the real ones, so a test decides when a parse ends and how a panel is answered.
 * Work that the store hands to a queue runs only when the clock is advanced or the queues are run
 * until idle; the expectations that follow read the banners, the pending import, the sent messages
 * or the files on disk. Expected messages are mostly built in the store's own language instead of
 * being written out.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Store/FakeFilePanelPresenter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

using namespace tavrix;
using tavrix::test::FakeFilePanelPresenter;
namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the X's inside the buffer it is given, so the pattern has to be a writable
// string, and that same string then holds the real name. A failure aborts the run, because the
// paths used later would otherwise point at a directory that does not exist.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tavrix-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// The stream is closed when the function returns, so the content can be read back straight away.
// Binary mode and the length carried by the view keep NUL bytes intact.
void writeFile(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// also fails when the file was never written.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Parses any text into a one-band preset named after the suggestion; a scripted text can fail,
// take time (the fake clock moves and other queues run meanwhile) or run a hook when done.
class FakeParser final : public PresetFileParser {
public:
    struct Script {
        // Looked at last, after the delay and the hook, so a parse that fails can also take time
        // and run its hook.
        std::optional<AutoEQImportError::Kind> error;
        double delaySeconds = 0;
        std::function<void()> afterParse;
    };

    // The call is recorded before the wait, so it counts even if the result is later dropped. A
    // text without a script parses at once and succeeds.
    Result<AutoEQImportResult, AutoEQImportError> parse(std::string_view text, std::optional<std::string> name,
                                                        AppLanguage) const override {
        calls.push_back({text.size(), name});
        const auto found = scripts.find(std::string(text));
        // A copy, so changes to the map while the parse waits do not affect the script in use.
        const Script script = found != scripts.end() ? found->second : Script{};
        // Nobody signals this temporary semaphore, so the wait lasts for the whole delay.
        if (script.delaySeconds > 0) dispatch::Semaphore().waitFor(script.delaySeconds);
        if (script.afterParse) script.afterParse();
        if (script.error) return Result<AutoEQImportResult, AutoEQImportError>::failure({*script.error});
        AutoEQImportResult result;
        // Without a name the first eight characters are used: "Filter 1: ON" becomes "Imported
        // from Filter 1".
        result.suggestedName = name.value_or("Imported from " + std::string(text.substr(0, 8)));
        result.preset = EQPreset::flat();
        result.parsedFilterCount = 4;
        return result;
    }
    // The output depends only on the arguments, so a test can call this again to get the text that
    // an exported file should contain.
    std::string exportEqualizerAPOText(const EQPreset& preset, std::string_view name) const override {
        return "Preamp: 0 dB\n# " + std::string(name) + " " + std::to_string(preset.bands.size()) + " bands\n";
    }
    // Having no JSON to give is how the failed encoding of an export is played.
    std::optional<std::string> exportJSON(const EQPreset&, std::string_view) const override { return std::nullopt; }

    struct Call {
        // Only the length is kept, which is enough to recognise a text of two mebibytes without
        // storing it again.
        size_t textBytes;
        std::optional<std::string> name;
    };
    // Mutable because parse is const in the interface but still has to record its calls.
    mutable std::vector<Call> calls;
    // Keyed by the complete text. Indexing with a new text creates a default script, so a test can
    // set a single field and leave the others alone.
    std::map<std::string, Script> scripts;
};

struct FilesFixture : ::testing::Test {
    // Declared before the store, so it is in place when the store is built and is destroyed after
    // it.
    dispatch::ManualDispatch manual;
    std::shared_ptr<FakeFilePanelPresenter> presenter = std::make_shared<FakeFilePanelPresenter>();
    std::shared_ptr<FakeParser> parser = std::make_shared<FakeParser>();
    std::unique_ptr<EQStore> store = std::make_unique<EQStore>();
    std::vector<UIToCoreMessage> sent;
    fs::path dir = makeTempDir();

    FilesFixture() {
        store->setFilePanelPresenter(presenter);
        store->setPresetParser(parser);
        // Messages to the core end up in a vector, in the order in which they were sent.
        store->setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }
    ~FilesFixture() override { fs::remove_all(dir); }

    std::string text(L10nKey key) const { return L10n::tr(key, store->language()); }
};

const int editorWindow = 1;
const int settingsWindow = 2;
const int keyWindow = 3;
// Takes its argument by reference because the address is the result; a by-value parameter would
// give the address of a local that is gone on return.
UIWindowRef ref(const int& w) { return &w; }

} // namespace

// The first parse would end at 1.0 s, but the second import is requested at 0.1 s and finishes at
// once. When the first wakes up, its outcome must change nothing, whether it is a preset or an
// error.
TEST_F(FilesFixture, OnlyTheNewestOfTwoQuickImportsShowsItsOutcome) {
    using Kind = AutoEQImportError::Kind;
    struct Case {
        const char* what;
        std::optional<Kind> firstError, secondError;
    };
    const Case cases[] = {
        {"both parse", std::nullopt, std::nullopt},
        {"the first fails", Kind::noValidFilters, std::nullopt},
        {"the second fails", std::nullopt, Kind::emptyInput},
    };
    for (const Case& c : cases) {
        // A fresh store starts its import generation anew, which is why each case can expect
        // exactly 2. The parser is shared, and its scripts are overwritten below.
        store = std::make_unique<EQStore>();
        store->setPresetParser(parser);
        // The first takes a second; the second is asked for a tenth of a second into it.
        parser->scripts["first text"] = {c.firstError, 1.0, nullptr};
        parser->scripts["second text"] = {c.secondError, 0, nullptr};
        store->importPresetText("first text", "First");
        // The store is looked up through the fixture when the block runs, not when it is queued.
        dispatch::Queue::main().asyncAfter(0.1, [this] { store->importPresetText("second text", "Second"); });
        manual.advance(2.0);

        EXPECT_EQ(store->importTaskGeneration(), 2u) << c.what;
        EXPECT_EQ(store->activeImportTask(), nullptr) << c.what;
        if (c.secondError) {
            // The first text did parse in this case, yet its preset must not appear beside the
            // error of the second.
            EXPECT_FALSE(store->pendingAutoEQImport()) << c.what;
            EXPECT_EQ(store->importStatusMessage(), AutoEQImportError{*c.secondError}.localizedMessage(store->language()))
                << c.what;
            EXPECT_TRUE(store->importStatusIsError()) << c.what;
        } else {
            // Stops here when nothing is pending, because the next lines dereference it.
            ASSERT_TRUE(store->pendingAutoEQImport()) << c.what;
            EXPECT_EQ(store->pendingAutoEQImport()->suggestedName, "Second") << c.what;
            EXPECT_EQ(store->importNameText(), "Second") << c.what;
            EXPECT_FALSE(store->importStatusMessage()) << c.what;
        }
    }
}

// Covers the gap between the end of a parse and the delivery of its result, where cancelling the
// task can no longer help.
TEST_F(FilesFixture, AResultAlreadyOnItsWayIsDroppedWhenANewerImportWasAskedFor) {
    // The first parse is past its last cancellation check when the second request arrives.
    parser->scripts["first text"].afterParse = [this] {
        // Queued on the main queue before the first parse has returned, so the second request is
        // ahead of anything that parse sends there afterwards.
        dispatch::Queue::main().async([this] { store->importPresetText("second text", "Second"); });
    };
    parser->scripts["second text"].error = AutoEQImportError::Kind::malformedJSON;
    store->importPresetText("first text", "First");
    manual.runUntilIdle();

    // Both texts were parsed, so the missing preset below comes from dropping the first result and
    // not from skipping its parse.
    EXPECT_EQ(parser->calls.size(), 2u);
    EXPECT_FALSE(store->pendingAutoEQImport());
    EXPECT_EQ(store->importStatusMessage(), AutoEQImportError{AutoEQImportError::Kind::malformedJSON}.localizedMessage(
                                                store->language()));
}

// The limit is 2 * 1024 * 1024 = 2,097,152 bytes. One byte more is refused with a banner; exactly
// that many are parsed.
TEST_F(FilesFixture, PastedTextOverTwoMebibytesIsRefusedAtOnceAndLeavesTheRunningImportAlone) {
    parser->scripts["running"].delaySeconds = 1.0;
    store->importPresetText("running", "Running");
    // Kept so that the task can be compared by identity after the refusal.
    const auto running = store->activeImportTask();

    store->importPresetText(std::string(2'097'153, 'a'), "Huge");
    // Checked without running any queue: the refusal is shown inside the call itself.
    EXPECT_EQ(store->importStatusMessage(), text(L10nKey::importErrorTooLarge));
    EXPECT_TRUE(store->importStatusIsError());
    // Still 1, because a refused text does not count as a new import. If it did, the result of the
    // running import would be taken for an outdated one.
    EXPECT_EQ(store->importTaskGeneration(), 1u);
    EXPECT_EQ(store->activeImportTask(), running);
    EXPECT_FALSE(running->isCancelled());

    // The running parse needs one second, so this lets it finish. A single recorded call shows
    // that the huge text never reached the parser.
    manual.advance(1.5);
    ASSERT_EQ(parser->calls.size(), 1u);
    ASSERT_TRUE(store->pendingAutoEQImport());
    EXPECT_EQ(store->pendingAutoEQImport()->suggestedName, "Running");

    store->importPresetText(std::string(2'097'152, 'a'), std::nullopt);
    manual.runUntilIdle();
    ASSERT_EQ(parser->calls.size(), 2u);
    EXPECT_EQ(parser->calls[1].textBytes, 2'097'152u);
    // No name was given, and none is made up on the way to the parser.
    EXPECT_EQ(parser->calls[1].name, std::nullopt);
}

// The name comes from the file, not from its content, so the parser's record of the suggested name
// is what gets compared.
TEST_F(FilesFixture, AFileImportSuggestsTheCleanedFileNameWithoutItsExtensionCutToEightyCharacters) {
    // One character over the limit of 80, so exactly one has to be cut.
    const std::string longStem(81, 'x');
    struct Case {
        std::string fileName;
        std::optional<std::string> suggested;
    };
    // Only the last extension goes, so ".v2" stays. A run of spaces shrinks to one space, and a
    // stem made of spaces gives no suggestion instead of an empty one.
    const Case cases[] = {
        {"My Headphones.txt", "My Headphones"},
        {"Studio   Monitors.v2.txt", "Studio Monitors.v2"},
        {longStem + ".txt", std::string(80, 'x')},
        {"   .txt", std::nullopt},
    };
    for (const Case& c : cases) {
        writeFile(dir / c.fileName, "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1");
        // Cleared so that the call at index 0 belongs to this file.
        parser->calls.clear();
        store->importPresetFile(dir / c.fileName);
        manual.runUntilIdle();
        ASSERT_EQ(parser->calls.size(), 1u) << c.fileName;
        EXPECT_EQ(parser->calls[0].name, c.suggested) << c.fileName;
    }
}

TEST_F(FilesFixture, AFileThatCannotBeReadShowsTheValidationErrorAndIsNeverParsed) {
    writeFile(dir / "big.txt", std::string(2'097'153, 'a'));
    // The length is given explicitly because the literal holds a NUL, at which a plain C string
    // would end after two bytes.
    writeFile(dir / "binary.txt", std::string("\xff\xfe\x00\x01", 4));
    // One byte too long, not text, not there, and a directory: four different ways for the read to
    // fail.
    for (const fs::path& file : {dir / "big.txt", dir / "binary.txt", dir / "missing.txt", dir}) {
        // Lets the banner of the previous file run out, so the message compared below must come
        // from this one.
        manual.advance(EQStore::importBannerSeconds);
        store->importPresetFile(file);
        manual.runUntilIdle();
        // The same bounded read, called directly, supplies the expected error, so the banner is
        // tied to the reader's own result for this file.
        const auto expected = InputSanitizer::readBoundedTextFile(file, EQStore::maxImportBytes);
        ASSERT_FALSE(expected.ok()) << file;
        EXPECT_EQ(store->importStatusMessage(), expected.error().localizedDescription(store->language())) << file;
        EXPECT_TRUE(store->importStatusIsError()) << file;
        EXPECT_EQ(store->activeImportTask(), nullptr) << file;
    }
    EXPECT_TRUE(parser->calls.empty());
}

// Two ways for a store to go while a parse is under way: teardown leaves the object alive, reset
// destroys it.
TEST_F(FilesFixture, ATeardownCancelsTheRunningImportAndAGoneStoreGetsNothing) {
    parser->scripts["slow"].delaySeconds = 1.0;
    store->importPresetText("slow", "Slow");
    store->teardown();
    manual.advance(2.0);
    EXPECT_FALSE(store->pendingAutoEQImport());

    store->importPresetText("slow", "Slow");
    // The store goes half a second into a parse of one second, so the parse wakes up at 1.0 s with
    // its store already destroyed.
    dispatch::Queue::main().asyncAfter(0.5, [this] { store.reset(); });
    manual.advance(2.0); // the parse finishes after the store is gone: nothing to deliver to
    EXPECT_EQ(store, nullptr);
}

// Showing a message must restart the time. For the import banner, "first" would end at 4 s;
// "second" is shown at 3 s, so it has to be there at 6.99 s and gone at 7 s. The backup banner
// lasts 5 s, so there the end is at 8 s.
TEST_F(FilesFixture, EachBannerKeepsItsNewestMessageForItsFullTime) {
    struct Case {
        const char* what;
        // Pointers to members let the same steps run on both banners; the two fields are called
        // like functions to read their values.
        void (EQStore::*show)(std::string, bool);
        EQStore::Field<std::optional<std::string>> EQStore::*message;
        EQStore::Field<bool> EQStore::*isError;
        double seconds;
    };
    const Case cases[] = {
        {"import", &EQStore::showImportStatus, &EQStore::importStatusMessage, &EQStore::importStatusIsError, 4.0},
        {"backup", &EQStore::showBackupStatus, &EQStore::backupStatusMessage, &EQStore::backupStatusIsError, 5.0},
    };
    for (const Case& c : cases) {
        EQStore& s = *store;
        (s.*c.show)("first", true);
        manual.advance(3.0);
        (s.*c.show)("second", false);
        EXPECT_EQ((s.*c.message)(), "second") << c.what;
        EXPECT_FALSE((s.*c.isError)()) << c.what;
        manual.advance(c.seconds - 0.01);
        EXPECT_EQ((s.*c.message)(), "second") << c.what << ": the first one's clearing must not remove it";
        manual.advance(0.01);
        EXPECT_EQ((s.*c.message)(), std::nullopt) << c.what;
    }
}

// Just one panel can be up at a time. A second request is dropped instead of queued, so a caller
// must not count on its completion being run.
TEST_F(FilesFixture, APanelRequestedWhileOneIsUpIsDroppedAndItsCompletionNeverRuns) {
    std::vector<std::string> completed;
    std::vector<bool> presentedChanges;
    store->setFilePanelPresentedHandler([&](bool presented) { presentedChanges.push_back(presented); });
    store->presentFilePanel({}, false, [&](ModalResponse, std::optional<fs::path>) { completed.push_back("first"); });
    store->presentFilePanel({}, true, [&](ModalResponse, std::optional<fs::path>) { completed.push_back("second"); });
    // Only the first request got as far as the presenter.
    EXPECT_EQ(presenter->shown.size(), 1u);
    EXPECT_TRUE(store->isFilePanelPresented());

    presenter->finish(ModalResponse::cancel);
    EXPECT_EQ(completed, std::vector<std::string>{"first"});
    EXPECT_FALSE(store->isFilePanelPresented());
    // One change up and one down; the dropped request adds none.
    EXPECT_EQ(presentedChanges, (std::vector<bool>{true, false}));

    // Finishing the first panel freed the place, so a new request is shown again.
    store->presentFilePanel({}, false, [&](ModalResponse, std::optional<fs::path>) { completed.push_back("third"); });
    EXPECT_EQ(presenter->shown.size(), 2u);
}

// The preferred window is taken first. With settings preferred but only the editor open, the
// editor is used; with neither open, the key window. A parent that already has a sheet is not
// given another, and the panel then has no parent.
TEST_F(FilesFixture, APanelAttachesToThePreferredVisibleWindowElseStandsFree) {
    struct Case {
        const char* what;
        bool editorOpen, settingsOpen, preferSettings;
        UIWindowRef key;
        bool settingsHasSheet;
        UIWindowRef expectedParent;
    };
    const Case cases[] = {
        {"backup panel with both open", true, true, true, nullptr, false, ref(settingsWindow)},
        {"editor panel with both open", true, true, false, nullptr, false, ref(editorWindow)},
        {"backup panel with only the editor", true, false, true, nullptr, false, ref(editorWindow)},
        {"neither open: the key window", false, false, false, ref(keyWindow), false, ref(keyWindow)},
        {"neither open and no key window", false, false, true, nullptr, false, nullptr},
        {"the parent already carries a sheet", false, true, true, nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared so that index 0 is the panel of this case.
        presenter->shown.clear();
        // All three windows count as visible here, so the choice depends on what the resolvers and
        // the key window return.
        presenter->visible = {ref(editorWindow), ref(settingsWindow), ref(keyWindow)};
        presenter->withSheet.clear();
        if (c.settingsHasSheet) presenter->withSheet.insert(ref(settingsWindow));
        presenter->key = c.key;
        // The lambda refers to the loop's case, so both resolvers are replaced before the next
        // panel is requested.
        store->setEditorWindowResolver([&c]() { return c.editorOpen ? ref(editorWindow) : nullptr; });
        store->setSettingsWindowResolver([&c]() { return c.settingsOpen ? ref(settingsWindow) : nullptr; });
        store->presentFilePanel({}, c.preferSettings, nullptr);
        ASSERT_EQ(presenter->shown.size(), 1u) << c.what;
        EXPECT_EQ(presenter->shown[0].parent, c.expectedParent) << c.what;
        // Without this the panel would stay up, the request of the next case would be dropped and
        // the size check above would fail. No completion was given, so finishing must cope with an
        // empty one.
        presenter->finish(ModalResponse::cancel);
    }
}

// The resolver returns the editor window, but the window is not entered among the presenter's
// visible ones. Being returned by a resolver is not enough to become a parent.
TEST_F(FilesFixture, AVisibleParentThatIsNotShownTakesNoSheet) {
    store->setEditorWindowResolver([] { return ref(editorWindow); });
    store->presentFilePanel({}, false, nullptr);
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(presenter->shown[0].parent, nullptr);
}

// The presenter is shared with the fixture and outlives the store, so the panel can still be
// answered. The caller's completion must run even though the store's own bookkeeping has no object
// left to update.
TEST_F(FilesFixture, APanelThatEndsAfterTheStoreIsGoneStillCallsItsCaller) {
    std::optional<ModalResponse> got;
    store->presentFilePanel({}, false, [&](ModalResponse r, std::optional<fs::path>) { got = r; });
    store.reset();
    presenter->finish(ModalResponse::ok, fs::path("/tmp/x"));
    EXPECT_EQ(got, ModalResponse::ok);
}

// The payload must reach the disk byte for byte, in a file that only its owner can read and write
// (mode 0600).
TEST_F(FilesFixture, ABackupExportWritesThePayloadPrivatelyAndNamesTheFile) {
    const std::string payload = R"({"schemaVersion":1})";
    store->handleBackupExportPayload(BinaryData{{payload.begin(), payload.end()}}, "Tavrix 2026-05-01.tavrix-backup");
    ASSERT_EQ(presenter->shown.size(), 1u);
    const FilePanelRequest& request = presenter->shown[0].request;
    EXPECT_EQ(request.kind, FilePanelRequest::Kind::save);
    EXPECT_EQ(request.suggestedName, "Tavrix 2026-05-01.tavrix-backup");
    EXPECT_EQ(request.allowedExtensions, (std::vector<std::string>{"tavrix-backup", "json"}));
    EXPECT_TRUE(request.canCreateDirectories);
    // Falls back to the key itself when the lookup finds no text for it.
    EXPECT_EQ(request.title, L10n::trRaw("settingsExportBackupButton", store->language())
                                 .value_or("settingsExportBackupButton"));

    const fs::path target = dir / "mine.tavrix-backup";
    presenter->finish(ModalResponse::ok, target);
    EXPECT_EQ(readFile(target), payload);
    EXPECT_EQ(SecureFileIO::posixPermissions(target), 0600);
    // The banner names only the file, not the directory it went to.
    EXPECT_EQ(store->backupStatusMessage(),
              formatLocalized(L10nKey::settingsBackupExportSuccess, store->language(), "mine.tavrix-backup"));
    EXPECT_FALSE(store->backupStatusIsError());
}

// If the write followed the link, the export would overwrite a file other than the one picked. It
// has to fail, leaving both the target's content and the link as they were.
TEST_F(FilesFixture, ABackupExportThroughASymbolicLinkShowsTheErrorAndWritesNothing) {
    const fs::path elsewhere = dir / "elsewhere";
    writeFile(elsewhere, "untouched");
    const fs::path link = dir / "link.tavrix-backup";
    fs::create_symlink(elsewhere, link);

    store->handleBackupExportPayload(BinaryData{{'{', '}'}}, "b.tavrix-backup");
    presenter->finish(ModalResponse::ok, link);
    EXPECT_TRUE(store->backupStatusIsError());
    ASSERT_TRUE(store->backupStatusMessage());
    // The exact error text is left open; it only must not be the success message for this name.
    EXPECT_NE(*store->backupStatusMessage(), formatLocalized(L10nKey::settingsBackupExportSuccess, store->language(),
                                                             "link.tavrix-backup"));
    EXPECT_EQ(readFile(elsewhere), "untouched");
    EXPECT_TRUE(fs::is_symlink(link));
}

// A path is passed along with the cancel, so the response alone has to stop the write.
TEST_F(FilesFixture, ACancelledBackupExportWritesNothingAndShowsNothing) {
    store->handleBackupExportPayload(BinaryData{{'{', '}'}}, "b.tavrix-backup");
    presenter->finish(ModalResponse::cancel, dir / "b.tavrix-backup");
    EXPECT_FALSE(fs::exists(dir / "b.tavrix-backup"));
    EXPECT_FALSE(store->backupStatusMessage());
}

// Files that are too big or malformed end in an error banner and send nothing. A valid one is sent
// as a single command holding the complete decoded bundle.
TEST_F(FilesFixture, ABackupFileIsCheckedOffTheMainThreadAndAValidOneGoesToTheCoreWhole) {
    TavrixBackupBundle bundle;
    bundle.presetLibrary.activePresetID = "user-1";
    NamedPreset preset{"user-1", "Mine", false, EQPreset::flat()};
    bundle.presetLibrary.presets = {preset};
    const std::optional<std::string> encoded = TavrixBackupBundle::encode(bundle);
    ASSERT_TRUE(encoded);
    writeFile(dir / "good.tavrix-backup", *encoded);
    // One byte over two mebibytes; the size is what should turn this file away.
    writeFile(dir / "big.tavrix-backup", std::string(2'097'153, ' '));
    writeFile(dir / "bad.tavrix-backup", "{not json");

    for (const char* name : {"big.tavrix-backup", "bad.tavrix-backup"}) {
        // Lets the banner of the previous file run out; otherwise the check for no message just
        // below would find it.
        manual.advance(EQStore::backupBannerSeconds);
        store->handleBackupImportPanelResult(ModalResponse::ok, dir / name);
        EXPECT_FALSE(store->backupStatusMessage()) << name << ": the work is not on the main thread";
        manual.runUntilIdle();
        // Reading the same file directly gives the error that the banner text has to contain.
        const auto error = TavrixBackupBundle::readAndDecode(dir / name);
        ASSERT_FALSE(error.ok());
        EXPECT_EQ(store->backupStatusMessage(),
                  formatLocalized(L10nKey::settingsBackupImportError, store->language(),
                                  error.error().localizedDescription(store->language())))
            << name;
        EXPECT_TRUE(store->backupStatusIsError()) << name;
    }
    EXPECT_TRUE(sent.empty());

    store->setEnabled(false); // a fresh local edit, protected
    // Drops the message of the local edit, so the import is the only one counted below.
    sent.clear();
    store->handleBackupImportPanelResult(ModalResponse::ok, dir / "good.tavrix-backup");
    manual.runUntilIdle();
    ASSERT_EQ(sent.size(), 1u);
    // std::get throws if the message is of another kind, so a wrong one fails the test here.
    const auto& command = std::get<UIToCoreMessage::Command>(sent[0].value);
    const auto* imported = std::get_if<UICommand::ImportBackupBundle>(&command.command.value);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->value, TavrixBackupBundle::readAndDecode(dir / "good.tavrix-backup").value());
    EXPECT_NE(store->clientSeqState().pendingLocalEditSeq(), command.clientSeq) << "sent unmarked";
    // Minus infinity lies before any clock value, so the edit made above has no protected time
    // left once the import is sent.
    EXPECT_EQ(store->clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity());
}

// Two answers without a usable choice: a cancel that still carries a path, and an OK that carries
// none.
TEST_F(FilesFixture, ABackupPanelThatWasCancelledReadsNothing) {
    store->backupImportPanelCompletion()(ModalResponse::cancel, dir / "whatever");
    store->backupImportPanelCompletion()(ModalResponse::ok, std::nullopt);
    // Zero pieces of work ran, so no read was even queued.
    EXPECT_EQ(manual.runUntilIdle(), 0);
    EXPECT_FALSE(store->backupStatusMessage());
}

// Preset exports report in the import banner, not in the backup one. No format is passed here, and
// the file must hold the Equalizer APO text.
TEST_F(FilesFixture, APresetExportWritesTheRenderedTextAndReportsInTheImportBanner) {
    store->presentFilePanel({}, false, store->exportPanelCompletion(EQPreset::flat(), "Flat"));
    presenter->finish(ModalResponse::ok, dir / "Flat_AutoEQ.txt");
    EXPECT_EQ(readFile(dir / "Flat_AutoEQ.txt"), parser->exportEqualizerAPOText(EQPreset::flat(), "Flat"));
    EXPECT_EQ(store->importStatusMessage(),
              formatLocalized(L10nKey::exportSuccessBanner, store->language(), "Flat_AutoEQ.txt"));
    EXPECT_FALSE(store->importStatusIsError());

    // An ordinary file used as if it were a directory, so nothing can be created below it and the
    // write must fail.
    writeFile(dir / "blocker", "");
    store->handleExportPanelResult(ModalResponse::ok, dir / "blocker" / "x.txt", EQPreset::flat(), "Flat",
                                   PresetExportFormat::equalizerAPO);
    EXPECT_TRUE(store->importStatusIsError());
}

// The fake parser gives no JSON, so there is nothing to write. Unlike a failed write, this leaves
// the banner empty.
TEST_F(FilesFixture, AJSONExportThatCannotBeEncodedWritesNothingAndSaysNothing) {
    store->presentFilePanel({}, false, store->exportPanelCompletion(EQPreset::flat(), "Flat", PresetExportFormat::json));
    presenter->finish(ModalResponse::ok, dir / "Flat.json");
    EXPECT_FALSE(fs::exists(dir / "Flat.json"));
    EXPECT_EQ(store->importStatusMessage(), std::nullopt);
}

// An empty message on success is replaced by a general text, a given one is shown as it is, and on
// failure the message is placed inside the error text.
TEST_F(FilesFixture, TheCoresBackupAndUpdateResultsAreShown) {
    struct Case {
        bool success;
        std::string message, expected;
        bool isError;
    };
    const AppLanguage lang = store->language();
    const Case cases[] = {
        {true, "", L10n::tr(L10nKey::settingsBackupImportGenericSuccess, lang), false},
        {true, "Restored 3 presets", "Restored 3 presets", false},
        {false, "schema 2", formatLocalized(L10nKey::settingsBackupImportError, lang, "schema 2"), true},
    };
    for (const Case& c : cases) {
        store->handleBackupImportResult(c.success, c.message);
        EXPECT_EQ(store->backupStatusMessage(), c.expected) << c.message;
        EXPECT_EQ(store->backupStatusIsError(), c.isError) << c.message;
    }

    store->checkForUpdatesManual();
    const UpdateCheckOutcome outcome = UpdateCheckOutcome::UpToDate{"1.2.0"};
    store->handleUpdateCheckResult(outcome);
    EXPECT_FALSE(store->isCheckingForUpdates());
    EXPECT_EQ(store->latestUpdateOutcome(), outcome);
}

// The name shown is the display name, then the bundle name, then the folder name without ".app". A
// cancel, a missing or empty identifier, the application's own two identifiers and a file that is
// not a bundle must not reach the callback.
TEST_F(FilesFixture, TheApplicationPickerNamesTheChosenBundleAndRefusesItsOwn) {
    // Builds the smallest bundle needed, a folder with Contents/Info.plist, puts the given entries
    // into its dictionary and returns the folder's path.
    auto makeApp = [&](const std::string& folder, const std::string& entries) {
        fs::create_directories(dir / folder / "Contents");
        writeFile(dir / folder / "Contents/Info.plist",
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n");
        return dir / folder;
    };
    const std::string id = "<key>CFBundleIdentifier</key><string>com.example.player</string>";
    struct Case {
        fs::path url;
        ModalResponse response;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    writeFile(dir / "plain.txt", "");
    const Case cases[] = {
        {makeApp("Display.app", id + "<key>CFBundleDisplayName</key><string>Shown</string>"
                                     "<key>CFBundleName</key><string>Named</string>"),
         ModalResponse::ok, std::pair<std::string, std::string>{"com.example.player", "Shown"}},
        {makeApp("Named.app", id + "<key>CFBundleName</key><string>Named</string>"), ModalResponse::ok,
         std::pair<std::string, std::string>{"com.example.player", "Named"}},
        {makeApp("Folder Name.app", id), ModalResponse::ok,
         std::pair<std::string, std::string>{"com.example.player", "Folder Name"}},
        {makeApp("Named2.app", id), ModalResponse::cancel, std::nullopt},
        {makeApp("Own.app", "<key>CFBundleIdentifier</key><string>com.tavrix.app</string>"), ModalResponse::ok,
         std::nullopt},
        {makeApp("OwnUI.app", "<key>CFBundleIdentifier</key><string>com.tavrix.app.ui</string>"), ModalResponse::ok,
         std::nullopt},
        {makeApp("Empty.app", "<key>CFBundleIdentifier</key><string></string>"), ModalResponse::ok, std::nullopt},
        {makeApp("None.app", "<key>CFBundleName</key><string>Named</string>"), ModalResponse::ok, std::nullopt},
        {dir / "plain.txt", ModalResponse::ok, std::nullopt},
    };
    for (const Case& c : cases) {
        // New for each case, so it stays empty unless the callback runs.
        std::optional<std::pair<std::string, std::string>> got;
        // Called on the class, because the picker result needs no store.
        EQStore::handleApplicationPickerResult(c.response, c.url, [&](const std::string& b, const std::string& n) {
            got = std::pair{b, n};
        });
        EXPECT_EQ(got, c.expected) << c.url;
    }
}
