#pragma once
// The editor window's root view: the response graph over the output peak meter row. Main thread
// only.

#include "TavrixUI/Common/StubRootView.hpp"

namespace tavrix {

class PeakMeterBarView;
class ResponseGraphView;

class EQEditorView final : public StubRootView {
    Q_OBJECT

public:
    EQEditorView(EQStore& store, const QString& heading, QWidget* parent = nullptr);

    void applyTheme(const WindowTheme& theme) override;

    ResponseGraphView* graph() const { return graph_; }
    PeakMeterBarView* meter() const { return meter_; }

private:
    void applyMeterContent();

    ResponseGraphView* graph_;
    PeakMeterBarView* meter_;
    WindowTheme theme_;
};

} // namespace tavrix
