/*
 * Opens the header's import and export menu with a presenter that picks an entry by its title,
 * then checks which effect followed. Each entry is told apart by the file panel it asks for, the
 * store's import counter, the status message and the clipboard. Because all of these are checked
 * for each entry, one wired to another's action fails even if it does something plausible.
 */
#include "../Store/FakeFilePanelPresenter.hpp"
#include "EditorTestFixture.hpp"

#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Stands in for the user's choice: it triggers the first action whose text equals the title and
// returns it, without showing the menu. A missing title records a failure and returns null, so a
// renamed entry can't pass unnoticed.
struct TitleChooser final : MenuPresenter {
    explicit TitleChooser(std::string t) : title(std::move(t)) {}
    QAction* exec(QMenu& menu, const QPoint&) override {
        for (QAction* a : menu.actions())
            if (a->text().toStdString() == title) {
                a->trigger();
                return a;
            }
        ADD_FAILURE() << "no entry " << title;
        return nullptr;
    }
    std::string title;
};

} // namespace

TEST(MenuActions, EachImportAndExportEntryOfTheHeaderRunsItsOwnAction) {
    struct Case {
        const char* entry;
        // Empty means the entry must not ask for a panel; the title and suggested name are then
        // not compared.
        std::optional<FilePanelRequest::Kind> panel;
        const char* panelTitle;
        const char* suggestedName;
        // Null means that no status message may be set.
        const char* status;
    };
    const Case cases[] = {
        {"Import from File…", FilePanelRequest::Kind::open, "Import from File…", "", nullptr},
        {"Export EqualizerAPO File…", FilePanelRequest::Kind::save, "Export EqualizerAPO File…",
         "MacBook Balanced_AutoEQ.txt", nullptr},
        {"Export JSON File…", FilePanelRequest::Kind::save, "Export JSON File…", "MacBook Balanced.json", nullptr},
        {"Copy EqualizerAPO Text", std::nullopt, "", "", "EqualizerAPO text copied"},
        {"Import from Clipboard", std::nullopt, "", "", nullptr},
    };
    // A new fixture per entry keeps panels, counters and status from carrying over. The clipboard
    // is shared by the whole process, so it is set again each time.
    for (const auto& c : cases) {
        EditorFixture f;
        auto panels = std::make_shared<FakeFilePanelPresenter>();
        f.store.setFilePanelPresenter(panels);
        f.store.setPresetParser(AutoEQParser::makePresetFileParser());
        // Serves two checks: it is what the clipboard import reads, and its survival shows that an
        // entry copied nothing.
        QGuiApplication::clipboard()->setText("not a preset");
        const uint64_t imports = f.store.importTaskGeneration();
        TitleChooser chooser(c.entry);
        PillMenuEnvironment env;
        env.presenter = &chooser;
        GlassMenuPill* pill = f.view->header()->importExportPill();
        pill->setEnvironment(&env);
        pill->presentMenu();
        // The pill holds a pointer to a local environment, which is destroyed before the fixture
        // and its pill, so the shared one is put back first.
        pill->setEnvironment(&PillMenuEnvironment::shared());

        // Fatal, because the first panel is indexed below.
        ASSERT_EQ(panels->shown.size(), c.panel ? 1u : 0u) << c.entry;
        if (c.panel) {
            EXPECT_EQ(panels->shown[0].request.kind, *c.panel) << c.entry;
            EXPECT_EQ(panels->shown[0].request.title, c.panelTitle) << c.entry;
            EXPECT_EQ(panels->shown[0].request.suggestedName, c.suggestedName) << c.entry;
        }
        // The comparison adds 1 for the clipboard entry and 0 for the others. Importing from a
        // file asks for a panel but leaves the counter alone here.
        EXPECT_EQ(f.store.importTaskGeneration(), imports + (std::string(c.entry) == "Import from Clipboard")) << c.entry;
        EXPECT_EQ(f.store.importStatusMessage(), c.status ? std::optional<std::string>(c.status) : std::nullopt)
            << c.entry;
        EXPECT_FALSE(f.store.importStatusIsError()) << c.entry << ": a copy is a success";
        const bool copied = c.status != nullptr;
        EXPECT_EQ(QGuiApplication::clipboard()->text().startsWith("not a preset"), !copied) << c.entry;
    }
}
