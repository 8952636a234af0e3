#pragma once
// Vura Variz in the processing card: the chip that shows whether it is active and its amount,
// and the popover it opens with the on/off button, help and the amount and cutoff tracks. The
// popover's presentation is the editor window's `showBassMagicPopover`. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Editor/Model/BassMagicControl.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QAbstractButton>
#include <QFrame>

#include <memory>

namespace tavrix {

class EQEditorLocalState;
class EQStore;
class EQStoreBridge;
class FeatureHelpPopoverButton;
class HapticPlayer;
class StudioPrecisionTrack;

class BassMagicPopover final : public QFrame {
    Q_OBJECT

public:
    BassMagicPopover(EQStore& store, HapticPlayer& haptics, QWidget* parent = nullptr);
    void setContent(const BassMagicValues& values, const ThemePalette& palette);
    QAbstractButton* powerButton() const { return power_; }
    /// The header's "sparkles" before the title.
    QWidget* headerSymbol() const { return symbol_; }
    QWidget* title() const { return title_; }
    StudioPrecisionTrack* cutoffTrack() const { return cutoff_; }
    QString amountText() const;
    std::function<void()> onClosed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    EQStore& store_;
    BassMagicValues values_;
    ThemePalette palette_;
    QAbstractButton* power_;
    FeatureHelpPopoverButton* help_;
    QWidget* symbol_;
    QWidget* title_;
    QWidget* amountCaption_;
    QWidget* cutoffCaption_;
    StudioPrecisionTrack* amount_;
    StudioPrecisionTrack* cutoff_;
};

class BassMagicChip final : public QAbstractButton {
    Q_OBJECT

public:
    BassMagicChip(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics, QWidget* parent = nullptr);
    ~BassMagicChip() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    /// The popover while it is shown.
    BassMagicPopover* popover() const;
    QString chipText() const;
    bool isActive() const { return values_.active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    EQStore& store_;
    EQEditorLocalState& local_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::unique_ptr<EQStoreBridge> localBridge_;
    BassMagicValues values_;
    ThemePalette palette_;
    AppLanguage shownLanguage_ = AppLanguage::system;
    std::unique_ptr<BassMagicPopover> popover_;
};

} // namespace tavrix
