#pragma once
// The legal texts: a header with a close symbol, the credits and trademarks cards in a scrolling
// area at most 280 high, links to the privacy and terms pages, the legal notice and Done. It owns
// no state: both the close symbol and Done call the presenter's `onDismiss`, and opening a link
// leaves it open. 492 wide. Presented as a window-modal dialog over its window. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class DrawnButton;

class LegalAcknowledgmentsSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 492;
    static constexpr int textAreaMaxHeight = 280;

    LegalAcknowledgmentsSheet(EQStore& store, std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~LegalAcknowledgmentsSheet() override;

    /// The window's scheme and whether its theme reduces transparency (by the user's setting or
    /// for want of a compositor): the cards then draw their opaque forms.
    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    /// A new scheme; reduced transparency stays as last given.
    void setColorScheme(ColorScheme scheme) { setColorScheme(scheme, reduceTransparency_); }
    ThemePalette themePalette() const;

    DrawnButton* closeButton() const { return close_; }
    QPushButton* doneButton() const { return done_; }
    DrawnButton* privacyLink() const { return privacy_; }
    DrawnButton* termsLink() const { return terms_; }
    QScrollArea* textArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Escape dismisses through the same closure.
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    /// The text area takes the cards' height, up to its maximum; beyond it they scroll.
    void fitTextArea();

    EQStore& store_;
    std::function<void()> onDismiss_;
    std::unique_ptr<EQStoreBridge> bridge_;
    ColorScheme scheme_ = ColorScheme::light;
    bool reduceTransparency_ = false;
    QLabel* title_;
    DrawnButton* close_;
    QScrollArea* scroll_;
    QWidget* texts_;
    QWidget* cards_[2];
    QLabel* headings_[2];
    QLabel* bodies_[2];
    DrawnButton* privacy_;
    DrawnButton* terms_;
    QLabel* notice_;
    QPushButton* done_;
};

} // namespace tavrix
