#pragma once
// The root view of a window until its own view exists: the window's name as a heading and a
// summary of the store's main state, kept current, on a clear background so the surface shows.
// Main thread only.

#include "TavrixUI/Common/WindowRootView.hpp"

#include <QSize>

class QLabel;
class QVBoxLayout;

namespace tavrix {

class EQStore;

class StubRootView : public WindowRootView {
    Q_OBJECT

public:
    StubRootView(EQStore& store, const QString& heading, QSize preferredSize, QWidget* parent = nullptr);

    void applyTheme(const WindowTheme& theme) override;
    QSize sizeHint() const override { return preferred_; }
    void setPreferredSize(QSize size);
    QVBoxLayout* header() const { return header_; }

protected:
    EQStore& store() const { return store_; }

private:
    void refreshSummary();

    EQStore& store_;
    QSize preferred_;
    QLabel* heading_;
    QLabel* summary_;
    QVBoxLayout* header_;
    QVBoxLayout* layout_;
};

} // namespace tavrix
