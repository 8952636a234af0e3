#include "TavrixUI/Profiles/Model/OnlineAutoEQError.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/UUID.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace tavrix {
namespace {

using E = OnlineAutoEQError;

class OnlineAutoEQErrorMessages : public testing::Test {
protected:
    void TearDown() override { L10n::setResourcesDirectoryOverride(std::nullopt); }
};

TEST_F(OnlineAutoEQErrorMessages, EachErrorHasItsTextAndBothParseFailuresShareOne) {
    L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
    const E errors[] = {E::responseTooLarge{65'536}, E::httpStatus{404}, E::networkUnavailable{"Could not resolve host"},
                        E::disallowedURL{}, E::emptyIndex{}};
    std::set<std::string> texts;
    for (const E& e : errors) {
        const std::string text = e.localizedMessage(AppLanguage::en);
        EXPECT_FALSE(text.starts_with("autoEQOnline")) << text << ": the key has an English text";
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(errors));
    EXPECT_EQ(E(E::invalidProfileFormat{}).localizedMessage(AppLanguage::en),
              E(E::emptyIndex{}).localizedMessage(AppLanguage::en));
    const std::string status = E(E::httpStatus{404}).localizedMessage(AppLanguage::en);
    EXPECT_NE(status.find("404"), std::string::npos) << status;
    EXPECT_EQ(E(E::responseTooLarge{65'536}).localizedMessage(AppLanguage::en).find("65"), std::string::npos)
        << "the cap is not shown";
    EXPECT_EQ(E(E::networkUnavailable{"Could not resolve host"}).localizedMessage(AppLanguage::en).find("resolve"),
              std::string::npos)
        << "the transport detail is not shown";
}

TEST_F(OnlineAutoEQErrorMessages, AMissingTextShowsTheKeyName) {
    const auto folder = std::filesystem::temp_directory_path() / ("online-errors-" + UUID::random().string());
    std::filesystem::create_directories(folder / "en.lproj");
    std::ofstream(folder / "en.lproj" / "Localizable.strings") << "\"autoEQOnlineErrorOffline\" = \"Offline.\";\n";
    L10n::setResourcesDirectoryOverride(folder);
    EXPECT_EQ(E(E::networkUnavailable{"x"}).localizedMessage(AppLanguage::en), "Offline.");
    EXPECT_EQ(E(E::disallowedURL{}).localizedMessage(AppLanguage::en), "autoEQOnlineErrorDisallowedURL");
    EXPECT_EQ(E(E::httpStatus{500}).localizedMessage(AppLanguage::en), "autoEQOnlineErrorHTTPFormat");
    std::filesystem::remove_all(folder);
}

TEST(OnlineAutoEQError, ErrorsAreEqualByCaseAndPayload) {
    EXPECT_EQ(E(E::httpStatus{302}), E(E::httpStatus{302}));
    EXPECT_NE(E(E::httpStatus{302}), E(E::httpStatus{404}));
    EXPECT_NE(E(E::emptyIndex{}), E(E::invalidProfileFormat{}));
    EXPECT_NE(E(E::networkUnavailable{"a"}), E(E::networkUnavailable{"b"}));
    EXPECT_NE(E(E::responseTooLarge{1}), E(E::responseTooLarge{2}));
}

} // namespace
} // namespace tavrix
