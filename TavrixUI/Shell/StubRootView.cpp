/*
 * Stacks an empty header slot, a bold heading and a summary label in one vertical layout, and
 * takes content from its callers through setters and addBody.
 */
#include "TavrixUI/Shell/StubRootView.hpp"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrix {

StubRootView::StubRootView(const QString& heading, QSize preferredSize, QWidget* parent)
    : QWidget(parent), preferred_(preferredSize) {
    setObjectName("rootView");
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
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
    // The summary takes the spare height for as long as there is no body.
    layout->addWidget(summary_, 1);
    layout_ = layout;
    // Has to come after both labels exist, since it styles them.
    setDark(false);
}

void StubRootView::addBody(QWidget* body) {
    // The stretch moves from the summary to the body, so the summary shrinks to its text's height.
    // A second body would share the spare height equally with the first.
    layout_->setStretchFactor(summary_, 0);
    layout_->addWidget(body, 1);
}

void StubRootView::setSummary(const QString& text) { summary_->setText(text); }

void StubRootView::setDark(bool dark) {
    const QString ink = dark ? "color: rgba(255,255,255,230);" : "color: rgba(0,0,0,220);";
    heading_->setStyleSheet(ink);
    summary_->setStyleSheet(ink);
}

void StubRootView::setPreferredSize(QSize size) {
    preferred_ = size;
    updateGeometry();
}

} // namespace tavrix
