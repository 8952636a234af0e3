#pragma once
// The header's compare group: undo and redo, the A and B slots with the copy button, and the
// hold-to-compare button, on the toolbar group's surface. Each control sends through the store;
// the hold button releases its momentary bypass however its press ends. Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Editor/Model/CompareActions.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavrix {

class EQStore;
class EQStoreBridge;
class HapticPlayer;

class HoldToCompareButton final : public QAbstractButton {
    Q_OBJECT

public:
    HoldToCompareButton(HapticPlayer& haptics, QWidget* parent = nullptr);
    ~HoldToCompareButton() override;

    HoldToCompareState& holdState() { return hold_; }
    void setLook(const ThemePalette& palette, bool isEnabled, bool isActive, const QString& label,
                 const QString& activeLabel);
    bool showingActive() const;
    /// The application lost focus (tests call it for the platform's notice).
    void applicationDeactivated() { hold_.release(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    HoldToCompareState hold_;
    ThemePalette palette_;
    bool enabled_ = true;
    bool active_ = false;
    QString label_;
    QString activeLabel_;
    QMetaObject::Connection appState_;
};

class CompareGroup final : public QWidget {
    Q_OBJECT

public:
    CompareGroup(EQStore& store, HapticPlayer& haptics, QWidget* parent = nullptr);
    ~CompareGroup() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    QAbstractButton* undoButton() const { return undo_; }
    QAbstractButton* slotButton(ABSlot slot) const { return slot == ABSlot::a ? slotA_ : slotB_; }
    QAbstractButton* copyButton() const { return copy_; }
    HoldToCompareButton* holdButton() const { return hold_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CompareInputs {
        bool canUndo, canRedo;
        ABSlot slot;
        bool holdEnabled, momentary;
        AppThemeMode themeMode;
        AppLanguage lang;
        ColorScheme scheme;
        bool reduceTransparency;
        bool operator==(const CompareInputs&) const = default;
    };

    void refresh();
    void place();
    ThemePalette palette() const;

    EQStore& store_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    DrawnButton* undo_;
    DrawnButton* redo_;
    DrawnButton* slotA_;
    DrawnButton* slotB_;
    DrawnButton* copy_;
    HoldToCompareButton* hold_;
    std::optional<CompareInputs> shownInputs_;
};

} // namespace tavrix
