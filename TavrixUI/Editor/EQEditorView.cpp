#include "TavrixUI/Editor/EQEditorView.hpp"

#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>

namespace tavrix {

EQEditorView::EQEditorView(EQStore& store, const QString& heading, QWidget* parent)
    : StubRootView(store, heading, QSize(396, 310), parent) {
    graph_ = new ResponseGraphView(store, GraphPaddings{}, this);
    graph_->setTelemetryFeed(&store.telemetry);
    graph_->setMinimumHeight(220);
    addBody(graph_);
    meter_ = new PeakMeterBarView(this);
    meter_->canvas()->attach(&store.telemetry);
    auto* bridge = new EQStoreBridge(store.notifier, meter_);
    QObject::connect(bridge, &EQStoreBridge::changed, meter_, [this] { applyMeterContent(); });
    addBody(meter_);
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->setStretchFactor(meter_, 0);
    applyTheme(theme_);
}

void EQEditorView::applyTheme(const WindowTheme& theme) {
    StubRootView::applyTheme(theme);
    theme_ = theme;
    graph_->setColorScheme(theme.systemScheme());
    applyMeterContent();
}

// An equalizer that is off does not count as bypassed.
void EQEditorView::applyMeterContent() {
    const EQStore& s = store();
    const bool bypassed = s.isOn() && (s.isBypassed() || s.isMomentaryBypassed());
    const bool audible = s.isOn() && !bypassed;
    PeakMeterStyle style;
    style.lang = s.language();
    style.scheme = theme_.systemScheme();
    style.themeMode = s.themeMode();
    style.reduceTransparency = theme_.reduceTransparency;
    style.bassMagicActive = audible && s.effectiveBassMagicAmount() > 0.005;
    meter_->setContent(style, bypassed, true);
}

} // namespace tavrix
