/*
 * Drives the editor header's menu, tooltip, power, import and export functions against a real
 * store and checks what comes back or goes out. Core state is set with givenCoreChange, the model
 * function is called, and the result is read from its return value, from the commands the store
 * sent, or from the store's import status. File exports take a second step: the store opens a
 * panel on the fake presenter, and nothing is written until the test finishes that panel. Each
 * test builds its own store, so no state carries over between tests.
 */
#include "../../Store/FakeFilePanelPresenter.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Common/Model/EQPowerToggle.hpp"
#include "TavrixUI/Editor/Model/EditorHeaderModel.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace tavrix;
using namespace tavrix::test;
namespace H = EditorHeaderModel;
namespace fs = std::filesystem;

namespace {

// Parsing fails for every input, so no import succeeds through this parser. The two exports write
// just the name and the band count, which is enough to tell which state of a preset reached the
// file.
class FakeParser final : public PresetFileParser {
public:
    Result<AutoEQImportResult, AutoEQImportError> parse(std::string_view, std::optional<std::string>,
                                                        AppLanguage) const override {
        return Result<AutoEQImportResult, AutoEQImportError>::failure({AutoEQImportError::Kind::emptyInput});
    }
    std::string exportEqualizerAPOText(const EQPreset& preset, std::string_view name) const override {
        return "# " + std::string(name) + " bands " + std::to_string(preset.bands.size()) + "\n";
    }
    std::optional<std::string> exportJSON(const EQPreset& preset, std::string_view name) const override {
        return "{\"" + std::string(name) + "\":" + std::to_string(preset.bands.size()) + "}";
    }
};

// A store with English texts, a recorder for its commands, a fake file panel and the fake parser.
// The message sender captures this, so the object must stay where it was built and must not be
// copied or moved.
struct HeaderStore {
    HeaderStore() {
        Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
        // Cleared after the bundle path is set, so that texts cached from another bundle by an
        // earlier test are not used here.
        L10n::clearBundleCache();
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(c->command);
        });
        panels = std::make_shared<FakeFilePanelPresenter>();
        store.setFilePanelPresenter(panels);
        store.setPresetParser(std::make_shared<FakeParser>());
    }
    // Picks the commands of one kind out of everything sent and copies them in sending order.
    // Commands of other kinds are passed over, so a size check on the result says nothing about
    // them.
    template <class C> std::vector<C> all() const {
        std::vector<C> out;
        for (const auto& c : sent)
            if (const auto* v = std::get_if<C>(&c.value)) out.push_back(*v);
        return out;
    }
    EQStore store;
    std::vector<UICommand> sent;
    // Shared with the store, so a test can inspect and finish the panel the store asked for.
    std::shared_ptr<FakeFilePanelPresenter> panels;
};

AudioDeviceInfo device(uint32_t id, std::string name) {
    AudioDeviceInfo d;
    d.id = id;
    d.name = std::move(name);
    return d;
}

// Flattens an item to one comparable string. The "header:" prefix keeps a heading from passing for
// an action with the same text, and whatever is neither of the two, such as a separator, becomes a
// dash.
std::string title(const PillMenuItem& item) {
    if (const auto* a = std::get_if<PillMenuItem::Action>(&item.value)) return a->title;
    if (const auto* h = std::get_if<PillMenuItem::Header>(&item.value)) return "header:" + h->title;
    return "—";
}

} // namespace

// The badge starts strictly above 48000 Hz: 48000 gives none, while 48001 already gives "48 kHz".
// It shows whole kilohertz, so 88200 reads "88 kHz". A NaN rate gives no badge.
TEST(EditorHeaderModel, TheHiResBadgeAndTheDeviceTooltipFollowTheRate) {
    HeaderStore f;
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentDeviceName = "USB DAC"; });
    struct Case {
        double rate;
        std::optional<std::string> badge;
    };
    const Case cases[] = {{48000, std::nullopt}, {48001, "48 kHz"}, {96000, "96 kHz"}, {88200, "88 kHz"},
                          {std::nan(""), std::nullopt}};
    for (const auto& c : cases) {
        // No snapshot moves the rate off NaN, so each rate gets a store of its own.
        HeaderStore g;
        if (std::isnan(c.rate))
            givenSampleRateOutsideTheSnapshots(g.store, c.rate);
        else
            givenCoreChange(g.store, [&](CoreStateSnapshot& core) { core.currentSampleRate = c.rate; });
        EXPECT_EQ(H::hiResBadge(g.store), c.badge) << c.rate;
    }
    // Without a badge the tooltip is the plain sentence with one decimal, 48000 becoming "48.0
    // kHz". At 96000 it switches to another form that begins with the device name.
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentSampleRate = 48000; });
    EXPECT_EQ(H::outputDeviceTooltip(f.store), "Output device: USB DAC (48.0 kHz)");
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.currentSampleRate = 96000; });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the dot is left open.
    EXPECT_EQ(H::outputDeviceTooltip(f.store).rfind("USB DAC \u00B7 ", 0), 0u) << H::outputDeviceTooltip(f.store);
}

