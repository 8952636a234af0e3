// The junction between the UI program and the core: the UI's messages, the snapshot and the
// three window requests.

#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "Tavrix/Shell/AppDelegate.hpp"

#include <type_traits>

namespace tavrix {

namespace {

// Both sides must be larger than 1, so an absent or collapsed rectangle counts as no anchor.
bool isUsableAnchor(const std::optional<IPCAnchorRect>& r) { return r && r->width > 1 && r->height > 1; }

} // namespace

void AppDelegate::handleUIToCoreMessage(const UIToCoreMessage& message) {
    // The branch is picked at compile time for each message type. A type without a branch still
    // compiles and is ignored, so a new message has to be added here by hand.
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, UIToCoreMessage::VisibilityChanged>) {
                core_->setUIVisibility(m.popoverOpen, m.editorVisible, m.editorOccluded);
            } else if constexpr (std::is_same_v<M, UIToCoreMessage::Command>) {
                core_->handleCommand(m.clientSeq, m.command);
            } else if constexpr (std::is_same_v<M, UIToCoreMessage::RequestDiagnostics>) {
                uiHelper().send(core_->makeDiagnosticsReport(m.includeNames, m.copyToClipboard));
            } else if constexpr (std::is_same_v<M, UIToCoreMessage::RequestRoutePeaks>) {
                uiHelper().send(CoreToUIMessage::RoutePeaks{core_->routePeaks()});
            } else if constexpr (std::is_same_v<M, UIToCoreMessage::RequestShowMixer>) {
                showMixer(false);
            }
            // `ready` and `requestIdleShutdown` are the supervisor's own.
        },
        message.value);
}

CoreStateSnapshot AppDelegate::makeSnapshot() const { return core_->makeSnapshot(); }

IPCAnchorRect AppDelegate::mixerAnchor() const {
    if (statusItems_) {
        auto rect = statusItems_->mixerItem().screenRect();
        // The second item is asked only when the first has no rectangle at all; one that is too
        // small leads to the screen fallback below.
        if (!rect) rect = statusItems_->eqItem().screenRect();
        if (isUsableAnchor(rect)) return *rect;
    }
    std::optional<IPCAnchorRect> frame = env_.mainScreenVisibleFrame ? env_.mainScreenVisibleFrame() : std::nullopt;
    if (!frame) frame = IPCAnchorRect{0, 0, 1280, 800};
    return {frame->x + frame->width - fallbackAnchorInset, frame->y + frame->height, fallbackAnchorWidth,
            fallbackAnchorHeight};
}

// showMixer and showEQ call this before they ask for their window, while showOnboarding does not,
// so opening the onboarding leaves a deferred start deferred.
void AppDelegate::startProcessingIfDeferred() {
    core_->runFirstStart();
}

void AppDelegate::showMixer(bool toggleIfVisible, std::optional<IPCAnchorRect> anchor) {
    startProcessingIfDeferred();
    // The usability check comes first, so the optional is dereferenced only when it holds a value.
    uiHelper().sendOpen(CoreToUIMessage::ShowMixer{isUsableAnchor(anchor) ? *anchor : mixerAnchor(), toggleIfVisible});
}

void AppDelegate::showEQ(bool toggleIfVisible) {
    startProcessingIfDeferred();
    uiHelper().sendOpen(CoreToUIMessage::ShowEQ{toggleIfVisible});
}

void AppDelegate::showOnboarding(int64_t initialStep, bool isRecovery) {
    uiHelper().sendOpen(CoreToUIMessage::ShowOnboarding{initialStep, isRecovery});
}

} // namespace tavrix
