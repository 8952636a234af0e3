#pragma once
// One of the editor's one-line status banners: a symbol, the text cut to one line and, for the
// surround and deleted-preset banners, trailing buttons that keep their place. It is made for
// what the store shows and freed when that goes. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Editor/Model/EditorBanners.hpp"

#include <QAbstractButton>

#include <optional>
#include <vector>

namespace tavrix {

class EQStore;

class EditorStatusBanner final : public QWidget {
    Q_OBJECT

public:
    EditorStatusBanner(EQStore& store, const EditorBanner& banner, const ThemePalette& palette, QWidget* parent = nullptr);

    const EditorBanner& banner() const { return banner_; }
    /// The trailing buttons, leading to trailing.
    const std::vector<QAbstractButton*>& buttons() const { return buttons_; }
    /// The text as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect() const;

    EditorBanner banner_;
    ThemePalette palette_;
    std::vector<QAbstractButton*> buttons_;
};

} // namespace tavrix