// Walks the list down from two devices to one to none. Below two devices, two extra items follow:
// a separator and a heading that says there are no others.
TEST(EditorHeaderModel, TheDeviceMenuListsEveryDeviceAndANoteBelowTwo) {
    HeaderStore f;
    givenCoreChange(f.store, [&](CoreStateSnapshot& core) {
        core.outputDevices = {device(11, "Speakers"), device(12, "Headphones")};
        core.defaultOutputDeviceID = 12;
    });
    auto items = H::outputDeviceMenuItems(f.store);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(std::get<PillMenuItem::Action>(items[0].value).checked);
    EXPECT_TRUE(std::get<PillMenuItem::Action>(items[1].value).checked);
    // Choosing the device that is already the default is not filtered out; its id 12 is sent like
    // any other.
    std::get<PillMenuItem::Action>(items[1].value).handler();
    ASSERT_EQ(f.all<UICommand::SelectOutputDevice>().size(), 1u) << "the checked device still sends";
    EXPECT_EQ(f.all<UICommand::SelectOutputDevice>()[0].value, 12u);

    givenCoreChange(f.store, [&](CoreStateSnapshot& core) {
        core.outputDevices = {device(11, "Speakers")};
        core.defaultOutputDeviceID = 0;
    });
    items = H::outputDeviceMenuItems(f.store);
    // One device plus the separator and the note makes three; with no devices at all, two items
    // remain.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(std::get<PillMenuItem::Action>(items[0].value).checked) << "id 0 checks nothing";
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[1].value));
    EXPECT_EQ(title(items[2]), "header:No other output devices");
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.outputDevices = {}; });
    EXPECT_EQ(H::outputDeviceMenuItems(f.store).size(), 2u);
}

// Switching on and bypassing are separate commands. While off, the action sends setEnabled true
// and lifts a bypass if there is one, so a single press leads to sound. While on, it only flips
// the bypass. The last row shows that a momentary bypass does not count as bypassed: the action
// still sends setBypass true.
TEST(EditorHeaderModel, ThePowerActionSwitchesOnOnceAndThenTogglesTheBypass) {
    struct Case {
        bool on, bypassed, momentary;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {false, false, false, {"setEnabled true"}},
        {false, true, false, {"setEnabled true", "setBypass false"}},
        {true, false, false, {"setBypass true"}},
        {true, true, false, {"setBypass false"}},
        {true, false, true, {"setBypass true"}},
    };
    for (const auto& c : cases) {
        HeaderStore f;
        givenCoreChange(f.store, [&](CoreStateSnapshot& core) {
            core.isOn = c.on;
            core.isBypassed = c.bypassed;
        });
        givenCoreChange(f.store, [&](CoreStateSnapshot& core) { core.isMomentaryBypassed = c.momentary; });
        eqActiveToggleAction(f.store);
        std::vector<std::string> got;
        // Turns the commands into strings in sending order, so the comparison also fixes that
        // enabling comes before lifting the bypass. Commands of other kinds leave no trace in the
        // list.
        for (const auto& cmd : f.sent) {
            if (const auto* e = std::get_if<UICommand::SetEnabled>(&cmd.value)) got.push_back(std::string("setEnabled ") + (e->value ? "true" : "false"));
            if (const auto* b = std::get_if<UICommand::SetBypass>(&cmd.value)) got.push_back(std::string("setBypass ") + (b->value ? "true" : "false"));
        }
        EXPECT_EQ(got, c.sent);
    }
}

