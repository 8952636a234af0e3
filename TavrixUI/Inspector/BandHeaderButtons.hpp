#pragma once
// The controls of a band card's top line: the strip of eight filter-type buttons and the three
// round buttons that switch the band on or off, solo it and remove it. Each action goes through
// the store; the buttons keep no state. Main thread only.

#include "TavrixUI/Inspector/SelectedBandCard.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <array>

namespace tavrix {

class EQStore;
class FilterShapeGlyphView;

enum class BandRoundButtonKind { enable, solo, remove };

class BandRoundButton final : public QAbstractButton {
    Q_OBJECT

public:
    BandRoundButton(BandRoundButtonKind kind, QWidget* parent = nullptr);
    void setContent(const BandCardContent& content);
    BandRoundButtonKind kind() const { return kind_; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    BandRoundButtonKind kind_;
    BandCardContent content_;
    bool hasContent_ = false;
};

class FilterTypeButton final : public QAbstractButton {
    Q_OBJECT

public:
    FilterTypeButton(FilterType type, QWidget* parent = nullptr);
    void setContent(const BandCardContent& content);
    FilterType type() const { return type_; }
    bool isCurrentType() const { return content_.band.type == type_; }
    QSize sizeHint() const override { return {30, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeGlyph(bool selected);

    FilterType type_;
    BandCardContent content_;
    bool hasContent_ = false;
    FilterShapeGlyphView* glyph_ = nullptr;
    bool glyphSelected_ = false;
};

/// The eight buttons in the types' declaration order, on a rounded strip.
class FilterTypeStrip final : public QWidget {
    Q_OBJECT

public:
    FilterTypeStrip(EQStore& store, QWidget* parent = nullptr);
    void setContent(const BandCardContent& content);
    FilterTypeButton* button(FilterType type) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    BandCardContent content_;
    std::array<FilterTypeButton*, 8> buttons_{};
};

} // namespace tavrix
