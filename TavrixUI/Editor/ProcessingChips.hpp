/*
 * Declares three widgets that keep a reference to the store, which must outlive them, and hold
 * their child widgets as plain pointers that Qt's parent ownership deletes. Each remembers or
 * compares what it last showed, so that repeated refreshes stay cheap.
 */
#pragma once
// The processing row's crossfeed pill, loudness chip with its help button and limiter chip.
// Each follows the store through `refresh`, called by the card on store notices. Main thread.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Editor/Model/ProcessingChips.hpp"

#include <optional>

namespace tavrix {

class EQStore;
class FeatureHelpPopoverButton;
class GlassMenuPill;

class CrossfeedPill final : public QWidget {
    Q_OBJECT

public:
    explicit CrossfeedPill(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);
    GlassMenuPill* pill() const { return pill_; }
    // The state as of the last `refresh`, which may lag behind the store until the next one.
    const CrossfeedPillState& state() const { return state_; }
    QString text() const;
    QSize sizeHint() const override;

private:
    EQStore& store_;
    // Must stay declared before `label_`: members are initialized in this order, and the label is
    // created as a child of the pill.
    GlassMenuPill* pill_;
    QWidget* label_;
    CrossfeedPillState state_;
    struct Shown {
        AppLanguage lang;
        AppThemeMode themeMode;
        ColorScheme scheme;
        bool reduceTransparency;
    };
    // What the pill was last painted for, together with `state_`; empty until the first refresh.
    std::optional<Shown> shown_;
};

class LoudnessControl final : public QWidget {
    Q_OBJECT

public:
    explicit LoudnessControl(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);
    DrawnButton* chip() const { return chip_; }
    QSize sizeHint() const override;

private:
    EQStore& store_;
    DrawnButton* chip_;
    FeatureHelpPopoverButton* help_;
    // The language and theme the help was last set for.
    std::optional<AppLanguage> helpLanguage_;
    std::optional<AppThemeMode> helpTheme_;
};

class LimiterChip final : public QWidget {
    Q_OBJECT

public:
    explicit LimiterChip(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);
    DrawnButton* chip() const { return chip_; }
    QSize sizeHint() const override;

private:
    EQStore& store_;
    DrawnButton* chip_;
};

} // namespace tavrix
