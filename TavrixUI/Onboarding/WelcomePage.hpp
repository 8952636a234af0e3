#pragma once
// The welcome step's page: the icon tile, a title and subtitle, and three feature cards
// (equalizer, mixer, privacy). No controls; sends nothing. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

class QLabel;

namespace tavrix {

class EQStore;
class PageHeader;
class PaintedBox;

class WelcomePage final : public QWidget {
    Q_OBJECT

public:
    explicit WelcomePage(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);

private:
    EQStore& store_;
    PageHeader* header_;
    struct Card {
        PaintedBox* box;
        QLabel* title;
        QLabel* subtitle;
    };
    Card cards_[3];
};

} // namespace tavrix
