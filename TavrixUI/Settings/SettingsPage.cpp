/*
 * Stacks settings cards in a column and ties their switches to the store. A user's toggle goes out
 * through changeSettingsSwitch; values come back when SettingsPage::refresh runs the registered
 * callbacks. Labels are translated once, when the control is built, so a refresh leaves their
 * language unchanged.
 */
#include "TavrixUI/Settings/SettingsPage.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QVBoxLayout>

namespace tavrix {

QString SettingsContext::text(L10nKey key) const { return QString::fromStdString(L10n::tr(key, store.language())); }

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setSpacing(12);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->addStretch(1);
}

void SettingsPage::setPadded(bool padded) {
    const int m = padded ? 16 : 0;
    column_->setContentsMargins(m, m, m, m);
}

void SettingsPage::setSpacing(int spacing) { column_->setSpacing(spacing); }

// The constructor's stretch stays last and holds the cards at the top: with two cards the count is
// 3, so the next goes in at index 2.
void SettingsPage::addCard(QWidget* card) { column_->insertWidget(column_->count() - 1, card); }

void SettingsPage::refresh() {
    for (auto& r : refreshers_) r();
}

PaletteRole primaryInk() {
    return [](const ThemePalette& p) { return p.primaryInk(); };
}
PaletteRole mutedInk() {
    return [](const ThemePalette& p) { return p.mutedInk(); };
}

SettingsToggle* boundToggle(const SettingsContext& c, SettingsPage& page, SettingsSwitch which, QFont::Weight weight,
                            SettingsToggle::Style style, double labelSize) {
    auto* toggle = new SettingsToggle(c.look, style, c.text(settingsSwitchLabel(which)), labelSize, weight);
    // Named by the raw key, so the name does not vary with the language.
    const std::string_view name = toRaw(settingsSwitchLabel(which));
    toggle->setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    EQStore& store = c.store;
    QObject::connect(toggle, &SettingsToggle::toggledByUser,
                     [&store, which](bool value) { changeSettingsSwitch(store, which, value); });
    // setValue reports nothing, so refreshing never writes back to the store. The bare pointer
    // requires the toggle to outlive the page's last refresh.
    page.onRefresh([toggle, &store, which] {
        toggle->setValue(settingsSwitchValue(store, which));
        toggle->setEnabled(isSettingsSwitchEnabled(store, which));
    });
    return toggle;
}

SettingsText* caption(const SettingsContext& c, L10nKey key, double size) {
    return new SettingsText(c.look, c.text(key), size, QFont::Normal, mutedInk(), true);
}

SettingsDivider* separator(const SettingsContext& c) { return new SettingsDivider(c.look, 0.18, 0.3); }

} // namespace tavrix
