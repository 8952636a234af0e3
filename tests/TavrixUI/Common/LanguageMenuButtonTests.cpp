/*
 * Checks the language pill against a real EQStore whose outgoing messages are collected in a
 * vector, with a presenter that records the menu's rows instead of showing them. A choice made in
 * the presenter runs back through the store, which changes the button's text and sends a command.
 * The fixture pins the system language to German, so the expected texts do not depend on the
 * machine. Further tests cover the glass switch, a table without the title, and whether the
 * installed fonts can draw each language's name.
 */
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/LanguageMenuButton.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/AdaptiveGlassNavBarContainer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "UITestSupport/Screenshot.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QAction>
#include <QGlyphRun>
#include <QTextLayout>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

struct RecordingPresenter final : MenuPresenter {
    // Left empty, the menu is recorded and then ends as if dismissed.
    std::optional<QString> choose;
    std::vector<std::pair<QString, bool>> seen;

    QAction* exec(QMenu& menu, const QPoint&) override {
        // Cleared for each menu and filled before the trigger below, so the check marks are those
        // the user would see and not those after the choice.
        seen.clear();
        for (QAction* a : menu.actions()) seen.emplace_back(a->isSeparator() ? "-" : a->text(), a->isChecked());
        if (choose)
            for (QAction* a : menu.actions())
                if (a->text() == *choose) {
                    a->trigger();
                    return a;
                }
        return nullptr;
    }
};

class LanguageMenuButtonTest : public ::testing::Test {
protected:
    dispatch::ManualDispatch manual;
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tavrix-langbutton-" + std::to_string(::getpid()));
    EQStore store;
    std::vector<UIToCoreMessage> sent;
    RecordingPresenter presenter;
    PillMenuState state;
    PillMenuEnvironment env;

    void SetUp() override {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        ::setenv("LANGUAGE", "de", 1);
        // Nothing answers these messages, so whatever a test sees change after a choice was
        // changed on this side.
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        env.presenter = &presenter;
        env.state = &state;
    }
    void TearDown() override {
        ::unsetenv("LANGUAGE");
        // The override holds for the whole process, so it is dropped before the folder it may
        // point to is deleted.
        L10n::setResourcesDirectoryOverride(std::nullopt);
        // Only useTableWithoutTitle() creates the folder; for a path that does not exist
        // remove_all does nothing.
        std::filesystem::remove_all(dir);
    }
    // The system resolves to German here, so the German folder lacks the title too.
    void useTableWithoutTitle() {
        // Each file holds one valid entry, so the table itself can be read and only the lookup of
        // other keys, the title among them, finds nothing.
        for (const char* folder : {"en.lproj", "de.lproj"}) {
            std::filesystem::create_directories(dir / folder);
            std::ofstream(dir / folder / "Localizable.strings") << "\"languageSystemFormat\" = \"System (%@)\";\n";
        }
        L10n::setResourcesDirectoryOverride(dir);
    }
};

} // namespace

TEST_F(LanguageMenuButtonTest, ACompactButtonInTheSystemLanguageShowsTheResolvedBadgeAndChecksTheFirstItem) {
    QWidget window;
    auto* button = new LanguageMenuButton(store, true, true, 24, 8, &window);
    button->setEnvironment(&env);
    button->move(10, 10);
    window.resize(200, 60);
    window.show();
    // The setting is the system language; the compact form shows the code of the language it
    // resolves to.
    EXPECT_EQ(button->pillText(), "DE");
    EXPECT_EQ(button->height(), 24);
    button->presentMenu();
    // The system item, a separator, and ten languages at indexes 2 to 11.
    ASSERT_EQ(presenter.seen.size(), 12u);
    EXPECT_EQ(presenter.seen[0].first, "System (Deutsch)");
    EXPECT_TRUE(presenter.seen[0].second);
    EXPECT_EQ(presenter.seen[1].first, "-");
    // German, at index 5, stays unchecked although it is the language in effect: the check mark
    // follows the setting, not what it resolves to.
    for (size_t i = 2; i < 12; ++i) EXPECT_FALSE(presenter.seen[i].second) << i;
    EXPECT_EQ(presenter.seen[5].first, "Deutsch");
}