// A built-in preset gives 10 items. An active id that matches no preset counts as custom and gives
// 12, with the delete action last.
TEST(EditorHeaderModel, TheImportExportMenuOffersDeleteOnlyForACustomPreset) {
    HeaderStore f;
    EQEditorLocalState local;
    const H::ImportExportActions none;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.activePresetID = f.store.presets().front().id; });
    EXPECT_EQ(H::importExportMenuItems(f.store, local, none).size(), 10u) << "a built-in preset";
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "nowhere"; });
    auto items = H::importExportMenuItems(f.store, local, none);
    ASSERT_EQ(items.size(), 12u);
    // A reference into items, so the vector must not be reassigned or resized while del is in use.
    const auto& del = std::get<PillMenuItem::Action>(items.back().value);
    EXPECT_TRUE(del.destructive);
    // Deleting only raises the confirmation flag in the local state; the preset is not removed by
    // this click.
    del.handler();
    EXPECT_TRUE(local.showDeletePresetConfirm());
    // An id that matches nothing is displayed as "Flat".
    EXPECT_EQ(f.store.activePresetDisplayName(), "Flat");
    // A name left over from an earlier save must be gone when the save sheet opens, so the field
    // is filled first and then expected to be empty.
    local.newPresetName.set("old");
    std::get<PillMenuItem::Action>(items[0].value).handler();
    EXPECT_EQ(local.newPresetName(), "");
    EXPECT_TRUE(local.showSaveSheet());
}

// A name that is empty, or that has nothing left after cleaning as with "../..", becomes "Preset".
// The cut to 80 characters applies to the name alone, before the suffix: 100 letters give 80 plus
// ".json", 85 in all.
TEST(EditorHeaderModel, ExportNamesAreCleanedCutAndSuffixed) {
    EXPECT_EQ(H::exportFileName("", H::ExportKind::equalizerAPO), "Preset_AutoEQ.txt");
    EXPECT_EQ(H::exportFileName("../..", H::ExportKind::json), "Preset.json");
    EXPECT_EQ(H::exportFileName(std::string(100, 'a'), H::ExportKind::json), std::string(80, 'a') + ".json");
}

TEST(EditorHeaderModel, TheClipboardLimitIsTwoMebibytesAndAnEmptyTextGoesOn) {
    HeaderStore f;
    // 2 * 1024 * 1024 is 2,097,152, so this text is one byte over the limit.
    H::importPresetFromClipboard(f.store, std::string(2'097'153, 'x'));
    EXPECT_EQ(f.store.importStatusMessage(), "The text is too large to import.");
    EXPECT_TRUE(f.store.importStatusIsError());
    test::expireImportStatus(f.store);
    // The generation serves as evidence that an import was started: each accepted text raises it
    // by one, whatever the parser later makes of it. The empty text raises it too, so it is not
    // turned away at this point.
    const uint64_t before = f.store.importTaskGeneration();
    H::importPresetFromClipboard(f.store, std::string(2'097'152, 'x'));
    EXPECT_EQ(f.store.importTaskGeneration(), before + 1) << "exactly the limit is imported";
    H::importPresetFromClipboard(f.store, "");
    EXPECT_EQ(f.store.importTaskGeneration(), before + 2);
}

