#pragma once
// One tab's content in the settings scroll view: a leading-aligned column of cards, 12 points
// apart inside 16 points of padding, and the refreshers that bring its controls into line with
// the store. The builders of the tabs share the context below. Main thread only.

#include "TavrixShared/Localization/L10nKey.hpp"
#include "TavrixUI/Settings/Model/SettingsBindings.hpp"
#include "TavrixUI/Settings/SettingsKit.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tavrix {

class SettingsViewModel;
class HotKeysViewModel;
struct SettingsEnvironment;

/// Kept by the settings view for its lifetime, so closures may hold it.
struct SettingsContext {
    EQStore& store;
    SettingsViewModel& vm;
    SettingsEnvironment& env;
    const ThemePalette& look;
    /// The settings window's root view (the parent of panels and alerts).
    QWidget* root;

    QString text(L10nKey key) const;
};

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget* parent = nullptr);

    void addCard(QWidget* card);
    /// Cards of a tab that holds one view: without the extra padding.
    void setPadded(bool padded);
    void setSpacing(int spacing);
    void onRefresh(std::function<void()> refresher) { refreshers_.push_back(std::move(refresher)); }
    void refresh();
    /// The page is on screen (true) or was left (false).
    std::function<void(bool shown)> onShown;

private:
    QVBoxLayout* column_;
    std::vector<std::function<void()>> refreshers_;
};

/// A switch or checkbox bound to one setting, refreshed with the page.
SettingsToggle* boundToggle(const SettingsContext& c, SettingsPage& page, SettingsSwitch which, QFont::Weight weight,
                            SettingsToggle::Style style = SettingsToggle::Style::switchStyle, double labelSize = 11.5);
/// A switch or checkbox named after its label key.
inline SettingsToggle* labelledToggle(const SettingsContext& c, L10nKey label, SettingsToggle::Style style,
                                      double labelSize, QFont::Weight weight) {
    auto* toggle = new SettingsToggle(c.look, style, c.text(label), labelSize, weight);
    const std::string_view name = toRaw(label);
    toggle->setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    return toggle;
}

/// A switch or checkbox that shows a field only the store changes and hands the user's choice
/// to the store's operation for it, refreshed with the page.
inline SettingsToggle* fieldToggle(const SettingsContext& c, SettingsPage& page, L10nKey label,
                                   EQStore::Field<bool> EQStore::*field, void (EQStore::*choose)(bool),
                                   SettingsToggle::Style style = SettingsToggle::Style::switchStyle,
                                   double labelSize = 11.5, QFont::Weight weight = QFont::DemiBold) {
    auto* toggle = labelledToggle(c, label, style, labelSize, weight);
    EQStore& store = c.store;
    QObject::connect(toggle, &SettingsToggle::toggledByUser, [&store, choose](bool on) { (store.*choose)(on); });
    page.onRefresh([&store, field, toggle] { toggle->setValue((store.*field)()); });
    return toggle;
}

/// The 10-point muted caption that wraps onto as many lines as it needs.
SettingsText* caption(const SettingsContext& c, L10nKey key, double size = 10);
SettingsDivider* separator(const SettingsContext& c);
PaletteRole primaryInk();
PaletteRole mutedInk();

SettingsPage* makeGeneralTab(const SettingsContext& c);
SettingsPage* makeAudioTab(const SettingsContext& c);
SettingsPage* makeAppearanceTab(const SettingsContext& c);
SettingsPage* makeUpdatesTab(const SettingsContext& c);

} // namespace tavrix
