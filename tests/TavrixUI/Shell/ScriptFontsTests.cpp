/*
 * Finds out which CJK font the window fonts fall back to by drawing one Han character and
 * comparing the images pixel by pixel, and by reading Qt's substitution table. Fonts are tried
 * both kept across the changes and freshly made. The table belongs to the whole process, so both
 * tests end on a language that needs no substitute.
 */
#include "TavrixUI/Shell/ScriptFonts.hpp"

#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;

namespace {

// "直" has different Chinese and Japanese forms.
QFont sized(const QString& family) {
    // A fixed pixel size keeps the images comparable whatever the screen's resolution.
    QFont font(family);
    font.setPixelSize(32);
    return font;
}

QImage han(const QFont& font) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(4, 38), QString::fromUtf8("直"));
    return image;
}

} // namespace

TEST(ScriptFonts, HanCharactersInTheWindowsFontsTakeTheChosenLanguagesForms) {
    // Without both fonts installed the two images could be the same, and the comparisons below
    // would prove nothing.
    ASSERT_NE(han(sized("Noto Sans CJK SC")), han(sized("Noto Sans CJK JP")));
    // Fonts that live on, as a label's does, drawn once with the system's own fallback.
    const QFont sans = sized("DejaVu Sans"), mono = sized("DejaVu Sans Mono");
    (void)han(sans);
    (void)han(mono);
    struct Case {
        AppLanguage language;
        const char* family;
    };
    for (const Case& c :
         {Case{AppLanguage::zhHans, "Noto Sans CJK SC"}, Case{AppLanguage::ja, "Noto Sans CJK JP"},
          Case{AppLanguage::zhHans, "Noto Sans CJK SC"}}) {
        // Chinese comes round again after Japanese, so a new choice has to replace the old one and
        // not just be added behind it.
        applyWindowScriptFonts(c.language);
        const QImage expected = han(sized(c.family));
        EXPECT_EQ(han(sans), expected) << c.family;
        EXPECT_EQ(han(mono), expected) << c.family;
        EXPECT_EQ(han(sized("DejaVu Sans")), expected) << c.family;
    }
    applyWindowScriptFonts(AppLanguage::de);
    EXPECT_TRUE(QFont::substitutes("DejaVu Sans").isEmpty());
    EXPECT_TRUE(QFont::substitutes("DejaVu Sans Mono").isEmpty());
}

TEST(ScriptFonts, TheShellSetsTheFallbackWithEachLanguagesMenu) {
    WindowFrameStore frames(std::filesystem::temp_directory_path() / "tavrix-script-fonts-frames.json");
    ShellWindowHost host(frames);
    host.buildAppMenu(AppLanguage::ja);
    // Qt stores substitute names in lower case.
    EXPECT_EQ(QFont::substitutes("DejaVu Sans"), QStringList{"noto sans cjk jp"});
    EXPECT_EQ(QFont::substitutes("DejaVu Sans Mono"), QStringList{"noto sans cjk jp"});
    host.buildAppMenu(AppLanguage::ko);
    EXPECT_EQ(QFont::substitutes("DejaVu Sans"), QStringList{"noto sans cjk kr"});
    host.buildAppMenu(AppLanguage::ptBR);
    EXPECT_TRUE(QFont::substitutes("DejaVu Sans").isEmpty());
}
