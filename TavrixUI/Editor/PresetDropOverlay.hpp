#pragma once
// The editor window's drop target: files and text dragged onto the window it sits on are handed
// to the store's import, and while an acceptable drag hovers, a dashed frame with a card
// inviting the drop covers the window, inset 8 points. The overlay never takes mouse events.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace tavrix {

class EQEditorLocalState;
class EQStore;
class EQStoreBridge;

class PresetDropOverlay final : public QWidget {
    Q_OBJECT

public:
    /// Takes the drops of `target` (its parent) and lies over it.
    PresetDropOverlay(EQStore& store, EQEditorLocalState& local, QWidget* target,
                      std::function<ThemePalette()> palette);
    ~PresetDropOverlay() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    EQStore& store_;
    EQEditorLocalState& local_;
    QWidget* target_;
    std::function<ThemePalette()> palette_;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::unique_ptr<EQStoreBridge> localBridge_;
};

} // namespace tavrix
