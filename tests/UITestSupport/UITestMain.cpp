// The main of every widget test: one QApplication for the whole run, offscreen unless the
// environment names another platform, and the texts from the built string tables, so that
// every view draws and every screenshot shows real texts rather than key names.

#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/TestPaths.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

// Read by LeakSanitizer in sanitizer builds; the same list as lsan.supp, which spawned
// programs get through their environment.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

/// The bundle's tables once the build laid it out, else the sources they are copied from.
std::filesystem::path builtStringTables() {
    const std::filesystem::path bundle =
        std::filesystem::path(tavrix::testpaths::bundleDir) / "Contents" / "Resources";
    if (std::filesystem::exists(bundle / "en.lproj" / "Localizable.strings")) return bundle;
    return std::filesystem::path(tavrix::testpaths::sourceDir) / "Resources";
}

/// Points the texts at the built tables before every test, whatever an earlier test left.
class StringTables final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        tavrix::L10n::setResourcesDirectoryOverride(builtStringTables());
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("LSAN_OPTIONS",
           (std::string("suppressions=") + tavrix::testpaths::sourceDir + "/tests/UITestSupport/lsan.supp")
               .c_str(),
           0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StringTables);
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "C");
    return RUN_ALL_TESTS();
}
