#pragma once
// The login item as an XDG autostart entry: <home>/.config/autostart/<identifier>.desktop,
// which the desktop session starts at login. The entry runs the program with --background, so
// a start at login opens no window, and asks for PipeWire, so a session whose sound server
// starts after it is waited for. Registering writes the entry atomically (0600, through a
// temporary file); a symbolic link or anything but a regular file at the entry's path is not
// ours: it is never written through, and the status is then `notFound`.

#include "Platform/ServiceManagement/LoginItemService.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tavrix::servicemanagement {

class XDGAutostartLoginItem final : public LoginItemService {
public:
    /// `home` is asked on every call, so tests point it at a temporary folder.
    XDGAutostartLoginItem(std::function<std::filesystem::path()> home, std::string identifier,
                          std::filesystem::path executable);

    static std::filesystem::path entryPath(const std::filesystem::path& home, std::string_view identifier);
    /// The entry's text for a program, named after its file: a Desktop Entry of type
    /// Application whose Exec line quotes the path as the entry format requires. None for a
    /// path with a control character, which no entry line can hold.
    static std::optional<std::string> entryText(const std::filesystem::path& executable);

    LoginItemState status() const override;
    Status<LoginItemError> registerItem() override;
    /// Removes the entry; an entry that is already gone is no error.
    Status<LoginItemError> unregisterItem() override;

private:
    std::filesystem::path entry() const;

    std::function<std::filesystem::path()> home_;
    std::string identifier_;
    std::filesystem::path executable_;
};

} // namespace tavrix::servicemanagement
