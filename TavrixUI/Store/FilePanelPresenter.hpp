#pragma once
// The open and save panels as the store sees them: the toolkit side shows a panel, either as
// a sheet on a window or free-standing above everything, and reports how it ended exactly once.
// Main thread only.

#include "TavrixUI/Store/UIWindowHost.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// How a panel ended; only `ok` (raw value 1) accepts the choice.
enum class ModalResponse : int { cancel = 0, ok = 1 };

struct FilePanelRequest {
    enum class Kind { open, save };
    Kind kind = Kind::open;
    std::string title;
    /// The name field of a save panel.
    std::string suggestedName;
    /// File name extensions offered, in order; empty allows every file.
    std::vector<std::string> allowedExtensions;
    bool canCreateDirectories = false;
    /// An open panel that picks an application bundle (a folder named X.app) as one item.
    bool choosesApplicationBundles = false;
    /// The folder the panel opens in; none: the toolkit's choice.
    std::optional<std::string> directory;
};

using FilePanelCompletion = std::function<void(ModalResponse, std::optional<std::filesystem::path>)>;

class FilePanelPresenter {
public:
    virtual ~FilePanelPresenter() = default;

    /// The application's key window, if any.
    virtual UIWindowRef keyWindow() const = 0;
    virtual bool isWindowVisible(UIWindowRef window) const = 0;
    virtual bool hasAttachedSheet(UIWindowRef window) const = 0;
    /// Activates the application, brings `parent` to the front as key window and runs the panel
    /// as a sheet on it.
    virtual void presentSheet(const FilePanelRequest& request, UIWindowRef parent, FilePanelCompletion done) = 0;
    /// Activates the application and runs the panel modelessly above other windows, on the
    /// active space and beside full-screen windows.
    virtual void presentFreeStanding(const FilePanelRequest& request, FilePanelCompletion done) = 0;
};

} // namespace tavrix
