#include "Platform/Workspace/Workspace.hpp"

namespace tavrix::workspace {

std::optional<RunningApplication> Workspace::runningApplication(pid_t pid) const {
    for (auto& app : runningApplications())
        if (app.pid == pid) return app;
    return std::nullopt;
}

std::vector<RunningApplication> Workspace::runningApplications(std::string_view bundleIdentifier) const {
    std::vector<RunningApplication> matching;
    for (auto& app : runningApplications())
        if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier) matching.push_back(app);
    return matching;
}

std::optional<RunningApplication> Workspace::frontmostApplication() const {
    for (auto& app : runningApplications())
        if (app.isActive) return app;
    return std::nullopt;
}

ObserverToken Workspace::addObserver(WorkspaceEvent event, dispatch::Queue queue,
                                     std::function<void(const WorkspaceNotification&)> handler) {
    std::lock_guard lock(observers_->m);
    const uint64_t id = observers_->next++;
    observers_->byID.emplace(id, std::make_shared<const Observer>(Observer{event, std::move(queue), std::move(handler)}));
    return {id};
}

void Workspace::removeObserver(ObserverToken token) {
    std::lock_guard lock(observers_->m);
    observers_->byID.erase(token.id);
}

void Workspace::post(const WorkspaceNotification& notification) {
    std::vector<std::pair<uint64_t, std::shared_ptr<const Observer>>> targets;
    {
        std::lock_guard lock(observers_->m);
        for (auto& [id, o] : observers_->byID)
            if (o->event == notification.event) targets.emplace_back(id, o);
    }
    for (auto& [id, o] : targets) {
        // Looked up again at its turn: an observer removed meanwhile is not called.
        o->queue.async([registry = std::weak_ptr(observers_), id = id, notification] {
            std::shared_ptr<const Observer> current;
            if (auto r = registry.lock()) {
                std::lock_guard lock(r->m);
                if (auto it = r->byID.find(id); it != r->byID.end()) current = it->second;
            }
            if (current) current->handler(notification);
        });
    }
}

} // namespace tavrix::workspace
