/*
 * Shows a heading over a plain-text summary of the store and rewrites that summary each time the
 * bridge signals a change. The constructor builds the labels, gives them a default theme, connects
 * the bridge and then fills the text once. The summary is read afresh from the store on each
 * refresh, so the view holds no copy that could go stale.
 */
#include "TavrixUI/Common/StubRootView.hpp"

#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrix {

StubRootView::StubRootView(EQStore& store, const QString& heading, QSize preferredSize, QWidget* parent)
    : WindowRootView(parent), store_(store), preferred_(preferredSize) {
    setObjectName("rootView");
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    // Starts empty and sits above the heading, so what a caller adds through header() appears at
    // the top of the window.
    header_ = new QVBoxLayout;
    layout->addLayout(header_);
    heading_ = new QLabel(heading, this);
    QFont font = heading_->font();
    font.setPixelSize(17);
    font.setBold(true);
    heading_->setFont(font);
    layout->addWidget(heading_);
    summary_ = new QLabel(this);
    summary_->setObjectName("stateSummary");
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(summary_, 1);
    layout_ = layout;
    applyTheme(WindowTheme{});
    // The bridge is a child of this view and the connection uses the view as its context, so both
    // end with it.
    auto* bridge = new EQStoreBridge(store_.notifier(), this);
    QObject::connect(bridge, &EQStoreBridge::changed, this, [this] { refreshSummary(); });
    refreshSummary();
}

void StubRootView::refreshSummary() {
    // The volume is stored as a fraction: 0.5 is passed on as 50 for the percentage.
    const std::string state = std::string("Equalizer: ") + (store_.isOn() ? "on" : "off") +
                              (store_.isBypassed() ? " (bypassed)" : "") + "\nPreset: " + store_.activePresetID() +
                              ", " + std::to_string(store_.preset().bands.size()) + " bands\nOutput: " +
                              store_.currentDeviceName() + ", " + fixedText(store_.currentSampleRate(), 0) +
                              " Hz\nMaster volume: " + fixedText(store_.masterVolume() * 100.0, 0) + " %";
    summary_->setText(QString::fromStdString(state));
}

void StubRootView::applyTheme(const WindowTheme& theme) {
    const QString ink = theme.dark() ? "color: rgba(255,255,255,230);" : "color: rgba(0,0,0,220);";
    heading_->setStyleSheet(ink);
    summary_->setStyleSheet(ink);
}

void StubRootView::setPreferredSize(QSize size) {
    preferred_ = size;
    // Tells an enclosing layout that sizeHint() has a new answer; without it the layout would go
    // on using the old size.
    updateGeometry();
}

} // namespace tavrix
