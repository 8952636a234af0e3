/*
 * Drives an EQStore through core snapshots and user actions and checks what the silent-tap banner
 * makes of its state: whether it is wanted, its icon, texts and buttons, and its sizes. Snapshots
 * go in through givenCoreChange; silentTapBannerWanted and SilentTapBannerLook::of then read the
 * store. Where an action has effects outside the store, a Sent object records the messages and the
 * mixer layout callbacks. Button arrangement and metrics are checked as plain functions without a
 * store.
 */
#include "TavrixUI/Common/Model/SilentTapBanner.hpp"

#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// Collects what the store hands to the outside. The store's callbacks write into it by reference,
// so it must outlive the store.
struct Sent {
    std::vector<UIToCoreMessage> messages;
    int layoutChanges = 0;
};

// Both callbacks are installed before the store is returned, so layout changes caused by a test's
// own setup snapshot are counted too. Callers declare their Sent before the store, which makes the
// store go first on destruction.
std::unique_ptr<EQStore> storeSending(Sent& sent) {
    auto store = std::make_unique<EQStore>();
    store->setMessageSender([&sent](const UIToCoreMessage& m) { sent.messages.push_back(m); });
    store->setOnMixerLayoutChanged([&sent] { ++sent.layoutChanges; });
    return store;
}

} // namespace

TEST(SilentTapBanner, TheStoreStateDecidesIconTextsAndDismissal) {
    struct Case {
        const char* name;
        EngineState engine;
        bool hardDenied;
        bool suspected;
        bool chimeFailed;
        bool wanted;
        const char* icon;
        const char* title;
        const char* subtitle;
        bool dismiss;
    };
    // Denial and suspicion are separate inputs, and a failed chime alters the texts on top of
    // them. The last two rows differ only in hardDenied: the icon and both texts stay the same,
    // but the dismiss button disappears. A failed chime also swaps the waveform icon of a mere
    // suspicion for the triangle.
    const Case cases[] = {
        {"error code", EngineState::Error{"tap failed: -66748"}, false, false, false, true,
         "exclamationmark.triangle.fill", "silentTapBannerTitle", "onboardingToggleOffOnHint", false},
        {"named in capitals", EngineState::Error{"No SYSTEM AUDIO RECORDING allowed"}, false, false, false, true,
         "exclamationmark.triangle.fill", "silentTapBannerTitle", "onboardingToggleOffOnHint", false},
        {"permission alone", EngineState::Error{"Permission"}, false, false, false, true,
         "exclamationmark.triangle.fill", "silentTapBannerTitle", "onboardingToggleOffOnHint", false},
        {"denied outright", EngineState::Off{}, true, false, false, true, "exclamationmark.triangle.fill",
         "silentTapBannerTitle", "onboardingToggleOffOnHint", false},
        {"unrelated error", EngineState::Error{"device vanished"}, false, false, false, false, "", "", "", false},
        {"suspected by state only", EngineState::PermissionSuspectedSilentTap{}, false, false, false, true,
         "waveform.badge.exclamationmark", "silentTapBannerTitle", "silentTapBannerSubtitle", true},
        {"suspected by flag", EngineState::Off{}, false, true, false, true, "waveform.badge.exclamationmark",
         "silentTapBannerTitle", "silentTapBannerSubtitle", true},
        {"chime failed, permission present", EngineState::Off{}, false, true, true, true,
         "exclamationmark.triangle.fill", "onboardingStatusConfirmedSilentBlock", "onboardingToggleOffOnHint", true},
        {"chime failed and denied", EngineState::Off{}, true, true, true, true, "exclamationmark.triangle.fill",
         "onboardingStatusConfirmedSilentBlock", "onboardingToggleOffOnHint", false},
    };
    for (const Case& c : cases) {
        EQStore store;
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.engineState = c.engine; });
        // The second change touches just the three flags, so the engine state from the first has
        // to survive it; the error rows depend on that, as all their flags are false.
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.isHardTCCPermissionDenied = c.hardDenied;
            core.isSilentTapPermissionSuspected = c.suspected;
            core.lastVerificationChimeFailedSilent = c.chimeFailed;
        });
        EXPECT_EQ(silentTapBannerWanted(store), c.wanted) << c.name;
        // A row whose banner is not wanted has blank texts that are placeholders and are not
        // compared.
        if (!c.wanted) continue;
        const SilentTapBannerLook look = SilentTapBannerLook::of(store);
        EXPECT_EQ(look.icon, c.icon) << c.name;
        EXPECT_EQ(look.titleKey, c.title) << c.name;
        EXPECT_EQ(look.subtitleKey, c.subtitle) << c.name;
        EXPECT_EQ(look.showsDismiss, c.dismiss) << c.name;
    }
}

