#pragma once
// How the system loads a document over HTTPS: one GET, no redirect followed, nothing cached or
// remembered between requests, the body capped while it streams. Tests inject a fetcher that
// answers from memory; the programs use `CurlHTTPSFetcher`.

#include "TavrixShared/Support/Result.hpp"

#include <chrono>
#include <cstddef>
#include <string>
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
};

struct HTTPSFetchError {
    enum class Kind {
        /// No network, name lookup, refused scheme, TLS below 1.2 or failing, time-out.
        transport = 0,
        /// Not an HTTPS answer with a status of 200 to 299; a redirect arrives here as its 3xx.
        unacceptableResponse = 1,
        /// A declared length or a streamed body above `maxBytes`.
        tooLarge = 2,
    };
    Kind kind;
    std::string detail;

    bool operator==(const HTTPSFetchError&) const = default;
};

class HTTPSFetcher {
public:
    virtual ~HTTPSFetcher() = default;
    /// The body of a successful answer. Blocks until the transfer ends; any thread, concurrently.
    virtual Result<std::string, HTTPSFetchError> fetch(const HTTPSRequest& request) = 0;
};

} // namespace tavrix
