#pragma once
// Small plain controls the mixer's rows and popover are built from beside the drawn buttons: a
// text readout that answers a double-click, the reveal of a section and a card behind one.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Localization/L10nKey.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace tavrix {

/// One line of text at a given size and weight, elided at the end when it does not fit, that
/// can answer a double-click.
class TextLine final : public QWidget {
public:
    explicit TextLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStyle(double size, int weight, const PaletteColor& ink, bool monospaced = false);
    void setAlignment(Qt::Alignment alignment);
    /// Shrinks down to this fraction of the size before eliding.
    void setMinimumScale(double scale) { minimumScale_ = scale; }
    QString text() const { return text_; }
    PaletteColor ink() const { return ink_; }
    std::function<void()> onDoubleClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont font(double scale = 1) const;

    QString text_;
    double size_ = 11;
    int weight_ = 500;
    bool monospaced_ = false;
    PaletteColor ink_ = PaletteColor::white();
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    double minimumScale_ = 1;
};

/// Shows or hides a section that enters with a fade and leaves at once (the fade of its
/// insertion transition); the duration is 0 in tests.
namespace SectionReveal {
inline double fadeSeconds = 0.2;
void setShown(QWidget& section, bool shown);
/// The same for a section that slides down from its top edge as it fades in, and slides back
/// up as it fades out before it is hidden; the slide takes `fadeSeconds`, reversed mid-way
/// when the section is wanted back.
void setShownSliding(QWidget& section, bool shown);
/// How far a sliding section is in while it moves (0 out, 1 in); none when it stands still.
std::optional<double> slideProgress(const QWidget& section);
} // namespace SectionReveal

/// A rounded card behind a section: fill, outline and corner radius set by its owner.
class CardFrame final : public QWidget {
public:
    explicit CardFrame(QWidget* parent = nullptr) : QWidget(parent) {}
    void setCard(const PaletteColor& fill, const PaletteColor& stroke, double strokeWidth, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColor fill_ = PaletteColor::clear();
    PaletteColor stroke_ = PaletteColor::clear();
    double strokeWidth_ = 0.85;
    double radius_ = 12;
};

} // namespace tavrix
