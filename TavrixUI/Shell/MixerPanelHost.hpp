#pragma once
// The mixer panel: a frameless tool window built once from the registered mixer content, placed
// under the status item's anchor, refitted to its content after the event that changed it, and
// hidden between showings; a press outside it or Escape closes it. Its showing is reported through
// the store. Main thread only.

#include "TavrixShared/Protocol/IPCAnchorRect.hpp"
#include "TavrixUI/Shell/Model/MixerPanelGeometry.hpp"
#include "TavrixUI/Shell/Model/WindowGeometry.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavrix {

class EQStore;
class UIShellCore;
class UIWindowHost;
class WindowContentRegistry;
class WindowRootView;

class MixerPanelHost final : public QObject {
public:
    /// `contents` and `screens` are the window host's and outlive the panel host; the panel's
    /// content opens other windows through `windows`.
    MixerPanelHost(WindowContentRegistry& contents, const std::function<ScreenSet()>& screens, UIWindowHost& windows);
    ~MixerPanelHost() override;

    /// The store the panel shows and the controller whose idle exit its closing schedules.
    void attach(EQStore& store, const std::shared_ptr<UIShellCore>& shell);

    QWidget* panel() const { return panel_; }
    bool isVisible() const;
    static bool isMenuPresenting();
    void show(const IPCAnchorRect& anchor);
    void present(const IPCAnchorRect& anchor);
    void close();
    void updateMetrics(const IPCAnchorRect& anchor);
    void setNeedsRefit();
    void destroy();
    /// The panel's root view, if the panel exists.
    WindowRootView* rootView() const;
    void applyTheme();
    /// The visible frame of the screen a window opened now belongs on: the panel's, else the
    /// preferred one.
    ScreenRect targetVisibleFrame() const;
    /// A press outside the panel or Escape in it; true when the event was consumed.
    bool handleEvent(QObject* watched, QEvent* event);

private:
    PanelSize panelSize(PopoverLayoutMode mode) const;
    void runQueuedRefit();
    void setPopoverOpen(bool open);

    WindowContentRegistry& contents_;
    const std::function<ScreenSet()>& screens_;
    UIWindowHost& windows_;
    EQStore* store_ = nullptr;
    std::shared_ptr<UIShellCore> shell_;
    QPointer<QWidget> panel_;
    QPointer<QWidget> content_;
    IPCAnchorRect lastAnchorRect_;
    MixerRefitState refit_;
};

} // namespace tavrix
