/*
 * Puts a finished import result into the store as pending, lets the event loop run so the editor
 * view shows its sheet, then works the sheet through clicks and key events. Results are read at
 * three places: the commands the store sent, the store's pending import and status message, and
 * the view's sheet pointer. That pointer follows the store only once events have been processed,
 * so the tests pump events before expecting a sheet to appear or go.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Editor/ImportSheet.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Scans row by row and stops at the first match, so one pixel within the tolerance is enough. An
// empty grab gives false.
bool hasPixelNear(const GrabProbe& probe, const QColor& color, int tolerance) {
    for (int y = 0; y < probe.height(); ++y)
        for (int x = 0; x < probe.width(); ++x)
            if (GrabProbe::isNear(probe.pixel(x, y), color, tolerance)) return true;
    return false;
}

struct ImportSheetFixture : EditorFixture {
    using EditorFixture::EditorFixture;
    // Returns the sheet the view holds after events have run. Fetch it anew after each offer,
    // since an earlier pointer may belong to a sheet that is gone. The preamp is fixed at -6.3,
    // which the summary texts below rely on.
    ImportSheet* offer(std::string name, int64_t parsed, int64_t truncated) {
        AutoEQImportResult r;
        r.suggestedName = name;
        r.preset = EQPreset::flat();
        r.preset.preamp = -6.3;
        r.parsedFilterCount = parsed;
        r.truncatedFilterCount = truncated;
        givenPendingImport(store, r, name);
        QApplication::processEvents();
        return view->importSheet();
    }
    // Goes through a real key press instead of setText, so the field sees an edit by the user.
    void clearField(ImportSheet* sheet) {
        sheet->nameField()->selectAll();
        sendKey(sheet->nameField(), Qt::Key_Backspace);
    }
    // Names come in sending order and add up over the whole test, because nothing here clears the
    // sent messages. Comparing with a one-element list therefore checks the name and that it was
    // sent once.
    std::vector<std::string> importedNames() const {
        std::vector<std::string> out;
        for (const auto& i : sentOf<UICommand::ImportConfirmedPreset>()) out.push_back(i.presetName);
        return out;
    }
};

} // namespace

TEST(ImportSheet, ItOpensOnThePendingImportAndConfirmSendsOnce) {
    ImportSheetFixture f;
    EXPECT_EQ(f.view->importSheet(), nullptr);
    ImportSheet* sheet = f.offer("Sennheiser HD 600", 10, 3);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->nameField()->text(), "Sennheiser HD 600");
    EXPECT_EQ(sheet->nameField()->selectedText(), "Sennheiser HD 600") << "ready to be typed over";
    EXPECT_EQ(sheet->nameField()->width(), 300);
    EXPECT_EQ(sheet->summaryLabel()->text(), "EqualizerAPO / AutoEQ · 10 filters · preamp -6.3 dB");
    // Fatal on null because the label is dereferenced next. With a truncated count of 0 there is
    // no label at all, as the next test checks.
    ASSERT_NE(sheet->warningLabel(), nullptr);
    // The two counts stay separate: 10 parsed filters remain 10 in the summary, and the 3 left out
    // are not subtracted from them.
    EXPECT_EQ(sheet->warningLabel()->text(), "3 filters beyond the band limit were left out.");
    QApplication::processEvents();
    writeScreenshot("import-sheet", *sheet);
    GrabProbe probe(*sheet->warningLabel());
    // Smoothed glyph edges blend with the background, so the colour is searched for with a
    // tolerance and not at a fixed position.
    EXPECT_TRUE(hasPixelNear(probe, QColor(255, 149, 0), 40)) << "the warning is drawn in orange";
    EXPECT_TRUE(f.importedNames().empty()) << "nothing before the user confirms";

    sheet->confirmButton()->click();
    EXPECT_EQ(f.importedNames(), (std::vector<std::string>{"Sennheiser HD 600"}));
    EXPECT_EQ(f.store.importStatusMessage(), "Imported \"Sennheiser HD 600\" with 10 filters.");
    // The command and the status are there straight after the click; the view lets go of the sheet
    // only when events run.
    QApplication::processEvents();
    EXPECT_EQ(f.view->importSheet(), nullptr);
}

TEST(ImportSheet, AnEmptyFieldDisablesTheButtonButReturnConfirmsUnderTheSuggestion) {
    ImportSheetFixture f;
    ImportSheet* sheet = f.offer("HD 650", 8, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->warningLabel(), nullptr) << "nothing was left out";
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    f.clearField(sheet);
    EXPECT_EQ(f.store.importNameText(), "");
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // The empty field disables the button but not the Return key, which falls back to the
    // suggested name, so "HD 650" is sent and not an empty string.
    sendKey(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(f.importedNames(), (std::vector<std::string>{"HD 650"}));
    EXPECT_FALSE(f.store.pendingAutoEQImport());
}

TEST(ImportSheet, CancelAndEscapeSendNothing) {
    ImportSheetFixture f;
    ImportSheet* sheet = f.offer("HD 600", 10, 0);
    ASSERT_NE(sheet, nullptr);
    sheet->cancelButton()->click();
    EXPECT_FALSE(f.store.pendingAutoEQImport());
    QApplication::processEvents();
    EXPECT_EQ(f.view->importSheet(), nullptr);

    // The same import offered again after a cancel must open a sheet again; the old pointer is
    // overwritten before Escape is tried.
    sheet = f.offer("HD 600", 10, 0);
    ASSERT_NE(sheet, nullptr);
    sendKey(sheet->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(f.store.pendingAutoEQImport());
    EXPECT_TRUE(f.importedNames().empty());
    // No status message at all: neither way of leaving the sheet reports an import or an error.
    EXPECT_FALSE(f.store.importStatusMessage());
}

TEST(ImportSheet, ANewerImportReplacesTheShownOne) {
    ImportSheetFixture f;
    // The first sheet is only checked for existence and its pointer dropped, since the second
    // offer may replace it.
    ASSERT_NE(f.offer("First", 4, 0), nullptr);
    ImportSheet* sheet = f.offer("Second", 6, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), "Second");
    EXPECT_EQ(sheet->summaryLabel()->text(), "EqualizerAPO / AutoEQ · 6 filters · preamp -6.3 dB");
    EXPECT_TRUE(f.importedNames().empty());
}

TEST(ImportSheet, ItsButtonsWearTheThemeOfTheEditorInDarkGraphiteAndLight) {
    // Declared outside the loop so that the style outlives each fixture's widgets. The theme's
    // colours are set before the fixture is built.
    ScopedApplicationStyle style;
    for (const AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::graphite, AppThemeMode::light}) {
        style.setTheme(theme);
        ImportSheetFixture f{theme};
        ImportSheet* sheet = f.offer("Sennheiser HD 600", 10, 0);
        ASSERT_NE(sheet, nullptr);
        QApplication::processEvents();
        writeScreenshot("import-sheet-" + themeName(theme), *sheet);
        for (QPushButton* button : {sheet->cancelButton(), sheet->confirmButton()}) {
            // Four pixels in from the left edge at half height, to sample the button's face and
            // not the text in its middle.
            const QColor face = GrabProbe(*button).pixel(4, button->height() / 2);
            if (theme == AppThemeMode::light)
                EXPECT_GT(face.lightnessF(), 0.7) << themeName(theme);
            else
                EXPECT_LT(face.lightnessF(), 0.5)
                    << themeName(theme) << ": a button on the dark surfaces is dark";
        }
    }
}
