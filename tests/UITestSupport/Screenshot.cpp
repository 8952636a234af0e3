/*
 * Saves test images as PNG files; the widget overload renders the widget to an image and leaves
 * the writing to the other.
 */
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/TestPaths.hpp"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavrix::test {

std::filesystem::path writeScreenshot(std::string_view name, const QImage& image) {
    const std::filesystem::path dir(testpaths::screenshotDir);
    // Keeps create_directories from throwing; a missing directory then shows up as a failed save.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto file = dir / (std::string(name) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << "cannot write " << file;
    return file;
}

std::filesystem::path writeScreenshot(std::string_view name, QWidget& widget) {
    widget.ensurePolished();
    return writeScreenshot(name, widget.grab().toImage());
}

} // namespace tavrix::test
