#include "MixerRowFixture.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Mixer/Model/MicrophoneBarModel.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;
namespace Mic = tavrix::MicrophoneBarModel;

namespace {

const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};

AudioDeviceInfo input(uint32_t id, std::string name, bool builtIn) {
    AudioDeviceInfo d = testDevice("in" + std::to_string(id), std::move(name));
    d.id = id;
    d.isBuiltIn = builtIn;
    return d;
}

struct MicBar : MixerStoreFixture {
    std::string tr(L10nKey k) { return L10n::tr(k, AppLanguage::en); }
};

} // namespace

TEST_F(MicBar, InputNamesAndMenus) {
    EXPECT_EQ(Mic::currentInputName(store), tr(L10nKey::systemDefaultInput));
    auto items = Mic::inputDeviceMenuItems(store);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[0].value));
    EXPECT_EQ(std::get<PillMenuItem::Header>(items[1].value).title, tr(L10nKey::noExtraInputDevices));

    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.inputDevices = {input(5, "Built-in Microphone", true)};
        s.defaultInputDeviceID = 5;
    });
    items = Mic::inputDeviceMenuItems(store);
    ASSERT_EQ(items.size(), 3u);
    const auto& only = std::get<PillMenuItem::Action>(items[0].value);
    EXPECT_TRUE(only.checked);
    EXPECT_EQ(only.icon, "laptopcomputer");
    EXPECT_EQ(Mic::currentInputName(store), "Built-in Microphone");

    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.inputDevices = {input(5, "Built-in Microphone", true), input(6, "USB Mic", false)};
        s.defaultInputDeviceID = 9;
    });
    items = Mic::inputDeviceMenuItems(store);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::get<PillMenuItem::Action>(items[1].value).icon, "mic");
    for (const auto& item : items) EXPECT_FALSE(std::get<PillMenuItem::Action>(item.value).checked);
    EXPECT_EQ(Mic::currentInputName(store), tr(L10nKey::systemDefaultInput));
    std::get<PillMenuItem::Action>(items[1].value).handler();
    EXPECT_EQ(sentAs<UICommand::SelectInputDevice>(0)->value, 6u);
    EXPECT_EQ(store.defaultInputDeviceID(), 9u);
}

TEST_F(MicBar, LockedBeatsInUseAndTheWarningOnlyWhenPartial) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.activeInputApps = {testApp("com.example.Call"), testApp("com.example.Recorder"),
                             testApp("com.example.Chat")};
    });
    EXPECT_EQ(Mic::state(store), Mic::State::inUse);
    EXPECT_EQ(Mic::statusText(store, Mic::State::inUse, graphite).title,
              formatLocalized(L10nKey::micActiveTitle, AppLanguage::en, std::string("Call, Recorder, Chat")));
    MicLockStatus status;
    status.isLocked = true;
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.isMicLocked = true;
        s.micLockStatus = status;
    });
    EXPECT_EQ(Mic::state(store), Mic::State::locked);
    const auto locked = Mic::statusText(store, Mic::State::locked, graphite);
    EXPECT_EQ(locked.badge, tr(L10nKey::silence0Pct));
    EXPECT_TRUE(locked.warning.empty());
    status.uncontrollableInputs = {"Webcam", "Phone"};
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.micLockStatus = status; });
    EXPECT_EQ(Mic::state(store), Mic::State::partiallyLocked);
    EXPECT_EQ(Mic::statusText(store, Mic::State::partiallyLocked, graphite).warning,
              formatLocalized(L10nKey::micUncontrollableWarning, AppLanguage::en, std::string("Webcam, Phone")));
    EXPECT_FALSE(Mic::isTwoRow(Mic::State::ready));
    EXPECT_TRUE(Mic::isTwoRow(Mic::State::partiallyLocked));
}

TEST_F(MicBar, DuckingTooltipRoundsTheDepth) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.duckingDepthDB = 11.5;
        s.warmDuckingEnabled = true;
    });
    EXPECT_EQ(Mic::duckingTooltip(store), tr(L10nKey::warmDuckingTooltip) + " (-12 dB)");
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.warmDuckingEnabled = false; });
    EXPECT_EQ(Mic::duckingTooltip(store), tr(L10nKey::autoDuckingTooltip) + " (-12 dB)");
}

TEST_F(MicBar, TogglesFlipAtOnceAndTheLockWaitsForTheCore) {
    const bool before = store.autoDuckingEnabled();
    store.toggleAutoDucking();
    EXPECT_EQ(store.autoDuckingEnabled(), !before);
    ASSERT_NE(sentAs<UICommand::ToggleAutoDucking>(0), nullptr);
    EXPECT_FALSE(wasMarked(0));
    Mic::toggleGuard(store);
    EXPECT_NE(sentAs<UICommand::ToggleKeepBuiltInMicForBT>(1), nullptr);
    EXPECT_EQ(Mic::barSurface(Mic::State::locked, graphite).fill.red, 1.0);
}
