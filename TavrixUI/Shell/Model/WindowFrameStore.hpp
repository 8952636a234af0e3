#pragma once
// The UI's one persisted state: the frame of each window under its autosave name, in a private
// JSON file in the application-support folder. A moved or resized window notes its frame and
// the file is written shortly after the movement settles; closing a window saves at once.
// A missing or unreadable file means no saved frames. Main thread only.

#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// A window's frame in the toolkit's screen coordinates.
struct WindowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const WindowFrame&) const = default;
};

template <> struct json::Codec<WindowFrame> {
    static WindowFrame decode(const Value& v, const Path& p);
    static Value encode(const WindowFrame& f, const Path& p);
};

class WindowFrameStore {
public:
    static constexpr std::string_view fileName = "UIWindowFrames.json";
    static constexpr double saveDebounceSeconds = 0.5;
    static constexpr int64_t maxFileBytes = 65536;

    /// Reads the file now (the default: the file in the home folder's application-support folder).
    explicit WindowFrameStore(std::optional<std::filesystem::path> file = std::nullopt);
    ~WindowFrameStore();
    WindowFrameStore(const WindowFrameStore&) = delete;
    WindowFrameStore& operator=(const WindowFrameStore&) = delete;

    std::optional<WindowFrame> frame(std::string_view autosaveName) const;
    /// Keeps the frame and writes the file once no other frame was noted for the debounce time.
    void noteFrame(std::string_view autosaveName, const WindowFrame& frame);
    /// Keeps the frame and writes the file now.
    void saveFrame(std::string_view autosaveName, const WindowFrame& frame);
    /// Writes a pending change now.
    void flush();

    const std::filesystem::path& fileURL() const { return file_; }
    /// Failures to read or write the file; the log by default.
    std::function<void(std::string line)> onLogLine;

private:
    void write();

    std::filesystem::path file_;
    std::map<std::string, WindowFrame, std::less<>> frames_;
    dispatch::WorkItem pendingWrite_;
    bool dirty_ = false;
};

} // namespace tavrix
