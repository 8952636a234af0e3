/*
 * Keeps window frames by autosave name in memory and mirrors them to one JSON file. The
 * constructor loads what it can, noteFrame saves after a quiet period, and saveFrame and the
 * destructor save without waiting. These paths meet in write, which replaces the whole file, and
 * dirty_ tells whether there is anything to save.
 */
#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <cmath>

namespace tavrix {

namespace {
// One field list serves both decoding and encoding, so the two cannot drift apart.
constexpr auto frameFields = [](auto& f, auto&& field) {
    field("x", f.x);
    field("y", f.y);
    field("width", f.width);
    field("height", f.height);
};
} // namespace

WindowFrame json::Codec<WindowFrame>::decode(const Value& v, const Path& p) {
    const auto f = decodeFields<WindowFrame>(v, p, frameFields);
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(f.width > 0) || !(f.height > 0)) json::fail(p, "a frame needs a positive size");
    return f;
}

json::Value json::Codec<WindowFrame>::encode(const WindowFrame& f, const Path& p) {
    return encodeFields(f, p, frameFields);
}

WindowFrameStore::WindowFrameStore(std::optional<std::filesystem::path> file)
    : file_(file ? *file : AppIdentity::appSupportDirectory() / fileName) {
    onLogLine = [](std::string line) { logMsg(line); };
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    auto text = InputSanitizer::readBoundedDataFile(file_, maxFileBytes);
    // A file that cannot be read within the size limit leaves the store empty, as on a first
    // launch.
    if (!text.ok()) return;
    // One bad entry must not cost the others.
    auto doc = json::parseText(*text);
    if (!doc.ok() || !doc->is_object()) return;
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        auto frame = json::decode<WindowFrame>(it.value());
        if (frame.ok()) frames_[it.key()] = *frame;
    }
}

WindowFrameStore::~WindowFrameStore() {
    // The pending item captures this directly, so it must not run after destruction; the unsaved
    // change is written here instead.
    pendingWrite_.cancel();
    if (dirty_) write();
}

std::optional<WindowFrame> WindowFrameStore::frame(std::string_view autosaveName) const {
    auto it = frames_.find(autosaveName);
    if (it == frames_.end()) return std::nullopt;
    return it->second;
}

void WindowFrameStore::noteFrame(std::string_view autosaveName, const WindowFrame& frame) {
    auto it = frames_.find(autosaveName);
    // An unchanged frame neither marks the store dirty nor postpones a save that is already
    // waiting.
    if (it != frames_.end() && it->second == frame) return;
    frames_[std::string(autosaveName)] = frame;
    dirty_ = true;
    // Each change restarts the delay, so dragging a window ends in one write.
    pendingWrite_.cancel();
    pendingWrite_ = dispatch::WorkItem([this] { flush(); });
    dispatch::Queue::main().asyncAfter(saveDebounceSeconds, pendingWrite_);
}

void WindowFrameStore::saveFrame(std::string_view autosaveName, const WindowFrame& frame) {
    frames_[std::string(autosaveName)] = frame;
    dirty_ = true;
    flush();
}

void WindowFrameStore::flush() {
    pendingWrite_.cancel();
    pendingWrite_ = {};
    if (dirty_) write();
}

void WindowFrameStore::write() {
    // Cleared before the attempt, so a failed save is logged and not repeated until a frame is
    // stored again.
    dirty_ = false;
    std::map<std::string, WindowFrame> all(frames_.begin(), frames_.end());
    auto text = json::encodePretty(all);
    if (!text.ok()) {
        if (onLogLine) onLogLine("Warn: window frames not saved: " + text.error().description());
        return;
    }
    auto written = SecureFileIO::writePrivate(*text + "\n", file_, true);
    if (!written.ok() && onLogLine)
        onLogLine("Warn: window frames not saved: " + written.error().errorDescription());
}

} // namespace tavrix
