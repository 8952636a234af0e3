/*
 * Drives the save sheet through keys and button clicks in an editor view, then checks the local
 * state flag that shows it and the save commands that were sent. The fixture adds opening, typing
 * and reading back names to the shared editor setup. Closing takes two steps: the flag drops at
 * once, while the sheet itself is gone only after events are processed, so the tests process
 * events before asking for it.
 */
#include "EditorTestFixture.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Editor/SavePresetSheet.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

struct SaveSheetFixture : EditorFixture {
    SavePresetSheet* open() {
        view->localState().newPresetName.set("");
        view->localState().showSaveSheet.set(true);
        // Events are processed before saveSheet() is read, so a sheet whose making is put off to
        // the event loop is already there.
        QApplication::processEvents();
        return view->saveSheet();
    }
    void type(SavePresetSheet* sheet, const QString& text) {
        sheet->nameField()->selectAll();
        sendKey(sheet->nameField(), Qt::Key_Backspace);
        // The field takes its text from the event's string, not from its key code, so "Mix" may
        // travel as three Key_A presses carrying M, i and x.
        for (QChar c : text) sendKey(sheet->nameField(), c == ' ' ? Qt::Key_Space : Qt::Key_A, QString(c));
    }
    void pressReturn(SavePresetSheet* sheet) { sendKey(sheet->nameField(), Qt::Key_Return); }
    std::vector<std::string> savedNames() const {
        std::vector<std::string> out;
        for (const auto& s : sentOf<UICommand::SaveCurrentAsNewPreset>()) out.push_back(s.presetName);
        return out;
    }
};

} // namespace

TEST(SavePresetSheet, ItOpensEmptyAndSaveNeedsMoreThanBlanks) {
    SaveSheetFixture f;
    SavePresetSheet* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    EXPECT_EQ(sheet->nameField()->placeholderText(), "Preset name");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    f.type(sheet, "   ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Return on a blank name does what the disabled button does: nothing.
    f.pressReturn(sheet);
    EXPECT_TRUE(f.view->localState().showSaveSheet());
    EXPECT_TRUE(f.savedNames().empty());
    f.type(sheet, " Mix ");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    sheet->saveButton()->click();
    EXPECT_EQ(f.savedNames(), (std::vector<std::string>{" Mix "})) << "sent as typed; the core trims";
    EXPECT_FALSE(f.view->localState().showSaveSheet()) << "closed before the core answers";
    QApplication::processEvents();
    EXPECT_EQ(f.view->saveSheet(), nullptr);
}

TEST(SavePresetSheet, ReturnSavesAndCancelOrEscapeSendNothing) {
    SaveSheetFixture f;
    SavePresetSheet* sheet = f.open();
    f.type(sheet, "Evening");
    f.pressReturn(sheet);
    EXPECT_EQ(f.savedNames(), (std::vector<std::string>{"Evening"}));
    EXPECT_FALSE(f.view->localState().showSaveSheet());

    sheet = f.open();
    f.type(sheet, "Kept");
    sheet->cancelButton()->click();
    EXPECT_FALSE(f.view->localState().showSaveSheet());
    EXPECT_EQ(f.view->localState().newPresetName(), "Kept") << "the text stays until the next opening empties it";

    sheet = f.open();
    sendKey(sheet->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(f.view->localState().showSaveSheet());
    // savedNames() lists the saves since the fixture was built, so the 1 is "Evening" from the
    // first opening; a save sent by Cancel or Escape would make it 2.
    EXPECT_EQ(f.savedNames().size(), 1u);
}

TEST(SavePresetSheet, ClosingTheEditorClosesTheSheetWithoutSaving) {
    SaveSheetFixture f;
    SavePresetSheet* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    f.type(sheet, "Unsaved");
    f.store.setEditorOpen(false);
    EXPECT_FALSE(f.view->localState().showSaveSheet());
    QApplication::processEvents();
    EXPECT_EQ(f.view->saveSheet(), nullptr);
    EXPECT_TRUE(f.savedNames().empty());
}