TEST(SilentTapBanner, DismissingHidesAtOnceSendsOnceAndRefitsTheMixer) {
    Sent sent;
    auto store = storeSending(sent);
    test::givenCoreChange(*store, [](CoreStateSnapshot& core) {
        core.isSilentTapPermissionSuspected = true;
        core.lastVerificationChimeFailedSilent = true;
    });
    // The setup snapshot may already have triggered layout callbacks, so the test counts from here
    // and not from zero.
    const int layoutChangesBefore = sent.layoutChanges;
    store->dismissSilentTapWarning();
    EXPECT_TRUE(store->isSilentTapWarningDismissed());
    // Dismissing also clears both reasons for the banner in the store itself, with no reply from
    // the core in between.
    EXPECT_FALSE(store->isSilentTapPermissionSuspected());
    EXPECT_FALSE(store->lastVerificationChimeFailedSilent());
    EXPECT_FALSE(silentTapBannerWanted(*store));
    ASSERT_EQ(sent.messages.size(), 1u);
    const auto* command = std::get_if<UIToCoreMessage::Command>(&sent.messages[0].value);
    // Guards the dereference below; get_if gives null for another kind of message.
    ASSERT_TRUE(command);
    EXPECT_TRUE(std::holds_alternative<UICommand::DismissSilentTapWarning>(command->command.value));
    EXPECT_EQ(sent.layoutChanges - layoutChangesBefore, 1);
}

TEST(SilentTapBanner, APermissionWarningCannotBeDismissed) {
    Sent sent;
    auto store = storeSending(sent);
    test::givenCoreChange(*store, [](CoreStateSnapshot& core) { core.isHardTCCPermissionDenied = true; });
    const int layoutChangesBefore = sent.layoutChanges;
    // With the permission denied this call changes nothing: no dismissed flag, no message to the
    // core and no refit of the mixer.
    store->dismissSilentTapWarning();
    EXPECT_FALSE(store->isSilentTapWarningDismissed());
    EXPECT_TRUE(sent.messages.empty());
    EXPECT_EQ(sent.layoutChanges, layoutChangesBefore);
}

TEST(SilentTapBanner, CheckingSwapsTheTestLabel) {
    Sent sent;
    auto store = storeSending(sent);
    test::givenCoreChange(*store,
                          [](CoreStateSnapshot& core) { core.isSilentTapPermissionSuspected = true; });
    // The look is read right after the call, so the checking state must be set without waiting for
    // the core. The suspicion stays in place, which keeps the dismiss button.
    store->playPermissionVerificationChime();
    const SilentTapBannerLook look = SilentTapBannerLook::of(*store);
    EXPECT_TRUE(look.isChecking);
    EXPECT_EQ(look.testButtonKey, "silentTapTestingLabel");
    EXPECT_TRUE(look.showsDismiss);
}

TEST(SilentTapBanner, TheButtonsTakeTheFirstArrangementThatFits) {
    struct Case {
        double available;
        // A width of 0 stands for a banner without a dismiss button.
        double dismiss;
        BannerButtonArrangement expected;
    };
    // Test 100, settings 90: the pair needs 196, with a 60-wide dismiss 262.
    const Case cases[] = {
        {300, 60, BannerButtonArrangement::oneRow},
        {262, 60, BannerButtonArrangement::oneRow},
        {250, 60, BannerButtonArrangement::rowThenDismiss},
        {250, 0, BannerButtonArrangement::oneRow},
        {190, 60, BannerButtonArrangement::stacked},
    };
    // The widths imply a gap of 6: 100 + 6 + 90 = 196, and 196 + 6 + 60 = 262. An exact fit
    // counts, so 262 still gives one row. 250 holds the pair but not the third button, 190 not
    // even the pair; without a dismiss button 250 is enough for one row.
    for (const Case& c : cases)
        EXPECT_EQ(bannerButtonArrangement(c.available, 100, 90, c.dismiss), c.expected) << c.available;
}

TEST(SilentTapBanner, CompactIsSmallerThanRegular) {
    const auto regular = SilentTapBannerMetrics::of(false);
    const auto compact = SilentTapBannerMetrics::of(true);
    // The corner radius runs against the other sizes: compact has the larger one, 10 against 8.
    EXPECT_EQ(regular.cornerRadius, 8);
    EXPECT_EQ(compact.cornerRadius, 10);
    EXPECT_LT(compact.titleSize, regular.titleSize);
    EXPECT_EQ(compact.insetV, 7.5);
}
