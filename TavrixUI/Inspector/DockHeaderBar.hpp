#pragma once
// The dock's first line: the band selector chips in a sideways scrolling strip that fades out
// at its end with five bands or more, and the fixed cluster of add, flat and the view-mode
// picker. Selecting a chip only sets the store's selection; add and flat go to the core and
// take effect with its next snapshot. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace tavrix {

class EQStore;
class StripFadeEffect;

class BandChip final : public QAbstractButton {
    Q_OBJECT

public:
    explicit BandChip(QWidget* parent = nullptr);
    void setContent(const BandChipValues& values, const EQBand& band, const ThemePalette& palette, AppLanguage lang);
    const BandChipValues& values() const { return values_; }
    const UUID& bandID() const { return bandID_; }
    QSize sizeHint() const override;
    /// The dot's centre, in the chip's coordinates.
    QPointF dotCentre() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BandChipValues values_;
    UUID bandID_;
    ThemePalette palette_;
};

/// The chips' strip: no scroll bars, the vertical wheel scrolls it sideways.
class BandSelectorStrip final : public QScrollArea {
    Q_OBJECT

public:
    explicit BandSelectorStrip(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);
    const std::vector<BandChip*>& chips() const { return chips_; }
    bool fades() const { return fades_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyFade();

    /// What a chip was last given: while all of it stays, the chip shows the same.
    struct ChipInputs {
        EQBand band;
        size_t index = 0;
        std::optional<UUID> selectedBandID, soloBandID;
        ThemePalette palette;
        AppLanguage lang{};
        bool same(const ChipInputs& other) const;
    };

    EQStore& store_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    std::vector<BandChip*> chips_;
    /// By position, beside `chips_`; none before a chip's first content.
    std::vector<std::optional<ChipInputs>> chipInputs_;
    std::optional<UUID> shownSelection_;
    bool fades_ = false;
    StripFadeEffect* fade_ = nullptr;
};

/// A capsule text button of the cluster (add, flat) or a segment of the view-mode picker.
class DockCapsuleButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { add, flat, segment };
    DockCapsuleButton(Style style, std::string symbol, QWidget* parent = nullptr);
    void setLook(const ThemePalette& palette, const QString& text, bool selected);
    QSize sizeHint() const override;
    /// The colour of the text, as drawn.
    PaletteColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Return presses it as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont textFont() const;

    Style style_;
    std::string symbol_;
    ThemePalette palette_;
    QString text_;
    bool selected_ = false;
};

class DockHeaderBar final : public QWidget {
    Q_OBJECT

public:
    /// `setViewMode` sets the editor's view mode (animated by the dock).
    DockHeaderBar(EQStore& store, std::function<void(EQBandViewMode)> setViewMode, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette, EQBandViewMode mode);

    BandSelectorStrip* selector() const { return strip_; }
    DockCapsuleButton* addButton() const { return add_; }
    DockCapsuleButton* flatButton() const { return flat_; }

private:
    EQStore& store_;
    BandSelectorStrip* strip_;
    DockCapsuleButton* add_;
    DockCapsuleButton* flat_;
    QWidget* picker_;
    std::optional<ThemePalette> pickerPalette_;
    DockCapsuleButton* inspector_;
    DockCapsuleButton* list_;
};

} // namespace tavrix
