/*
 * Turns a tree of item values into QActions, recursing for submenus, and converts images both ways
 * between QImage and the items' row-by-row pixel vectors. Icons are tinted from the menu's palette
 * while the menu is filled, so a later palette change does not recolour them. The destructive mark
 * travels as a dynamic property on the action, which PillMenu reads back when it styles that line.
 */
#include "TavrixUI/Common/PopulateMenu.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionMenuItem>

namespace tavrix {

namespace {

constexpr int iconSize = 12;

// The symbol is asked for in device pixels and then tagged with the ratio, so it keeps its size in
// points: at a ratio of 1.5 it is requested at 18 pixels and shown as 12 points.
QIcon symbolIcon(const QMenu& menu, const std::string& name) {
    const double ratio = menu.devicePixelRatioF();
    QImage img = SymbolCatalog::image(name, static_cast<int>(iconSize * ratio), menu.palette().color(QPalette::Text));
    if (img.isNull()) return {};
    img.setDevicePixelRatio(ratio);
    return QIcon(QPixmap::fromImage(img));
}

// SourceIn keeps the shape's alpha and replaces its colour, so only a template's coverage counts.
// Painting detaches `out` from `shape`, which leaves the caller's image untouched for the next
// tint.
QPixmap tinted(const QImage& shape, const QColor& color) {
    QImage out = shape;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    return QPixmap::fromImage(out);
}

QIcon customIcon(const QMenu& menu, const PillMenuImage& image) {
    // The loop below indexes by width and height, so the pixel count must match them exactly; the
    // casts keep the product from overflowing int. A mismatch or an empty size gives a null icon.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return {};
    QImage img(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    // Pixels run row by row: in an image 4 wide, x = 1 and y = 2 read element 9. The values are
    // stored as they are, so they must already be premultiplied, as pillMenuImage() delivers them.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            img.setPixel(x, y, image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                            static_cast<size_t>(x)]);
    if (!image.isTemplate) return QIcon(QPixmap::fromImage(img));
    // The style draws a highlighted item's icon in the active mode.
    const QPalette& palette = menu.palette();
    QIcon icon;
    icon.addPixmap(tinted(img, palette.color(QPalette::Active, QPalette::Text)), QIcon::Normal);
    icon.addPixmap(tinted(img, palette.color(QPalette::Active, QPalette::HighlightedText)), QIcon::Active);
    // Without a pixmap of its own for this mode, Qt would derive a greyed one from the others
    // instead of using the palette's disabled text colour.
    icon.addPixmap(tinted(img, palette.color(QPalette::Disabled, QPalette::Text)), QIcon::Disabled);
    return icon;
}

// Menus read "&" as the mark of a mnemonic; a title shows every character as written.
QString menuText(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

PillMenuImage pillMenuImage(const QImage& image, bool isTemplate) {
    // The cast below relies on one 32-bit word per pixel, which this format guarantees. Copying
    // line by line leaves out any padding at the end of a row. A null image gives zero sizes and
    // no pixels, which customIcon() rejects.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PillMenuImage out{pixels.width(), pixels.height(), {}, isTemplate};
    out.pixels.reserve(size_t(pixels.width()) * size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(pixels.constScanLine(y));
        out.pixels.insert(out.pixels.end(), line, line + pixels.width());
    }
    return out;
}

void PillMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    // The base class fills the option, palette included, so the red has to come after it. An
    // action without the property yields an invalid variant, which reads as false.
    QMenu::initStyleOption(option, action);
    if (!action || !action->property("destructive").toBool()) return;
    const QColor red = toQColor(StandardColors::red);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(role, red);
}

// Appends to what the menu already holds and never clears it.
void populateMenu(QMenu& menu, const std::vector<PillMenuItem>& items) {
    // A menu takes the menus' palette, the theme's, when polished: template images are tinted from it.
    menu.ensurePolished();
    for (const PillMenuItem& item : items) {
        if (const auto* a = std::get_if<PillMenuItem::Action>(&item.value)) {
            QAction* action = menu.addAction(menuText(a->title));
            // The description is the item's tooltip: beside the title it would sit in the
            // shortcut column and widen the whole menu.
            if (a->subtitle && !a->subtitle->empty()) {
                action->setToolTip(QString::fromStdString(*a->subtitle));
                // QMenu does not show its actions' tooltips by default, so one described item
                // switches them on for the whole menu.
                menu.setToolTipsVisible(true);
            }
            // Only a checked item becomes checkable; an unchecked one carries no check state at
            // all.
            action->setCheckable(a->checked);
            action->setChecked(a->checked);
            action->setEnabled(a->enabled);
            if (a->destructive) action->setProperty("destructive", true);
            if (a->customImage)
                action->setIcon(customIcon(menu, *a->customImage));
            else if (a->icon)
                action->setIcon(symbolIcon(menu, *a->icon));
            // The handler is copied into the connection, because the items may be gone by the time
            // the user picks the action.
            QObject::connect(action, &QAction::triggered, [handler = a->handler] {
                if (handler) handler();
            });
        } else if (const auto* h = std::get_if<PillMenuItem::Header>(&item.value)) {
            menu.addAction(menuText(h->title))->setEnabled(false);
        } else if (const auto* s = std::get_if<PillMenuItem::Submenu>(&item.value)) {
            // addMenu() does not take ownership, so the parent given here is what deletes the
            // submenu. It has to be a PillMenu for destructive items inside it to turn red.
            auto* sub = new PillMenu(menuText(s->title), &menu);
            menu.addMenu(sub);
            if (s->icon) sub->setIcon(symbolIcon(menu, *s->icon));
            populateMenu(*sub, s->items);
        } else {
            menu.addSeparator();
        }
    }
}

} // namespace tavrix
