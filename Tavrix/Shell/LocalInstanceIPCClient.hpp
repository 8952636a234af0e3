#pragma once
// The second launch's side of the local-instance socket: hands one request to the running
// instance and learns whether it was taken. The whole exchange has one 0.25 s deadline; the
// client never logs. Any thread; blocks the caller for at most that deadline.

#include "Tavrix/Shell/LocalInstanceIPC.hpp"

#include <filesystem>
#include <string_view>

namespace tavrix {

/// True only when the server answered `replyAccepted`. A payload above 2,048 bytes, a socket
/// file that is missing, not a socket or not the effective user's, or a peer of another user
/// gives false; an oversized payload is refused before anything touches the socket.
bool sendLocalIPCRequest(LocalIPCRequestKind kind, std::string_view payload,
                         const std::filesystem::path& socketURL);

/// Sends the text as a `url` request; false without sending for a text that is empty, not
/// valid UTF-8 or longer than 2,048 bytes.
bool sendLocalIPCURL(std::string_view url, const std::filesystem::path& socketURL);

} // namespace tavrix
