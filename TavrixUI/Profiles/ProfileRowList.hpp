#pragma once
// The rows of the library's two lists: a symbol, a name over a second line, and at the
// trailing end a green mark (the device's entry, or a profile already on disk). Only the rows
// in view are painted, and the trailing mark is asked for only for those. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <vector>

namespace tavrix {

struct ProfileRow {
    std::string id;
    std::string symbol;
    std::string title;
    std::string subtitle;
    bool selected = false;
};

struct ProfileRowLook {
    ThemePalette palette;
    /// The selection's tint: blue on the reference tab, violet on the online tab.
    PaletteColor tint;
    /// The reference list's 6 pt dot, else the online list's check mark.
    bool dotMark = true;
    double insetY = 6;
};

class ProfileRowListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    /// Resets the list only when the rows changed; the selection flag alone repaints.
    void setRows(std::vector<ProfileRow> rows);
    const std::vector<ProfileRow>& rows() const { return rows_; }
    void setLook(const ProfileRowLook& look);
    const ProfileRowLook& look() const { return look_; }
    /// Asked at paint time for each row in view.
    std::function<bool(size_t row)> showsMark;
    /// How often `showsMark` was asked (the cached check costs a file query).
    mutable size_t markQueries = 0;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ProfileRow> rows_;
    ProfileRowLook look_;
};

class ProfileRowDelegate final : public QStyledItemDelegate {
public:
    explicit ProfileRowDelegate(ProfileRowListModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ProfileRowListModel& model_;
};

/// A list view on its own model and delegate, clear behind its rows, reporting row presses.
QListView* makeProfileRowList(ProfileRowListModel*& model, std::function<void(size_t row)> onPress,
                              QWidget* parent);

} // namespace tavrix
