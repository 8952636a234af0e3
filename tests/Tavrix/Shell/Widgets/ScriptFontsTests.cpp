#include "Tavrix/Shell/Widgets/ScriptFonts.hpp"
#include "WidgetsTestApplication.hpp"

#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// "直" has different Chinese and Japanese forms.
QImage han(QFont font) {
    font.setPixelSize(32);
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(4, 38), QString::fromUtf8("直"));
    return image;
}

TEST(TrayScriptFonts, TheMenusHanCharactersTakeTheChosenLanguagesForms) {
    test::ensureWidgetsApplication();
    const QFont menuFont = QMenu().font();
    const QImage sc = han(QFont("Noto Sans CJK SC")), jp = han(QFont("Noto Sans CJK JP"));
    ASSERT_NE(sc, jp);
    (void)han(menuFont);
    applyTrayScriptFonts(AppLanguage::zhHans);
    EXPECT_EQ(han(menuFont), sc) << menuFont.family().toStdString();
    applyTrayScriptFonts(AppLanguage::ja);
    EXPECT_EQ(han(menuFont), jp) << menuFont.family().toStdString();
    applyTrayScriptFonts(AppLanguage::en);
}

} // namespace
} // namespace tavrix
