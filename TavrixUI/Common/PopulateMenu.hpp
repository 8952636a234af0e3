#pragma once
// Fills a Qt menu from a tree of PillMenuItem values. Main thread only.

#include "TavrixUI/Store/PillMenuItem.hpp"

#include <QMenu>

class QImage;

#include <vector>

namespace tavrix {

/// A menu that draws the titles of destructive items in the system red.
class PillMenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

/// `image`'s pixels as a menu item's image.
PillMenuImage pillMenuImage(const QImage& image, bool isTemplate);

/// Actions run their handler when triggered; a subtitle is the item's tooltip; a destructive
/// action is marked for PillMenu's red; a template image takes the menu's text colour; a header
/// is a disabled line; a submenu is a PillMenu filled the same way.
void populateMenu(QMenu& menu, const std::vector<PillMenuItem>& items);

} // namespace tavrix
