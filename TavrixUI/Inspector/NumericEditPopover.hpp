#pragma once
// The typed-value popover and the one presenter that shows it. The store holds which band and
// field are being typed (`activeNumericEdit`) and the text; the presenter shows the popover under
// the value text of the host whose target that is, and hides it when the target goes. Return or
// OK commits; Escape or a click outside closes it without a commit. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"
#include "TavrixShared/Model/EQBand.hpp"

#include <QFrame>
#include <QObject>
#include <QPalette>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrix {

class EQEditorLocalState;
class EQStore;
class EQStoreBridge;
class NumericEntryPresenter;

/// A value text that can be typed into.
class NumericEntryHost {
public:
    virtual ~NumericEntryHost() = default;
    /// The entry this host opens, if it can open one now.
    virtual std::optional<BandEditTarget> numericTarget() const = 0;
    /// The value text's rectangle on the screen.
    virtual QRect numericAnchor() const = 0;
    /// Shown now, so a popover can hang on it (the card and the rows share targets).
    virtual bool isShownForEntry() const { return true; }
    /// The palette of the window the value sits in: the theme's, which the entry's controls wear.
    virtual QPalette windowPalette() const = 0;
};

/// A widget whose value text opens the entry on a double click, while it has a target.
class NumericReadout : public QWidget, public NumericEntryHost {
    Q_OBJECT

public:
    NumericReadout(EQStore& store, NumericEntryPresenter& presenter, QWidget* parent);
    ~NumericReadout() override;
    QRect numericAnchor() const override;
    bool isShownForEntry() const override { return isVisible(); }
    QPalette windowPalette() const override { return window()->palette(); }
    /// The value text's rectangle, in the widget's coordinates.
    virtual QRectF valueRect() const = 0;

protected:
    /// The band as the readout last drew it; the entry opens with its value.
    virtual const EQBand& drawnBand() const = 0;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    EQStore& store_;
    NumericEntryPresenter& presenter_;
};

class NumericEditPopover final : public QFrame {
    Q_OBJECT

public:
    explicit NumericEditPopover(QWidget* parent = nullptr);

    /// `controls` is the palette of the window it opens over: the popover keeps a palette of its
    /// own, which the style leaves alone, so its field and button take their colours from there.
    void setTexts(const QString& title, const QString& hint, const QString& okTitle,
                  const ThemePalette& palette, const QPalette& controls);
    void setText(const QString& text);
    QLineEdit* field() const { return field_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* titleLabel() const { return title_; }

    std::function<void()> onCommit;
    std::function<void(const QString&)> onTextEdited;
    /// Closed without a commit: Escape or a click outside.
    std::function<void()> onDismiss;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* title_;
    QLineEdit* field_;
    QPushButton* ok_;
    bool closingByStore_ = false;

    friend class NumericEntryPresenter;
};

class NumericEntryPresenter final : public QObject {
    Q_OBJECT

public:
    NumericEntryPresenter(EQStore& store, EQEditorLocalState& local, QObject* parent = nullptr);
    ~NumericEntryPresenter() override;

    void addHost(NumericEntryHost& host);
    void removeHost(const NumericEntryHost& host);
    void setPalette(const ThemePalette& palette) { palette_ = palette; }
    /// The popover while it is shown.
    NumericEditPopover* popover() const;
    /// Looks at the store again; hosts call it after they moved or changed.
    void refresh();
    /// Opens the entry for the band's field with its text.
    void begin(const EQBand& band, NumericFieldKind field);

private:
    void show(const BandEditTarget& target, const NumericEntryHost& host);
    void hide();

    EQStore& store_;
    EQEditorLocalState& local_;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::unique_ptr<EQStoreBridge> localBridge_;
    std::vector<NumericEntryHost*> hosts_;
    std::unique_ptr<NumericEditPopover> popover_;
    std::optional<BandEditTarget> shown_;
    ThemePalette palette_;
};

} // namespace tavrix
