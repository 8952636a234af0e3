#pragma once
// How the system loads a document over HTTPS: one GET, nothing cached or remembered between
// requests, the body capped while it streams. No redirect is followed unless the request
// names a judge for each one. Tests inject a fetcher that answers from memory; the programs
// use `CurlHTTPSFetcher`.

#include "Platform/Result.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrix {

struct HTTPSRequest {
    std::string url;
    /// Extra request headers, name and value, in the order sent.
    std::vector<std::pair<std::string, std::string>> headers;
    /// The largest body accepted, declared or streamed.
    size_t maxBytes = 0;
    /// For connecting and for the whole transfer alike.
    std::chrono::seconds timeout{15};
    /// Asked with the absolute target of every redirect; true follows it. Without one (the
    /// default) no redirect is followed and the 3xx answer is the final one, as it is after a
    /// refusal or after `maxHTTPSRedirects` redirects.
    std::function<bool(std::string_view url)> approveRedirect;
};

inline constexpr int maxHTTPSRedirects = 5;

struct HTTPSFetchError {
    enum class Kind {
        /// No network, name lookup, refused scheme, TLS below 1.2 or failing, time-out.
        transport = 0,
        /// Not an HTTPS answer with a status of 200 to 299; a redirect not followed arrives here
        /// as its 3xx.
        unacceptableResponse = 1,
        /// A declared length or a streamed body above `maxBytes`.
        tooLarge = 2,
    };
    Kind kind;
    std::string detail;
    /// The status of the final answer; 0 when there was none.
    int httpStatus = 0;

    bool operator==(const HTTPSFetchError&) const = default;
};

struct HTTPSResponse {
    std::string body;
    /// The URL that gave the body: the request's, or the last redirect's.
    std::string finalURL;

    bool operator==(const HTTPSResponse&) const = default;
};

class HTTPSFetcher {
public:
    virtual ~HTTPSFetcher() = default;
    /// The body of a successful answer. Blocks until the transfer ends; any thread, concurrently.
    virtual Result<std::string, HTTPSFetchError> fetch(const HTTPSRequest& request) = 0;
    /// `fetch` with the URL that answered. This default is for fetchers that follow nothing:
    /// it reports the request's URL.
    virtual Result<HTTPSResponse, HTTPSFetchError> fetchResponse(const HTTPSRequest& request) {
        auto body = fetch(request);
        if (!body) return makeErr(body.error());
        return HTTPSResponse{std::move(*body), request.url};
    }
};

} // namespace tavrix
