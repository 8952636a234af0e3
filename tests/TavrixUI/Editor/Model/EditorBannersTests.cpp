/*
 * Checks the list of editor banners and the way the window makes room for them. editorBanners()
 * turns the sections into ordered banners with finished texts. fitBannerRoom() grows or shrinks
 * the window span by a banner's height, picks the side by where the pointer is, and notes in a
 * BannerRoomTaken how much came from the top, the graph and the bottom. The same record must go
 * into the later calls for that window, since shrinking gives the room back from it.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Editor/Model/EditorBanners.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;

namespace {

using Kind = EditorBanner::Kind;

std::vector<Kind> kinds(const std::vector<EditorBanner>& banners) {
    std::vector<Kind> out;
    for (const auto& b : banners) out.push_back(b.kind);
    return out;
}

} // namespace

TEST(EditorBanners, TheBannersKeepTheirOrderAndFillTheirTexts) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    L10n::clearBundleCache();
    EditorSections s;
    EXPECT_TRUE(editorBanners(s, AppLanguage::en).empty());

    s.engineBypass = EngineBypassBanner{EngineBypassBanner::Kind::surround, "HDMI TV", 6};
    s.deletedPresetBanner = "Deleted \"Mix\"";
    s.importStatus = "Could not read the file";
    s.importStatusIsError = true;
    auto banners = editorBanners(s, AppLanguage::en);
    EXPECT_EQ(kinds(banners), (std::vector<Kind>{Kind::surround, Kind::deletedPreset, Kind::importError}));
    EXPECT_EQ(banners[0].text, "6-channel output on HDMI TV: the equalizer is bypassed") << "the count, then the device";
    EXPECT_EQ(banners[1].text, "Deleted \"Mix\"") << "the core's text unchanged";

    s.engineBypass = EngineBypassBanner{EngineBypassBanner::Kind::exclusive, "USB DAC", 0};
    s.deletedPresetBanner.reset();
    // The import text is still set, so the cleared flag alone turns importError into
    // importSuccess.
    s.importStatusIsError = false;
    banners = editorBanners(s, AppLanguage::en);
    EXPECT_EQ(kinds(banners), (std::vector<Kind>{Kind::exclusive, Kind::importSuccess}));
    EXPECT_EQ(banners[0].text, "USB DAC is in exclusive use; the equalizer is bypassed");
}

// A window from 100 (its title bar 30 above) to 700 on a screen whose top is 0; a banner of 40,
// a graph that can give up 100.
TEST(EditorBanners, TheBannersRoomComesFromTheSideAwayFromThePointerAndGoesBackWhereItCameFrom) {
    using Side = BannerPointerSide;
    const BannerWindowSpan window{70, 100, 700};
    // Each row grows the window by 40 and then shrinks it by 40. grown and taken are the state
    // after the first step, after is the span after the second; taken lists the room from the top,
    // the graph and the bottom.
    struct Case {
        const char* name;
        BannerWindowSpan start;
        Side grow, shrink;
        BannerWindowSpan grown;
        BannerRoomTaken taken;
        BannerWindowSpan after;
    };
    // With the title bar at 10 and the pointer elsewhere, 10 go up to the screen's top and the
    // other 30 go down, 700 to 730. Over the graph, what does not fit above comes from the graph
    // instead, as in 1 up and 39 from it. Over the header the top must not move, so the bottom
    // does: a window that grew upwards and shrinks there ends at 660, 40 higher than it began.
    const Case cases[] = {
        {"elsewhere: up, and back", window, Side::outside, Side::outside, {30, 60, 700}, {40, 0, 0}, window},
        {"over the graph: up, and the top comes down",
         window,
         Side::below,
         Side::below,
         {30, 60, 700},
         {40, 0, 0},
         window},
        {"over the header: down, and the bottom comes up",
         window,
         Side::header,
         Side::header,
         {70, 100, 740},
         {0, 0, 40},
         window},
        {"grown up, Undo or the dismiss pressed on the banner: back where it was put",
         window,
         Side::below,
         Side::banner,
         {30, 60, 700},
         {40, 0, 0},
         window},
        {"grown up, the banner leaves with the pointer on the header: the header stays",
         window,
         Side::outside,
         Side::header,
         {30, 60, 700},
         {40, 0, 0},
         {30, 60, 660}},
        {"title bar at the top, elsewhere: down, and back from the bottom",
         {0, 30, 700},
         Side::outside,
         Side::outside,
         {0, 30, 740},
         {0, 0, 40},
         {0, 30, 700}},
        {"title bar at the top, over the graph: the graph gives the room, and takes it back",
         {0, 30, 700},
         Side::below,
         Side::below,
         {0, 30, 700},
         {0, 40, 0},
         {0, 30, 700}},
        {"title bar at the top, over the graph, then the banner pressed",
         {0, 30, 700},
         Side::below,
         Side::banner,
         {0, 30, 700},
         {0, 40, 0},
         {0, 30, 700}},
        {"title bar 1 below the top, over the graph: 1 up, 39 from the graph, and back",
         {1, 31, 700},
         Side::below,
         Side::banner,
         {0, 30, 700},
         {1, 39, 0},
         {1, 31, 700}},
        {"title bar 10 below the top: 10 up, 30 down, and back",
         {10, 40, 700},
         Side::outside,
         Side::outside,
         {0, 30, 730},
         {10, 0, 30},
         {10, 40, 700}},
        {"over the header at the screen's bottom: still down",
         {70, 100, 990},
         Side::header,
         Side::header,
         {70, 100, 1030},
         {0, 0, 40},
         {70, 100, 990}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerRoomTaken taken;
        // 0 is the screen's top and 100 the graph's spare height. No limit for the bottom is
        // passed, so 990 may grow to 1030.
        const BannerWindowSpan grown = fitBannerRoom(c.start, 40, c.grow, 0, 100, taken);
        EXPECT_EQ(grown, c.grown);
        EXPECT_EQ(taken, c.taken);
        // taken was filled in by the first call, and this one uses it to return the room to the
        // side it came from.
        EXPECT_EQ(fitBannerRoom(grown, -40, c.shrink, 0, 100, taken), c.after);
        EXPECT_EQ(taken, BannerRoomTaken{}) << "nothing kept once no banner is left";
    }
}

TEST(EditorBanners, TheGraphGivesNoMoreThanItsSpareAndTwoBannersGoBackInAnyOrder) {
    using Side = BannerPointerSide;
    BannerRoomTaken taken;
    // The top is already at 0 and the graph spares only 25 of the 40, so the remaining 15 move the
    // bottom to 715.
    BannerWindowSpan w = fitBannerRoom({0, 30, 700}, 40, Side::below, 0, 25, taken);
    EXPECT_EQ(w, (BannerWindowSpan{0, 30, 715}));
    EXPECT_EQ(taken, (BannerRoomTaken{0, 25, 15}));
    w = fitBannerRoom(w, 30, Side::outside, 0, 0, taken);
    EXPECT_EQ(w, (BannerWindowSpan{0, 30, 745}));
    // The first banner leaves before the second. By now 25 came from the graph and 15 + 30 = 45
    // from the bottom, which together cover 40 + 30, so the bottom has to end at 700 again.
    w = fitBannerRoom(w, -40, Side::banner, 0, 0, taken);
    w = fitBannerRoom(w, -30, Side::below, 0, 0, taken);
    EXPECT_EQ(w, (BannerWindowSpan{0, 30, 700}));
    EXPECT_EQ(taken, BannerRoomTaken{});
}

// Ten banners come and go each way the pointer can be, mid-screen and at the top: no drift.
TEST(EditorBanners, ManyBannersLeaveTheWindowWhereItWasPut) {
    using Side = BannerPointerSide;
    for (const BannerWindowSpan start : {BannerWindowSpan{300, 330, 900}, BannerWindowSpan{1, 31, 700}}) {
        for (Side grow : {Side::header, Side::banner, Side::below, Side::outside}) {
            // The header is left out as a shrinking side: there the bottom gives way even if the
            // room came from above, so the window would not return to its start.
            for (Side shrink : {Side::banner, Side::below, Side::outside}) {
                SCOPED_TRACE(testing::Message() << "from " << start.frameTop << ", sides " << int(grow)
                                                << " and " << int(shrink));
                // One record serves all ten rounds, so a remainder left by one round would carry
                // over into the next.
                BannerRoomTaken taken;
                BannerWindowSpan w = start;
                for (int i = 0; i < 10; ++i) {
                    w = fitBannerRoom(w, 42, grow, 0, 60, taken);
                    EXPECT_GE(w.frameTop, 0) << "the title bar stays on the screen";
                    w = fitBannerRoom(w, -42, shrink, 0, 60, taken);
                }
                EXPECT_EQ(w, start);
            }
        }
    }
}
