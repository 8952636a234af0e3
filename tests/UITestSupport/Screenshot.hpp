#pragma once
// One PNG per main view for people to look at: <build>/screenshots/<name>.png.

#include <QImage>

#include <filesystem>
#include <string_view>

class QWidget;

namespace tavrix::test {

/// Writes the image and returns the file's path; fails the running test when it cannot.
std::filesystem::path writeScreenshot(std::string_view name, const QImage& image);
/// Grabs the widget at its current size.
std::filesystem::path writeScreenshot(std::string_view name, QWidget& widget);

} // namespace tavrix::test
