#pragma once
// What the onboarding's pages share: the palette colour of a tone, the heading ink, a text by key
// in the store's language, and the page icon tile (a gradient tile with a large symbol) that
// opens the welcome and the permission page. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingLook.hpp"

#include <QString>
#include <QWidget>

#include <string>

class QLabel;

namespace tavrix {

class EQStore;

PaletteColor toneColor(OnboardingTone tone, const ThemePalette& palette);
PaletteColor headingInk(const ThemePalette& palette);
QString onboardingText(const EQStore& store, const std::string& key);

class PageIconTile final : public QWidget {
public:
    explicit PageIconTile(QWidget* parent = nullptr);
    void set(std::string symbol, const PaletteColor& tint);
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    PaletteColor tint_;
};

/// The head of a page: the icon tile beside a title over a wrapping subtitle.
class PageHeader final : public QWidget {
public:
    explicit PageHeader(QWidget* parent = nullptr);
    void set(const std::string& symbol, const PaletteColor& tint, const QString& title, double titleSize,
             const QString& subtitle, const ThemePalette& palette);
    PageIconTile* tile() const { return tile_; }

private:
    PageIconTile* tile_;
    QLabel* title_;
    QLabel* subtitle_;
};

} // namespace tavrix
