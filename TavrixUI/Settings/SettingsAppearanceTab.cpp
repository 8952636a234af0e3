/*
 * Builds the appearance page from three cards: the theme tiles, the state of the transparent
 * surfaces and the live meters switch. Clicks write to the store or open an address from the
 * environment, and they don't restyle the control themselves. The callbacks registered with
 * onRefresh read the store and the palette back and bring the tiles and the status line up to
 * date. Those callbacks hold references to the context, its palette, store and environment, so
 * these must outlive the page.
 */
#include "TavrixUI/Settings/SettingsPage.hpp"

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

// The switch has no default, so a compiler that checks enum switches can report a mode without a
// symbol. The return after it serves only a value outside the listed modes.
const char* themeSymbol(AppThemeMode mode) {
    switch (mode) {
    case AppThemeMode::system: return "circle.lefthalf.filled";
    case AppThemeMode::light: return "sun.max.fill";
    case AppThemeMode::dark: return "moon.fill";
    case AppThemeMode::graphite: return "circle.fill";
    }
    return "circle.fill";
}

/// One theme tile: the mode's symbol over its title, the whole rounded rectangle clickable.
void setThemeTileLook(DrawnButton& tile, const ThemePalette& look, AppThemeMode mode, const QString& title,
                      bool selected) {
    // The palette is captured by reference, so a later run of the maker picks up new theme
    // colours. The title and the selected flag are captured by value, so a change in either needs
    // another call of setThemeTileLook.
    tile.setLookMaker([&look, mode, title, selected] {
        ButtonLook l = ButtonLook::labelled(themeSymbol(mode), 18, title,
                                            uiFont(11, selected ? QFont::Bold : QFont::Medium))
                           .padded(4, 12, 10);
        l.stacked = true;
        l.spacing = 6;
        l.minimumScale = 0.82;
        l.width = 100;
        // Padding, symbol, spacing, text and padding again: with a text height of 14 this gives 12
        // + 18 + 6 + 14 + 12 = 62. The bold font is measured even for an unselected tile, so tiles
        // keep the same height when the selection moves.
        l.height = int(12 + 18 + 6 + QFontMetricsF(uiFont(11, QFont::Bold)).height() + 12);
        l.symbolInk = selected ? look.accentBlue() : look.labelInk();
        l.ink = selected ? look.headingInk() : look.mutedInk();
        l.fill = selected ? look.accentBlue().opacity(0.16) : look.controlFill();
        l.stroke = selected ? look.accentBlue().opacity(0.55) : look.panelStroke();
        l.strokeWidth = selected ? 1.2 : 0.8;
        l.tracedOutline = true;
        l.hit = ButtonHit::frame;
        return l.steady();
    });
}

} // namespace

SettingsPage* makeAppearanceTab(const SettingsContext& c) {
    EQStore& store = c.store;
    auto* page = new SettingsPage;

    auto* theme = new SectionCard(c.look, "circle.lefthalf.filled", c.text(L10nKey::themeMenuTitle), std::nullopt);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // A mode added to the enum gets its tile here without further change, but it shows the plain
    // circle until themeSymbol knows it.
    for (AppThemeMode mode : json::allCases<AppThemeMode>()) {
        auto* tile = new DrawnButton(theme);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setFocusPolicy(kSettingsFocusPolicy);
        const std::string_view raw = json::toRaw(mode);
        // The name uses the raw value, not the title, so it stays the same when the language
        // changes. The view's size is passed because a string_view need not end in a null
        // character.
        tile->setObjectName(QString::fromLatin1("themeTile:") + QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        // The click only tells the store. The tile looks selected once the refresh callback below
        // finds its mode in the store.
        QObject::connect(tile, &QAbstractButton::clicked, [&store, mode] { store.setThemeMode(mode); });
        // Title and selection are worked out again on each refresh, so a language change and a
        // theme change both reach the tile.
        page->onRefresh([&store, &look = c.look, tile, mode] {
            setThemeTileLook(*tile, look, mode,
                             QString::fromStdString(localizedTitle(mode, store.language())),
                             store.themeMode() == mode);
        });
        tiles->addWidget(tile, 1);
    }
    theme->addRow(tiles);
    page->addCard(theme);

    auto* glass = new SectionCard(c.look, "sparkles", c.text(L10nKey::settingsLiquidGlassTitle), std::nullopt);
    auto* symbol = new SymbolView(c.look, "drop.halffull", 14, nullptr, glass);
    auto* status = new SettingsText(c.look, {}, 11, QFont::DemiBold,
                                    [&look = c.look](const ThemePalette&) { return look.headingInk(); }, true, glass);
    status->setObjectName("glassStatusText");
    auto* open = settingsButton(c.look,
                                SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "",
                                                       c.text(L10nKey::settingsOpenDisplayAccessibilityButton), 10.5,
                                                       QFont::Medium),
                                glass);
    open->setObjectName("displayAccessibilityButton");
    SettingsEnvironment& env = c.env;
    // Without an address for the desktop's settings the button stays visible but does nothing.
    open->setEnabled(env.displayAccessibilitySettingsURL.has_value());
    QObject::connect(open, &QAbstractButton::clicked, [&env] {
        // The environment is held by reference and its address is optional, so it is tested again
        // at the click before it is dereferenced.
        if (env.displayAccessibilitySettingsURL) openExternalURL(*env.displayAccessibilitySettingsURL);
    });
    auto* row = settingsRow({symbol}, false, 10);
    row->addWidget(status, 1);
    row->addWidget(open);
    glass->addRow(row);
    auto* noPane = caption(c, L10nKey::settingsDisplayNoSettingsPane);
    noPane->setObjectName("displaySettingsNoSettingsPane");
    // Follows the button's state: the explanation shows exactly when the button was left disabled
    // for want of an address.
    noPane->setVisible(!open->isEnabled());
    glass->addRow(noPane);
    // This desktop has no transparency setting: surfaces are opaque only where no compositor runs.
    page->onRefresh([&look = c.look, &c = c, symbol, status] {
        // One flag drives the symbol, its colour and the text, so they can't disagree: reduced
        // gives an orange square with the opaque status, otherwise a blue drop with the active
        // status.
        const bool reduced = look.reduceTransparency;
        symbol->setSymbol(reduced ? "square.fill" : "drop.halffull");
        symbol->setRole(reduced ? PaletteRole([](const ThemePalette& p) { return p.accentOrange(); })
                                : PaletteRole([](const ThemePalette& p) { return p.accentBlue(); }));
        status->setText(
            c.text(reduced ? L10nKey::settingsNoCompositorOpaqueStatus : L10nKey::settingsGlassActiveStatus));
    });
    page->addCard(glass);

    auto* meters = new SectionCard(c.look, "chart.bar.fill", c.text(L10nKey::liveAllAppMetersItem), std::nullopt);
    // This setting is bound through the store's getter and setter, unlike the switches on the
    // other tabs that go through a SettingsSwitch value. The page is passed along with them.
    auto* toggle = fieldToggle(c, *page, L10nKey::liveAllAppMetersItem, &EQStore::liveAllAppMeters,
                               &EQStore::setLiveAllAppMeters, SettingsToggle::Style::switchStyle, 11.5, QFont::Medium);
    meters->addRow(settingsRow({toggle}, true));
    meters->addRow(caption(c, L10nKey::settingsLiveMetersNote));
    page->addCard(meters);
    return page;
}

} // namespace tavrix
