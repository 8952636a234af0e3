#include "TavrixUI/Settings/SettingsPage.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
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
class ThemeTile final : public QAbstractButton {
public:
    ThemeTile(const ThemePalette& look, AppThemeMode mode, QWidget* parent = nullptr)
        : QAbstractButton(parent), look_(look), mode_(mode) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(kSettingsFocusPolicy);
    }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    QSize sizeHint() const override { return {100, int(12 + 18 + 6 + QFontMetricsF(uiFont(11, QFont::Bold)).height() + 12)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemePalette& pal = look_;
        const double line = selected_ ? 1.2 : 0.8;
        paintRoundedCard(p, QRectF(rect()), 10, toQColor(selected_ ? pal.accentBlue().opacity(0.16) : pal.controlFill()),
                         toQColor(selected_ ? pal.accentBlue().opacity(0.55) : pal.panelStroke()), line);
        SymbolCatalog::paint(p, QRectF((width() - 18) / 2.0, 12, 18, 18), themeSymbol(mode_),
                             toQColor(selected_ ? pal.accentBlue() : pal.labelInk()));
        QFont f = uiFont(11, selected_ ? QFont::Bold : QFont::Medium);
        const double room = width() - 8;
        const double natural = QFontMetricsF(f).horizontalAdvance(text());
        if (natural > room) f.setPointSizeF(f.pointSizeF() * std::max(0.82, room / natural));
        p.setFont(f);
        p.setPen(toQColor(selected_ ? look_.headingInk() : pal.mutedInk()));
        p.drawText(QRectF(4, 36, room, height() - 48), Qt::AlignCenter,
                   QFontMetricsF(f).elidedText(text(), Qt::ElideRight, room));
    }

private:
    const ThemePalette& look_;
    AppThemeMode mode_;
    bool selected_ = false;
};

} // namespace

SettingsPage* makeAppearanceTab(const SettingsContext& c) {
    EQStore& store = c.store;
    auto* page = new SettingsPage;

    auto* theme = new SectionCard(c.look, "circle.lefthalf.filled", c.text(L10nKey::themeMenuTitle), std::nullopt);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    for (AppThemeMode mode : json::allCases<AppThemeMode>()) {
        auto* tile = new ThemeTile(c.look, mode, theme);
        const std::string_view raw = json::toRaw(mode);
        tile->setObjectName(QString::fromLatin1("themeTile:") + QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        QObject::connect(tile, &QAbstractButton::clicked, [&store, mode] { store.setThemeMode(mode); });
        page->onRefresh([&store, &c = c, tile, mode] {
            tile->setText(QString::fromStdString(localizedTitle(mode, store.language())));
            tile->setSelected(store.themeMode() == mode);
            (void)c;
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
        if (env.displayAccessibilitySettingsURL) openExternalURL(*env.displayAccessibilitySettingsURL);
    });
    auto* row = settingsRow({symbol}, false, 10);
    row->addWidget(status, 1);
    row->addWidget(open);
    glass->addRow(row);
    page->onRefresh([&look = c.look, &c = c, symbol, status] {
        const bool reduced = look.reduceTransparency;
        symbol->setSymbol(reduced ? "square.fill" : "drop.halffull");
        symbol->setRole(reduced ? PaletteRole([](const ThemePalette& p) { return p.accentOrange(); })
                                : PaletteRole([](const ThemePalette& p) { return p.accentBlue(); }));
        status->setText(c.text(reduced ? L10nKey::settingsReduceTransparencyActiveStatus : L10nKey::settingsGlassActiveStatus));
    });
    page->addCard(glass);

    auto* meters = new SectionCard(c.look, "chart.bar.fill", c.text(L10nKey::liveAllAppMetersItem), std::nullopt);
    auto* toggle = fieldToggle(c, *page, L10nKey::liveAllAppMetersItem, &EQStore::liveAllAppMeters,
                               &EQStore::setLiveAllAppMeters, SettingsToggle::Style::switchStyle, 11.5, QFont::Medium);
    meters->addRow(settingsRow({toggle}, true));
    meters->addRow(caption(c, L10nKey::settingsLiveMetersNote));
    page->addCard(meters);
    return page;
}

} // namespace tavrix
