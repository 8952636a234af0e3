#pragma once
// Fills a Qt menu from a tree of PillMenuItem values. Main thread only.

#include "TavrixUI/Common/Model/PillMenuItem.hpp"

#include <vector>

class QMenu;

namespace tavrix {

/// Actions run their handler when triggered; a subtitle shows in the item's second column and
/// as its tooltip; a header is a disabled line; a submenu is filled the same way.
void populateMenu(QMenu& menu, const std::vector<PillMenuItem>& items);

} // namespace tavrix
