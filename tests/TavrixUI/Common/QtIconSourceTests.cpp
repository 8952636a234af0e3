/*
 * Checks how QtIconSource turns icon files into pixmaps, using a simulated workspace that maps
 * bundle paths to image files. Each test writes its own PNG into a temporary directory, registers
 * it for a bundle path and then asks for the icon by app, process ID or file. A lookup that cannot
 * be met must give null.
 */
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixUI/Common/QtIconSource.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

struct QtIcons : ::testing::Test {
    // Declared before source, which is constructed from it; members are initialised in this order
    // and destroyed in reverse.
    workspace::SimulatedWorkspace workspace;
    std::shared_ptr<QtIconSource> source = std::make_shared<QtIconSource>(workspace);
    fs::path dir;

    QtIcons() {
        std::string pattern = (fs::temp_directory_path() / "tavrix-icons-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer. A failure aborts
        // because fatal test assertions cannot be used in a constructor.
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~QtIcons() override { fs::remove_all(dir); }

    // A 96 × 96 icon: opaque red on the left 49 columns, transparent on the rest, so one
    // bitmap column straddles the edge.
    std::string writeIcon(const std::string& name) {
        QImage image(96, 96, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 49; ++x) image.setPixelColor(x, y, QColor(255, 0, 0));
        const std::string path = (dir / name).string();
        image.save(QString::fromStdString(path));
        return path;
    }
};

// The reference is valid only while the image lives, and the image must not be null. An image of
// another type makes the cast throw.
const QPixmap& pixmapOf(const PlatformImageRef& image) { return dynamic_cast<const QtIconPixmap&>(*image).pixmap; }

} // namespace

TEST_F(QtIcons, AnIconIsA24PointPixmapOverA48PixelPremultipliedBitmapScaledSmoothly) {
    workspace.setIcon("/Apps/Player.app", writeIcon("player.png"));
    AudioAppInfo app;
    app.appKey = "com.example.player";
    app.bundlePath = "/Apps/Player.app";
    AppIconRasterCache cache(32, source);
    const PlatformImageRef icon = cache.icon(app);
    ASSERT_NE(icon, nullptr);
    const QPixmap& pixmap = pixmapOf(icon);
    // 48 pixels at a ratio of 2 give the 24 points checked below.
    EXPECT_EQ(pixmap.size(), QSize(48, 48));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(24, 24));

    const QImage pixels = pixmap.toImage();
    EXPECT_EQ(pixels.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(pixels.pixelColor(5, 24), QColor(255, 0, 0));
    EXPECT_EQ(pixels.pixelColor(42, 24).alpha(), 0);
    // Halving 96 columns to 48 makes column 24 out of source columns 48, red, and 49, transparent.
    // Smooth scaling mixes them to a partial alpha; picking one source pixel would give 0 or 255.
    const int edge = pixels.pixelColor(24, 24).alpha();
    EXPECT_GT(edge, 0) << "smooth scaling blends the edge";
    EXPECT_LT(edge, 255);
    // Compares pointers: the second request must return the same image and not an equal new one.
    EXPECT_EQ(cache.icon(app), icon);
}

TEST_F(QtIcons, ARunningApplicationGivesItsBundlesIconAndAnythingElseGivesNone) {
    workspace.setIcon("/Apps/Game.app", writeIcon("game.png"));
    workspace::RunningApplication game;
    game.pid = 4242;
    game.bundleIdentifier = "com.example.game";
    game.bundlePath = "/Apps/Game.app";
    workspace.launch(game);
    EXPECT_NE(source->iconForRunningApplication(4242), nullptr);
    // No application with this ID was launched.
    EXPECT_EQ(source->iconForRunningApplication(4243), nullptr);
    EXPECT_EQ(source->iconForFile("/Apps/Unknown.app"), nullptr);

    // The workspace knows this path, but the file it names does not exist.
    workspace.setIcon("/Apps/Broken.app", (dir / "missing.png").string());
    EXPECT_EQ(source->iconForFile("/Apps/Broken.app"), nullptr);
    // An image type the source did not make must be refused with null.
    struct Other final : PlatformImage {};
    EXPECT_EQ(source->rasterize(Other{}), nullptr);
}
