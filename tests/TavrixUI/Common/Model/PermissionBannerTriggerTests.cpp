#include "TavrixUI/Common/Model/SilentTapBanner.hpp"

#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

// The core reports a refused capture as an engine error whose text carries the refusal's code
// or its words; a neighbouring code or an error that only shares a word with them is another
// failure and must not send the user to the privacy settings. The permission banner stays up,
// undismissable, even after the silent-tap warning was dismissed.
TEST(PermissionBannerTrigger, TheRefusalsCodeAndWordsRaiseTheBannerAndTheirNeighboursDoNot) {
    struct Case {
        const char* message;
        bool raises;
    };
    const Case cases[] = {
        {"Process tap creation failed (OSStatus -66748)", true},
        {"-66748", true},
        {"Process tap creation failed (OSStatus -66749)", false},
        {"Process tap creation failed (OSStatus 66748)", false},
        {"Process tap creation failed (OSStatus -6674)", false},
        {"Capture PERMISSION was refused", true},
        {"Allow System Audio Recording for Tavrix", true},
        {"System audio device lost", false},
        {"Recording device busy", false},
        {"Output device vanished", false},
    };
    for (bool warningDismissedBefore : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            EQStore store;
            test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
                core.isSilentTapWarningDismissed = warningDismissedBefore;
                core.engineState = EngineState::Error{c.message};
            });
            EXPECT_EQ(store.isCapturePermissionMissing(), c.raises);
            EXPECT_EQ(silentTapBannerWanted(store), c.raises);
            EXPECT_EQ(store.needsAudioPermissionAttention(), c.raises);
            if (c.raises) {
                const SilentTapBannerLook look = SilentTapBannerLook::of(store);
                EXPECT_EQ(look.icon, "exclamationmark.triangle.fill");
                EXPECT_EQ(look.subtitleKey, "onboardingToggleOffOnHint");
                EXPECT_FALSE(look.showsDismiss);
            }
        }
    }
}
