#include "TavrixUI/Common/PopulateMenu.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QStyleOptionMenuItem>

namespace tavrix {

namespace {

constexpr int iconSize = 12;

QIcon symbolIcon(const QMenu& menu, const std::string& name) {
    const double ratio = menu.devicePixelRatioF();
    QImage img = SymbolCatalog::image(name, static_cast<int>(iconSize * ratio), menu.palette().color(QPalette::Text));
    if (img.isNull()) return {};
    img.setDevicePixelRatio(ratio);
    return QIcon(QPixmap::fromImage(img));
}

QIcon customIcon(const PillMenuImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return {};
    QImage img(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            img.setPixel(x, y, image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                            static_cast<size_t>(x)]);
    return QIcon(QPixmap::fromImage(img));
}

// The platform's system red.

// Menus read "&" as the mark of a mnemonic; a title shows every character as written.
QString menuText(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

void PillMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (!action || !action->property("destructive").toBool()) return;
    const QColor red = toQColor(StandardColors::red);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(role, red);
}

void populateMenu(QMenu& menu, const std::vector<PillMenuItem>& items) {
    for (const PillMenuItem& item : items) {
        if (const auto* a = std::get_if<PillMenuItem::Action>(&item.value)) {
            QAction* action = menu.addAction(menuText(a->title));
            // The description is the item's tooltip: beside the title it would sit in the
            // shortcut column and widen the whole menu.
            if (a->subtitle && !a->subtitle->empty()) {
                action->setToolTip(QString::fromStdString(*a->subtitle));
                menu.setToolTipsVisible(true);
            }
            action->setCheckable(a->checked);
            action->setChecked(a->checked);
            action->setEnabled(a->enabled);
            if (a->destructive) action->setProperty("destructive", true);
            if (a->customImage)
                action->setIcon(customIcon(*a->customImage));
            else if (a->icon)
                action->setIcon(symbolIcon(menu, *a->icon));
            QObject::connect(action, &QAction::triggered, [handler = a->handler] {
                if (handler) handler();
            });
        } else if (const auto* h = std::get_if<PillMenuItem::Header>(&item.value)) {
            menu.addAction(menuText(h->title))->setEnabled(false);
        } else if (const auto* s = std::get_if<PillMenuItem::Submenu>(&item.value)) {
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
