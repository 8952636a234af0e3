/*
 * Draws the tinted card and its symbol tile for the classes built on it, and creates the title
 * label, which it leaves for them to fill and place.
 */
#include "TavrixUI/Onboarding/PermissionCard.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/ThemedText.hpp"

#include <QLabel>
#include <QPainter>

namespace tavrix {

PermissionCard::PermissionCard(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), title_(new QLabel(this)) {}

void PermissionCard::paintTintedCard(QPainter& p, const PaletteColor& tint, double fillOpacity, double tileTop) const {
    paintCard(p, QRectF(rect()), 10, tint.opacity(fillOpacity), tint.opacity(0.32), 0.85);
    const QRectF tile(tileInset, tileTop, tileSize, tileSize);
    paintCard(p, tile, 8, tint.opacity(0.16), PaletteColor::clear(), 0);
    // Eight off each side leaves a 14 by 14 symbol in the 30-wide tile.
    SymbolCatalog::paint(p, tile.adjusted(8, 8, -8, -8), icon_, toQColor(tint));
}

} // namespace tavrix