// The preset is captured when the panel opens, not when it closes. It has 2 bands at opening and 5
// by the time the file is chosen, and the file must say 2.
TEST(EditorHeaderModel, AnExportWritesThePresetAsItWasWhenChosenAndNamesTheFile) {
    HeaderStore f;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tavrix-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    EQPreset p = EQPreset::flat();
    p.bands.resize(2);
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    H::exportEqualizerAPOFile(f.store);
    ASSERT_EQ(f.panels->shown.size(), 1u);
    EXPECT_EQ(f.panels->shown[0].request.suggestedName, "MacBook Balanced_AutoEQ.txt");
    p.bands.resize(5);
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.panels->finish(ModalResponse::ok, dir / "out.txt");
    std::ifstream in(dir / "out.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "# MacBook Balanced bands 2");
    // This check would also pass with no message at all, because value_or supplies an empty
    // string. The next one, which requires the file name, rules that out.
    EXPECT_EQ(f.store.importStatusMessage().value_or("").find(dir.string()), std::string::npos) << "the file, not the folder";
    EXPECT_NE(f.store.importStatusMessage().value_or("").find("out.txt"), std::string::npos);

    // The success message must be gone first, or the cancel check below would find it instead of
    // nothing.
    test::expireImportStatus(f.store);
    ASSERT_FALSE(f.store.isFilePanelPresented()) << "the panel's end closes it";
    H::exportJSONFile(f.store);
    ASSERT_EQ(f.panels->shown.size(), 2u);
    f.panels->finish(ModalResponse::cancel);
    EXPECT_EQ(f.store.importStatusMessage(), std::nullopt) << "cancel shows nothing";
    ASSERT_FALSE(f.store.isFilePanelPresented()) << "the panel's end closes it";
    H::exportJSONFile(f.store);
    f.panels->finish(ModalResponse::ok, dir / "out.json");
    EXPECT_TRUE(fs::exists(dir / "out.json"));
    // Copying involves no panel, so it uses the preset as it is now, with 5 bands.
    EXPECT_EQ(H::copyEqualizerAPOText(f.store), std::optional<std::string>("# MacBook Balanced bands 5\n"));
    fs::remove_all(dir);
}

// Uses the real parser in place of the fake one, and reads the written file back to compare it
// with the preset that was active when the panel opened.
TEST(EditorHeaderModel, AJSONExportIsASharedNamedPresetWithTheNameOfWhenThePanelOpened) {
    HeaderStore f;
    f.store.setPresetParser(AutoEQParser::makePresetFileParser());
    const fs::path dir = fs::temp_directory_path() / ("tavrix-json-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    EQPreset p = EQPreset::flat();
    p.preamp = -3;
    p.bands.resize(2);
    p.bands[0].freq = 120;
    p.bands[1].gain = 4;
    NamedPreset desk{"user_desk", "Desk Mix", false, p};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        s.presets = {desk};
        s.activePresetID = "user_desk";
        s.preset = p;
    });
    H::exportJSONFile(f.store);
    ASSERT_EQ(f.panels->shown.size(), 1u);
    EXPECT_EQ(f.panels->shown[0].request.suggestedName, "Desk Mix.json");
    // The rename arrives while the panel is open; the file must still carry "Desk Mix".
    desk.name = "Renamed Meanwhile";
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.presets = {desk}; });
    f.panels->finish(ModalResponse::ok, dir / "desk.json");

    std::ifstream in(dir / "desk.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    const auto read = json::parse<NamedPreset>(written);
    ASSERT_TRUE(read.ok()) << written;
    EXPECT_EQ(read->name, "Desk Mix");
    EXPECT_FALSE(read->isBuiltIn);
    // The export gets an id of its own, "shared_" and eight uppercase hex digits, in place of
    // "user_desk".
    EXPECT_TRUE(std::regex_match(read->id, std::regex("shared_[0-9A-F]{8}"))) << read->id;
    EXPECT_DOUBLE_EQ(read->preset.preamp, -3);
    ASSERT_EQ(read->preset.bands.size(), 2u);
    EXPECT_DOUBLE_EQ(read->preset.bands[0].freq, 120);
    EXPECT_DOUBLE_EQ(read->preset.bands[1].gain, 4);
    // Sorted keys: the preset's own keys, which hold a band's "name", come last.
    const size_t id = written.find("\"id\""), builtIn = written.find("\"isBuiltIn\""),
                 name = written.find("\"name\""), preset = written.find("\"preset\"");
    EXPECT_LT(id, builtIn);
    EXPECT_LT(builtIn, name);
    EXPECT_LT(name, preset);
    // A missing key gives npos, the largest size_t. If one of the first three keys were missing, a
    // comparison above would fail, but a missing "preset" would pass them all, so it is checked by
    // itself.
    EXPECT_NE(preset, std::string::npos);
    EXPECT_NE(f.store.importStatusMessage().value_or("").find("desk.json"), std::string::npos);
    fs::remove_all(dir);
}

// Each call has to run the state change handler once and send one command with the new value.
// Pinning and unpinning therefore give two of each, in that order, and leave the store unpinned.
TEST(EditorHeaderModel, ThePinIsWrittenAppliedAndSentUnmarked) {
    HeaderStore f;
    int applied = 0;
    f.store.setStateChangeHandler([&] { ++applied; });
    f.store.setEQWindowPinned(true);
    f.store.setEQWindowPinned(false);
    EXPECT_EQ(applied, 2);
    const auto pins = f.all<UICommand::SetEQWindowPinned>();
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_TRUE(pins[0].value);
    EXPECT_FALSE(pins[1].value);
    EXPECT_FALSE(f.store.isEQWindowPinned());
}