TEST_F(LanguageMenuButtonTest, ChoosingAnotherLanguageSwitchesTheButtonAtOnceAndSendsTheChoice) {
    QWidget window;
    auto* button = new LanguageMenuButton(store, false, false, 26, 9, &window);
    button->setEnvironment(&env);
    window.resize(300, 60);
    window.show();
    presenter.choose = "Français";
    button->presentMenu();
    // The store and the button switch before any reply to the command could arrive.
    EXPECT_EQ(store.language(), AppLanguage::fr);
    EXPECT_EQ(button->pillText(), "Français");
    ASSERT_EQ(sent.size(), 1u);
    const auto& command = std::get<UIToCoreMessage::Command>(sent[0].value);
    EXPECT_TRUE(std::holds_alternative<UICommand::SetLanguage>(command.command.value));

    // Choosing the language that is already set must send nothing, so the count stays at 1.
    presenter.choose = "Français";
    button->presentMenu();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(LanguageMenuButtonTest, WithoutATextForTheTitleTheTooltipAndAccessibleNameReadTheKey) {
    // The tooltip and the accessible name are set when the button is built, so the override has to
    // come first.
    useTableWithoutTitle();
    LanguageMenuButton button(store, false, true, 26, 9);
    EXPECT_EQ(button.toolTip(), "languageMenuTitle");
    EXPECT_EQ(button.accessibleName(), "languageMenuTitle");
}

TEST_F(LanguageMenuButtonTest, GlassIsAskedForOnlyOutsideGraphiteWithReduceTransparencyOff) {
    LanguageMenuButton button(store, false, true, 26, 9);
    EXPECT_TRUE(button.wantsGlass());
    button.setReduceTransparency(true);
    EXPECT_FALSE(button.wantsGlass());
    // Put back before the theme changes, so the next expectation rests on graphite alone.
    button.setReduceTransparency(false);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.themeMode = AppThemeMode::graphite; });
    EXPECT_FALSE(button.wantsGlass());

    // Created without a parent: the container adopts the row, as checked below, and deletes it
    // with its other children.
    auto* row = new QWidget;
    AdaptiveGlassNavBarContainer container({ColorScheme::dark, AppThemeMode::dark, false}, 6, row);
    EXPECT_FALSE(container.showsGlassContainer());
    EXPECT_EQ(row->parentWidget(), &container);
}

TEST_F(LanguageMenuButtonTest, ScreenshotOfTheLanguagePills) {
    QImage sheet(320, 100, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter out(&sheet);
    int y = 0;
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        QPalette qp = window.palette();
        qp.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(28, 30, 36) : QColor(236, 238, 242));
        window.setPalette(qp);
        window.setAutoFillBackground(true);
        window.resize(320, 50);
        auto* full = new LanguageMenuButton(store, false, true, 26, 9, &window);
        full->move(10, 12);
        full->adjustSize();
        auto* compact = new LanguageMenuButton(store, true, true, 24, 8, &window);
        compact->adjustSize();
        // full is sized first because its width places this pill. It starts at x = 10, so an
        // offset of its width plus 30 leaves a gap of 20.
        compact->move(full->width() + 30, 13);
        window.show();
        out.drawImage(0, y, window.grab().toImage());
        y += 50;
    }
    out.end();
    test::writeScreenshot("language-menu-button", sheet);
}

namespace {

/// Characters of `text` that no installed font could give a glyph, laid out in `font` with the
/// toolkit's fallback fonts, as the menu draws it.
QString missingGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    // Glyph index 0 is the one a font uses for characters it lacks. Each hit adds a question mark,
    // so the result tells how many are missing, not which.
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) missing += QStringLiteral("?");
    return missing;
}

} // namespace

TEST_F(LanguageMenuButtonTest, EveryLanguageOfTheMenuShowsItsOwnNameWithoutReplacementGlyphs) {
    QWidget window;
    auto* button = new LanguageMenuButton(store, false, true, 26, 9, &window);
    button->setEnvironment(&env);
    window.show();
    button->presentMenu();
    ASSERT_EQ(presenter.seen.size(), 12u);
    QMenu menu;
    for (const auto& [title, checked] : presenter.seen) {
        // Separators were recorded as a dash and have no name to draw.
        if (title == "-") continue;
        for (const QFont& font : {menu.font(), uiFont(10.5, QFont::Medium)})
            EXPECT_TRUE(missingGlyphs(title, font).isEmpty()) << title.toStdString() << " in " << font.family().toStdString();
    }
    // A control for the helper: if it returned an empty string for everything, the loop above
    // would pass with any font.
    EXPECT_FALSE(missingGlyphs(QString::fromUtf8("\xF0\x9E\xA4\x80"), menu.font()).isEmpty())
        << "a script no font covers is caught";
}
