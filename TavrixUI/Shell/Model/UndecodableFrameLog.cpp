/*
 * Limits how often a bad frame is logged: report builds a key from the frame's case and the error
 * text, looks up when that key was last logged, prunes the table and writes the line.
 */
#include "TavrixUI/Shell/Model/UndecodableFrameLog.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <algorithm>

namespace tavrix {

std::string UndecodableFrameLog::caseNameOf(std::string_view payload) {
    auto value = json::parseText(payload);
    if (!value.ok() || !value->is_object() || value->size() != 1) return {};
    return value->begin().key();
}

bool UndecodableFrameLog::report(std::string_view payload, std::string_view error, double now) {
    const std::string caseName = caseNameOf(payload);
    std::string key = caseName + '\n' + std::string(error);
    // A suppressed repeat does not renew the time. After a line at 100, a steady stream is silent
    // at 159 and logs again at 160.
    if (auto it = lastLogged_.find(key); it != lastLogged_.end() && now - it->second.at < repeatIntervalSeconds)
        return false;
    // Expired entries go first, so a current one is evicted only when 64 of them remain.
    std::erase_if(lastLogged_, [&](const auto& e) { return now - e.second.at >= repeatIntervalSeconds; });
    if (lastLogged_.size() >= maxRememberedErrors) {
        auto oldest = std::min_element(lastLogged_.begin(), lastLogged_.end(), [](const auto& a, const auto& b) {
            return a.second.at < b.second.at || (a.second.at == b.second.at && a.second.order < b.second.order);
        });
        lastLogged_.erase(oldest);
    }
    lastLogged_[std::move(key)] = {now, nextOrder_++};
    if (writeLine_) {
        const std::string name = caseName.empty() ? "no case" : "case " + caseName;
        writeLine_("Warn: UI dropped an undecodable frame from the core (" + name + "): " + std::string(error));
    }
    return true;
}

} // namespace tavrix
