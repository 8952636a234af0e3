#pragma once
// The two panes of a library tab, which each tab builds with what sets it apart: on the left a
// column of fixed width with the search row, the filter chips and the main area (the list of
// rows or the no-results state, and any other state the tab adds), a divider, and on the right
// the tab's pages (its detail and what shows without one). The pane shows what it is given and
// reports the user's acts through its callbacks. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Profiles/ProfileRowList.hpp"

#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavrix {

class PaintedBox;
class DrawnButton;

/// The search row of a library tab: symbol, borderless field and clear button on a rounded box.
struct ProfileSearchRow {
    PaintedBox* box = nullptr;
    PaintedBox* icon = nullptr;
    QLineEdit* field = nullptr;
    DrawnButton* clear = nullptr;
};

/// What a tab's pane is built with.
struct ProfileTabPaneShape {
    int columnWidth = 0;
    double columnSpacing = 0;
    size_t chipCount = 0;
    /// The chips start at the leading edge when they fit, rather than spread.
    bool chipsHugLeading = true;
    double chipFontSize = 0;
    double chipPadH = 0;
    double chipPadV = 0;
    /// The rows' trailing mark is a dot, else a check mark.
    bool dotMark = true;
    double rowInsetY = 0;
    /// Builds a row the column shows between the chips and the main area; none when empty.
    std::function<QWidget*(QWidget* column)> belowChips;
};

/// What a tab's pane shows at one refresh.
struct ProfileTabPaneContent {
    std::string searchPlaceholder;
    std::string searchText;
    std::vector<std::string> chipCaptions;
    size_t selectedChip = 0;
    std::string noResultsText;
    std::vector<ProfileRow> rows;
};

class ProfileTabPane final : public QWidget {
    Q_OBJECT

public:
    ProfileTabPane(const ProfileTabPaneShape& shape, QWidget* parent);

    /// Shows `content` in the tab's tint; the main area's and the right side's pages are the tab's
    /// to choose.
    void setContent(ProfileTabPaneContent content, PaletteColor tint, const ThemePalette& pal);

    /// The text typed, or "" from the clear button.
    std::function<void(const std::string&)> onSearchText;
    std::function<void(size_t chip)> onChip;
    std::function<void(size_t row)> onRowPressed;

    QLineEdit* searchField() const { return search_.field; }
    DrawnButton* chip(size_t index) const { return index < chips_.size() ? chips_[index] : nullptr; }
    /// The chip of `filter`, the chips standing for `filters` in order.
    template <class Filter, size_t N>
    DrawnButton* chip(const std::array<Filter, N>& filters, Filter filter) const {
        const auto found = std::find(filters.begin(), filters.end(), filter);
        return found == filters.end() ? nullptr : chip(size_t(found - filters.begin()));
    }
    QListView* list() const { return list_; }
    ProfileRowListModel& rows() const { return *rows_; }
    QWidget* noResultsView() const { return noResults_; }
    /// The list, the no-results state and the pages the tab adds.
    QStackedWidget* mainArea() const { return mainArea_; }
    /// Empty until the tab adds its pages.
    QStackedWidget* right() const { return right_; }

private:
    QHBoxLayout* panes_;
    QVBoxLayout* column_;
    ProfileSearchRow search_;
    std::vector<DrawnButton*> chips_;
    QScrollArea* chipScroll_;
    QStackedWidget* mainArea_;
    QListView* list_;
    ProfileRowListModel* rows_ = nullptr;
    QWidget* noResults_;
    PaintedBox* noResultsIcon_;
    QLabel* noResultsText_;
    QWidget* divider_;
    QStackedWidget* right_;
    ProfileTabPaneShape shape_;
};

} // namespace tavrix
