/*
 * Holds the settings view to what keyboard and screen reader users need: named controls, tabs and
 * pickers exposed with the right roles, a Tab walk that misses no control, and arrow keys that
 * move the choice. Each test opens the general tab, and those that visit other pages click the tab
 * buttons and settle before looking. Results are read from Qt's accessibility interfaces, from
 * focus, from the model and from the store, so effects are checked as well as names.
 */
#include "tests/TavrixUI/Settings/SettingsViewFixture.hpp"

#include "TavrixUI/Settings/SettingsKit.hpp"
#include "TavrixUI/Settings/SettingsTabButton.hpp"
#include "tests/TavrixUI/Common/AccessibilityWalk.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QKeyEvent>

#include <algorithm>
#include <set>

using namespace tavrix;
using namespace tavrix::test;

namespace {

struct SettingsKeyboardTest : SettingsViewFixture {
    // The order matters: the accessible tabs are compared with this list index by index.
    const std::vector<SettingsTab> tabs{SettingsTab::general, SettingsTab::audio, SettingsTab::controls,
                                        SettingsTab::appearance, SettingsTab::updates};

    // True only when a widget accepted the key. Qt offers an ignored key press to the parent
    // widgets in turn, so false means that none of them up to the window took it.
    bool press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        const bool taken = QApplication::sendEvent(target, &event) && event.isAccepted();
        settle();
        return taken;
    }
    /// Every control a person can reach: enabled, shown and taking focus from Tab.
    std::vector<QWidget*> reachable() const {
        std::vector<QWidget*> out;
        // isVisibleTo judges visibility relative to the view, so widgets on a hidden page drop
        // out, whatever the state of the window itself.
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->isVisibleTo(view.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) out.push_back(w);
        return out;
    }
};

} // namespace

TEST_F(SettingsKeyboardTest, TheTabsAreTabsAndEveryControlOfEachTabIsNamed) {
    open(SettingsTab::general);
    for (SettingsTab tab : tabs) {
        view->tabButton(tab)->click();
        settle();
        const std::vector<FoundControl> controls = visibleControls(*view);
        expectNamed(controls, "settings tab " + std::to_string(int(tab)));
        std::vector<std::pair<QString, bool>> tabStates;
        for (const FoundControl& c : controls)
            if (c.role == QAccessible::PageTab) tabStates.emplace_back(c.name, c.a->state().selected);
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ(tabStates.size(), tabs.size());
        for (size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(tabStates[i].second, tabs[i] == tab) << tabStates[i].first.toStdString();
    }
}

TEST_F(SettingsKeyboardTest, TheThreeChoicePickersAreGroupsOfRadioButtonsAPersonCanPress) {
    // Where each picker lives, and the store's value once its second choice is pressed.
    struct Case {
        SettingsTab tab;
        const char* name;
        int choices;
        std::function<bool()> secondChosen;
    };
    // The lambdas read the store when they are called, after the press, and not when the table is
    // built.
    const std::vector<Case> cases{
        {SettingsTab::general, "popoverModePicker", 2, [&] { return store.popoverMode() == PopoverLayoutMode::expanded; }},
        {SettingsTab::audio, "duckingDepthPicker", 4, [&] { return store.duckingDepthDB() == 10; }},
        {SettingsTab::audio, "surroundPolicyPicker", 2,
         [&] { return store.surroundPolicy() == SurroundAudioPolicy::stereoEQPassThrough; }},
    };
    open(SettingsTab::general);
    for (const Case& k : cases) {
        view->tabButton(k.tab)->click();
        settle();
        auto* picker = find<ChoicePicker>(k.name);
        ASSERT_NE(picker, nullptr) << k.name;
        // Gives every picker the same start, so that choice 0 is the checked one below and
        // pressing choice 1 is a real change on the picker.
        picker->setSelected(0);
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
        EXPECT_EQ(group->role(), QAccessible::Grouping) << k.name;
        EXPECT_FALSE(group->text(QAccessible::Name).isEmpty()) << k.name;
        ASSERT_EQ(group->childCount(), k.choices) << k.name;
        for (int i = 0; i < k.choices; ++i) {
            QAccessibleInterface* choice = group->child(i);
            EXPECT_EQ(choice->role(), QAccessible::RadioButton);
            EXPECT_EQ(choice->text(QAccessible::Name), picker->choiceText(i));
            EXPECT_EQ(choice->state().checked, i == 0) << k.name << " " << i;
            // indexOfChild must undo child, or assistive tools would lose their place in the
            // group.
            EXPECT_EQ(group->indexOfChild(choice), i);
        }
        // Presses through the accessibility action, as a screen reader would, with no mouse or key
        // event involved.
        group->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        EXPECT_TRUE(k.secondChosen()) << k.name;
    }
}

TEST_F(SettingsKeyboardTest, TabFromTheFirstTabReachesEveryEnabledControlOfEachTab) {
    open(SettingsTab::general);
    for (SettingsTab tab : tabs) {
        view->tabButton(tab)->click();
        settle();
        // The walk starts from the general tab's button whichever tab is selected, so the same
        // start serves every page.
        const std::vector<QWidget*> walked = tabWalk(*view, view->tabButton(SettingsTab::general));
        const std::set<QWidget*> seen(walked.begin(), walked.end());
        const std::vector<QWidget*> all = reachable();
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        EXPECT_GT(all.size(), 8u);
        for (QWidget* w : all)
            EXPECT_TRUE(seen.count(w)) << "tab " << int(tab) << ": Tab never reaches " << whereOf(w) << " "
                                       << QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString();
        for (SettingsTab t : tabs) EXPECT_TRUE(seen.count(view->tabButton(t)));
    }
}

TEST_F(SettingsKeyboardTest, TheArrowKeysMoveAlongTheTabsAndThroughAPickersChoices) {
    open(SettingsTab::general);
    view->tabButton(SettingsTab::general)->setFocus(Qt::TabFocusReason);
    // Right has to move both the selection and the focus. The Left press after it goes to the
    // audio button, which holds the focus by then, and leads back to general.
    EXPECT_TRUE(press(view->tabButton(SettingsTab::general), Qt::Key_Right));
    EXPECT_EQ(vm->selectedTab(), SettingsTab::audio);
    EXPECT_TRUE(view->tabButton(SettingsTab::audio)->hasFocus());
    EXPECT_TRUE(press(view->tabButton(SettingsTab::audio), Qt::Key_Left));
    EXPECT_EQ(vm->selectedTab(), SettingsTab::general);

    auto* picker = find<ChoicePicker>("popoverModePicker");
    // Fixes the start at compact, the first choice, so Right must give expanded and Left must
    // return to compact. Without it the first press could already stand at the end.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    settle();
    EXPECT_TRUE(press(picker, Qt::Key_Right));
    EXPECT_EQ(store.popoverMode(), PopoverLayoutMode::expanded);
    EXPECT_TRUE(press(picker, Qt::Key_Left));
    EXPECT_EQ(store.popoverMode(), PopoverLayoutMode::compact);
    // A Ctrl-key command is not the picker's: it goes on to the window.
    EXPECT_FALSE(press(picker, Qt::Key_W, Qt::ControlModifier));
}
