#pragma once
// The root view of a window until its own view exists: the window's name as a heading and a
// summary of the store's main state, on a clear background so the surface shows. Main thread only.

#include <QSize>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tavrix {

class StubRootView : public QWidget {
    Q_OBJECT

public:
    StubRootView(const QString& heading, QSize preferredSize, QWidget* parent = nullptr);

    void setSummary(const QString& text);
    void setDark(bool dark);
    QSize sizeHint() const override { return preferred_; }
    void setPreferredSize(QSize size);
    QVBoxLayout* header() const { return header_; }
    /// Puts the window's own content under the summary, taking the space left.
    void addBody(QWidget* body);

private:
    QSize preferred_;
    QLabel* heading_;
    QLabel* summary_;
    QVBoxLayout* header_;
    QVBoxLayout* layout_;
};

} // namespace tavrix
