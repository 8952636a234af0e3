#include "Tavrix/Shell/Widgets/ScriptFonts.hpp"
#include "WidgetsTestApplication.hpp"

#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

// Read by LeakSanitizer in sanitizer builds: fontconfig keeps what it parsed when an application
// font comes and goes, as the UI tests also allow.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace tavrix {
namespace {

QImage drawn(QFont font, const char* text) {
    font.setPixelSize(32);
    QImage image(160, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(4, 38), QString::fromUtf8(text));
    return image;
}

// "直" has different Chinese and Japanese forms.
TEST(TrayScriptFonts, TheMenusHanCharactersTakeTheChosenLanguagesFormsAndTheirLatinStays) {
    test::ensureWidgetsApplication();
    const QImage sc = drawn(QFont("Noto Sans CJK SC"), "直"), jp = drawn(QFont("Noto Sans CJK JP"), "直");
    ASSERT_NE(sc, jp);
    const QImage latin = drawn(QMenu().font(), "Tavrix");
    const QFont held = QMenu().font();
    (void)drawn(held, "直");
    applyTrayScriptFonts(AppLanguage::zhHans);
    EXPECT_EQ(drawn(QMenu().font(), "直"), sc) << QMenu().font().family().toStdString();
    EXPECT_EQ(drawn(QMenu().font(), "Tavrix"), latin);
    applyTrayScriptFonts(AppLanguage::ja);
    EXPECT_EQ(drawn(QMenu().font(), "直"), jp);
    EXPECT_EQ(drawn(QMenu().font(), "Tavrix"), latin);
    applyTrayScriptFonts(AppLanguage::en);
}

} // namespace
} // namespace tavrix
