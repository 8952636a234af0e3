#pragma once
// The band inspector at the foot of the editor: a header line, then either the card of the
// selected band or the rows of every band, as the editor's view mode says. The dock keeps no
// state: it redraws from the store at every notice and edits only through the store. Main
// thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class HapticPlayer;
class NumericEntryPresenter;
class BandRowView;
class DockHeaderBar;
class SelectedBandCard;

/// The prompt of the empty card: a tap symbol and the select text.
class BandSelectPrompt final : public QWidget {
    Q_OBJECT

public:
    BandSelectPrompt(EQStore& store, QWidget* parent = nullptr);
    void setPalette(const ThemePalette& palette);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text() const;

    EQStore& store_;
    ThemePalette palette_;
};

class BandInspectorDock final : public QWidget {
    Q_OBJECT

public:
    /// The swap between card and list; tests set it to 0.
    static inline double modeSwitchSeconds = 0.16;

    /// The view mode is the editor window's; store, local state and haptics outlive the dock.
    BandInspectorDock(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics, NumericEntryPresenter& presenter,
                      QWidget* parent = nullptr);
    ~BandInspectorDock() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    ThemePalette palette() const;

    /// The band the card shows: the selected one, else the first; none without bands.
    std::optional<size_t> selectedIndex() const;
    /// Sets the view mode, animating the swap between card and list.
    void setViewMode(EQBandViewMode mode);

    DockHeaderBar* headerBar() const { return header_; }
    SelectedBandCard* card() const { return card_; }
    QWidget* emptyCard() const { return empty_; }
    QScrollArea* listScroll() const { return list_; }
    /// The list mode's rows, in preset order (made while the list is shown).
    const std::vector<BandRowView*>& bandRows() const { return rowViews_; }

private:
    struct DockInputs {
        EQPreset preset;
        std::optional<UUID> selected;
        std::optional<UUID> solo;
        AppThemeMode themeMode;
        AppLanguage lang;
        EQBandViewMode mode;
        ColorScheme scheme;
        bool reduceTransparency;
        bool operator==(const DockInputs&) const = default;
    };

    void refresh();
    void syncRows(const ThemePalette& palette);

    EQStore& store_;
    EQEditorLocalState& local_;
    HapticPlayer& haptics_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::unique_ptr<EQStoreBridge> modeBridge_;
    DockHeaderBar* header_;
    SelectedBandCard* card_;
    QWidget* empty_;
    BandSelectPrompt* prompt_;
    QScrollArea* list_;
    QVBoxLayout* rows_;
    std::vector<BandRowView*> rowViews_;
    NumericEntryPresenter& presenter_;
    QWidget* shown_ = nullptr;
    std::optional<DockInputs> shownInputs_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QVariantAnimation* fadeAnimation_ = nullptr;
};

} // namespace tavrix
