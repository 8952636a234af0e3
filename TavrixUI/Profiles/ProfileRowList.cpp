/*
 * Keeps the rows of a list in a flat model and draws them with a delegate that reads the model's
 * row structs directly, not through item roles. makeProfileRowList() ties view, model and delegate
 * together and reports clicks by row number. Which row looks selected is a flag in the row data,
 * set by the caller through setRows(); the view's own selection is switched off. The look is
 * shared by all rows and has to be set on the model before painting gives the intended colours.
 */
#include "TavrixUI/Profiles/ProfileRowList.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

constexpr double rowSpacing = 3, insetX = 9, cellSpacing = 8, symbolWidth = 16;

QFont titleFont(bool selected) { return uiFont(11.5, selected ? QFont::DemiBold : QFont::Medium); }
QFont subtitleFont() { return uiFont(9.5); }

// Leaves out the selected flag on purpose, so that setRows() can treat a moved selection as a
// repaint and not as new content.
bool sameContent(const std::vector<ProfileRow>& a, const std::vector<ProfileRow>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].title != b[i].title || a[i].subtitle != b[i].subtitle ||
            a[i].symbol != b[i].symbol)
            return false;
    return true;
}

// The list's rows sit 10 pt in from its sides and 4 pt from its ends.
class InsetListView final : public QListView {
public:
    explicit InsetListView(QWidget* parent) : QListView(parent) { setViewportMargins(10, 4, 10, 4); }
};

} // namespace

// Moving the selection from row 2 to row 5 changes two flags but no content, so the view gets
// dataChanged and keeps its indexes. A changed title or row count resets the model, which
// invalidates every index into it.
void ProfileRowListModel::setRows(std::vector<ProfileRow> rows) {
    if (sameContent(rows, rows_)) {
        bool changed = false;
        for (size_t i = 0; i < rows.size(); ++i)
            changed |= rows[i].selected != rows_[i].selected;
        rows_ = std::move(rows);
        // An empty list has no last row to name, so nothing is emitted for it.
        if (changed && !rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Doesn't compare with the previous look, so every call on a non-empty list asks for a repaint of
// all rows.
void ProfileRowListModel::setLook(const ProfileRowLook& look) {
    look_ = look;
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

int ProfileRowListModel::rowCount(const QModelIndex& parent) const {
    // In a flat list only the invisible root has children; a valid parent is a row and has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ProfileRowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(rows_[size_t(index.row())].title);
    return {};
}

// Measured with the heavier title font for all rows, so selecting one doesn't change its height.
// With text lines adding up to 26.2 and an inset of 6, the height is 26.2 + 12 + 3 = 41.2, rounded
// up to 42.
QSize ProfileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const double text = QFontMetricsF(titleFont(true)).height() + 1 + QFontMetricsF(subtitleFont()).height();
    return {option.rect.width(), int(std::ceil(text + 2 * model_.look().insetY + rowSpacing))};
}

void ProfileRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const size_t i = size_t(index.row());
    if (i >= model_.rows().size()) return;
    const ProfileRow& row = model_.rows()[i];
    const ProfileRowLook& look = model_.look();
    const ThemePalette& pal = look.palette;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // Half the spacing comes off the top and half off the bottom, 1.5 each, so neighbouring boxes
    // are 3 apart.
    const QRectF box = QRectF(option.rect).adjusted(0, rowSpacing / 2, 0, -rowSpacing / 2);
    if (row.selected) {
        QPainterPath shape;
        // Inset by half of the 0.8 stroke, so the outline stays inside the box.
        shape.addRoundedRect(box.adjusted(0.4, 0.4, -0.4, -0.4), 7, 7);
        p->fillPath(shape, toQColor(look.tint.opacity(0.18)));
        p->strokePath(shape, QPen(toQColor(look.tint.opacity(0.42)), 0.8));
    }
    double x = box.left() + insetX;
    const QColor symbolInk = toQColor(row.selected ? look.tint : pal.labelInk());
    // The symbol is 11 wide in a column of 16, hence the 2.5 on the left.
    SymbolCatalog::paint(*p, QRectF(x + 2.5, box.center().y() - 5.5, 11, 11), row.symbol, symbolInk);
    x += symbolWidth + cellSpacing;

    bool mark = false;
    // Asked once per painted row, before the text is laid out, because the answer decides how much
    // width the text gets.
    if (model_.showsMark) {
        ++model_.markQueries;
        mark = model_.showsMark(i);
    }
    const double markRoom = mark ? (look.dotMark ? 6 : 9.5) + cellSpacing : 0;
    // For a box from 0 to 300, the text starts at 9 + 16 + 8 = 33. A dot reserves 6 + 8 = 14, so
    // the width is 300 - 9 - 14 - 4 - 33 = 240, or 254 without a mark. In a very narrow list it
    // stays at 10.
    const double textWidth = std::max(10.0, box.right() - insetX - markRoom - 4 - x);
    const QFont title = titleFont(row.selected), subtitle = subtitleFont();
    const QFontMetricsF tm(title), sm(subtitle);
    const double top = box.center().y() - (tm.height() + 1 + sm.height()) / 2;
    p->setFont(title);
    p->setPen(toQColor(pal.adaptiveInk(0.06, 0.075, 0.105)));
    p->drawText(QRectF(x, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                tm.elidedText(QString::fromStdString(row.title), Qt::ElideRight, textWidth));
    p->setFont(subtitle);
    p->setPen(toQColor(pal.mutedInk()));
    p->drawText(QRectF(x, top + tm.height() + 1, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(QString::fromStdString(row.subtitle), Qt::ElideRight, textWidth));

    if (mark) {
        const double right = box.right() - insetX;
        if (look.dotMark) {
            p->setPen(Qt::NoPen);
            p->setBrush(toQColor(pal.accentGreen()));
            p->drawEllipse(QRectF(right - 6, box.center().y() - 3, 6, 6));
        } else {
            SymbolCatalog::paint(*p, QRectF(right - 9.5, box.center().y() - 4.75, 9.5, 9.5), "checkmark.circle.fill",
                                 toQColor(pal.accentGreen().opacity(0.85)));
        }
    }
    p->restore();
}

QListView* makeProfileRowList(ProfileRowListModel*& model, std::function<void(size_t row)> onPress, QWidget* parent) {
    auto* list = new InsetListView(parent);
    // The list is the parent of both model and delegate, so the caller's model pointer is valid
    // only as long as the list lives.
    model = new ProfileRowListModel(list);
    list->setModel(model);
    list->setItemDelegate(new ProfileRowDelegate(*model, list));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Lets the view measure one row and use that size for all, which relies on sizeHint() giving
    // every row the same height.
    list->setUniformItemSizes(true);
    list->setMouseTracking(false);
    list->setStyleSheet("QListView { background: transparent; border: none; }");
    list->viewport()->setAutoFillBackground(false);
    QObject::connect(list, &QAbstractItemView::clicked, list, [onPress = std::move(onPress)](const QModelIndex& index) {
        if (index.isValid() && onPress) onPress(size_t(index.row()));
    });
    return list;
}

} // namespace tavrix
