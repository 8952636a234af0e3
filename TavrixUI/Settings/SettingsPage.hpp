#pragma once
// One tab's content in the settings scroll view: a leading-aligned column of cards, 12 points
// apart inside 16 points of padding, and the refreshers that bring its controls into line with
// the store. The builders of the tabs share the context below. Main thread only.

#include "TavrixShared/Services/L10nKey.hpp"
#include "TavrixUI/Settings/Model/SettingsBindings.hpp"
#include "TavrixUI/Settings/SettingsKit.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tavrix {

class EQStore;
class SettingsViewModel;
class HotKeysViewModel;
struct SettingsEnvironment;

struct SettingsContext {
    EQStore& store;
    SettingsViewModel& vm;
    SettingsEnvironment& env;
    const SettingsLook& look;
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
/// The 10-point muted caption that wraps onto as many lines as it needs.
SettingsText* caption(const SettingsContext& c, L10nKey key, double size = 10);
SettingsDivider* separator(const SettingsContext& c);
PaletteRole primaryInk();
PaletteRole mutedInk();

SettingsPage* makeGeneralTab(const SettingsContext& c);
SettingsPage* makeAudioTab(const SettingsContext& c);

} // namespace tavrix
