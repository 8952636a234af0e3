#pragma once
// The one QApplication of the widget tests, created on first use and kept.

#include <QApplication>

namespace tavrix::test {

inline void ensureWidgetsApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
}

} // namespace tavrix::test
