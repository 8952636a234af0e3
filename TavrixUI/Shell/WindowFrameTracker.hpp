#pragma once
// Keeps one top-level window's frame in the WindowFrameStore under its autosave name: restores
// a saved frame when attached, notes every move and resize, and saves at once when the window
// closes or hides. Main thread only.

#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>

namespace tavrix {

class WindowFrameTracker final : public QObject {
    Q_OBJECT

public:
    /// Restores the window's saved frame (when one exists) and follows it from now on.
    WindowFrameTracker(QWidget& window, WindowFrameStore& store, std::string autosaveName);

    /// The window's current frame, saved now.
    void saveNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrame currentFrame() const;

    QPointer<QWidget> window_;
    WindowFrameStore& store_;
    std::string autosaveName_;
};

} // namespace tavrix
