// The main of every widget test: one QApplication for the whole run, offscreen unless the
// environment names another platform.

#include "TestPaths.hpp"
#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

// Read by LeakSanitizer in sanitizer builds; the same list as lsan.supp, which spawned
// programs get through their environment.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("LSAN_OPTIONS", "suppressions=" TAVRIX_TEST_SOURCE_DIR "/tests/UITestSupport/lsan.supp", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "C");
    return RUN_ALL_TESTS();
}
