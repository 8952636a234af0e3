/*
 * Puts three bands into an editor fixture and reads the chips back as Qt's accessibility layer
 * reports them. Store changes are then pushed in, and the names are read again once the pending
 * events have run.
 */
#include "../Editor/EditorTestFixture.hpp"
#include "../Graph/Model/GraphBands.hpp"

#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/DockHeaderBar.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrix;
using namespace tavrix::test;

namespace {

std::vector<std::string> chipNames(QWidget& root) {
    std::vector<std::string> out;
    // isVisibleTo asks whether a chip would show if the root did, so the root itself need not be
    // on screen. Names come in child order, which the expected lists rely on.
    for (BandChip* chip : root.findChildren<BandChip*>())
        if (chip->isVisibleTo(&root)) out.push_back(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name).toStdString());
    return out;
}

} // namespace

TEST(BandChipAccessibility, EachChipIsNamedByItsBandNumberAndFrequencyInTheStoresLanguage) {
    // The frequencies cover both units: 2500 reads "2.5 kHz", 8000 drops its decimal to "8 kHz",
    // and 40 stays in Hz.
    BandsEditorFixture f({graphBand(FilterType::peaking, 2500, 3, 1.2), graphBand(FilterType::highshelf, 8000, -2),
                          graphBand(FilterType::highpass, 40, 0)});
    EXPECT_EQ(chipNames(*f.view), (std::vector<std::string>{"Band 1, 2.5 kHz", "Band 2, 8 kHz", "Band 3, 40 Hz"}));

    // A moved band renames its chip; the selected chip keeps its name and reads as on.
    EQPreset p = f.store.preset();
    p.bands[1].freq = 120;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(p.bands[1].id);
    QApplication::processEvents();
    EXPECT_EQ(chipNames(*f.view), (std::vector<std::string>{"Band 1, 2.5 kHz", "Band 2, 120 Hz", "Band 3, 40 Hz"}));
    const auto chips = f.view->findChildren<BandChip*>();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(chips[1])->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(chips[0])->state().checked);

    // Only the word changes with the language; the number keeps its decimal point.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.language = AppLanguage::fr; });
    QApplication::processEvents();
    EXPECT_EQ(chipNames(*f.view).front(), "Bande 1, 2.5 kHz");
}
