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
