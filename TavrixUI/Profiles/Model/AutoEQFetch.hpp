#pragma once
// How the online profile library reads one file of the results folder: a URL and a byte cap
// in, the body or an `OnlineAutoEQError` out. Blocks until done; callable from any thread,
// several at once. The service holds one; tests inject their own.

#include "TavrixShared/Services/HTTPSFetcher.hpp"
#include "Platform/Result.hpp"
#include "TavrixUI/Profiles/Model/AutoEQURLAllowList.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavrix {

using AutoEQFetch = std::function<Result<std::string, OnlineAutoEQError>(const std::string& url, int64_t maxBytes)>;

/// Text that `networkUnavailable` carries when the answer was no HTTP answer.
inline constexpr std::string_view invalidHTTPResponseDetail = "Invalid HTTP response";

/// The production fetch on an HTTPS transport: a URL off the allow-list is refused before any
/// request; one GET with "Accept: text/plain; charset=utf-8" and "User-Agent: Tavrix/<version>",
/// a 15 s time-out, redirects followed only to allowed URLs, and an answering URL off the list
/// refused. Transport failures are `networkUnavailable`, a final status outside 2xx
/// `httpStatus`, a body over the cap `responseTooLarge`.
AutoEQFetch makeDefaultAutoEQFetch(std::shared_ptr<HTTPSFetcher> transport, AutoEQURLAllowList allowList);

} // namespace tavrix
