#pragma once
// What the permission page's two output cards share: a rounded card tinted with an accent, a
// 30-point icon tile at its leading edge holding a symbol, and a bold title beside the tile. Each
// card lays out the rest itself, its text starting at `textInset`. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <string>

class QLabel;
class QPainter;

namespace tavrix {

class EQStore;

class PermissionCard : public QWidget {
public:
    QLabel* title() const { return title_; }
    /// The symbol in the icon tile.
    const std::string& iconSymbol() const { return icon_; }

protected:
    static constexpr int tileInset = 11;
    static constexpr int tileSize = 30;
    static constexpr int tileGap = 10;
    static constexpr int textInset = tileInset + tileSize + tileGap;

    PermissionCard(EQStore& store, QWidget* parent);
    /// The card over the whole widget and the tile with the symbol, both in `tint`; the card's fill
    /// is the tint at `fillOpacity`.
    void paintTintedCard(QPainter& painter, const PaletteColor& tint, double fillOpacity, double tileTop) const;

    EQStore& store_;
    ThemePalette palette_;
    std::string icon_;
    QLabel* title_;
};

} // namespace tavrix
