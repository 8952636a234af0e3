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
    s.importStatusIsError = false;
    banners = editorBanners(s, AppLanguage::en);
    EXPECT_EQ(kinds(banners), (std::vector<Kind>{Kind::exclusive, Kind::importSuccess}));
    EXPECT_EQ(banners[0].text, "USB DAC is in exclusive use; the equalizer is bypassed");
}

// A window from 100 (its title bar 30 above) to 700 on a screen whose top is 0; a banner of 40.
TEST(EditorBanners, TheBannersRoomComesFromTheSideAwayFromThePointerAndGoesBackWhereItCameFrom) {
    using Side = BannerPointerSide;
    const BannerWindowSpan window{70, 100, 700};
    struct Case {
        const char* name;
        BannerWindowSpan start;
        Side grow, shrink;
        BannerWindowSpan grown, after;
    };
    const Case cases[] = {
        {"elsewhere: up, and back", window, Side::outside, Side::outside, {30, 60, 700}, window},
        {"over the graph: up, and the top comes down", window, Side::below, Side::below, {30, 60, 700}, window},
        {"over the header: down, and the bottom comes up", window, Side::above, Side::above, {70, 100, 740}, window},
        {"grown up, the banner leaves under the pointer: the header stays", window, Side::outside, Side::above,
         {30, 60, 700}, {30, 60, 660}},
        {"title bar at the top: down, and back from the bottom", {0, 30, 700}, Side::outside, Side::outside,
         {0, 30, 740}, {0, 30, 700}},
        {"title bar 10 below the top: 10 up, 30 down, and back", {10, 40, 700}, Side::outside, Side::outside,
         {0, 30, 730}, {10, 40, 700}},
        {"over the header at the screen's bottom: still down", {70, 100, 990}, Side::above, Side::above,
         {70, 100, 1030}, {70, 100, 990}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int grownUp = 0;
        const BannerWindowSpan grown = fitBannerRoom(c.start, 40, c.grow, 0, 40, grownUp);
        EXPECT_EQ(grown, c.grown);
        EXPECT_EQ(fitBannerRoom(grown, -40, c.shrink, 0, 0, grownUp), c.after);
        EXPECT_EQ(grownUp, 0) << "nothing kept once no banner is left";
    }
    // Many banners with the title bar at the top, the pointer elsewhere: no drift.
    int grownUp = 0;
    BannerWindowSpan w{0, 30, 700};
    for (int i = 0; i < 50; ++i) {
        w = fitBannerRoom(w, 40, Side::outside, 0, 40, grownUp);
        EXPECT_GE(w.frameTop, 0);
        w = fitBannerRoom(w, -40, Side::outside, 0, 0, grownUp);
    }
    EXPECT_EQ(w, (BannerWindowSpan{0, 30, 700}));
}
