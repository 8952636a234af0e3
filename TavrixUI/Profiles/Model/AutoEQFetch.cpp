/*
 * Wraps an HTTPS transport in a function that checks the URL against the allow-list, sends one
 * request and turns transport errors into catalogue errors. The list is consulted three times:
 * before the request, at each redirect the transport asks about, and on the final URL before the
 * body is handed out.
 */
#include "TavrixUI/Profiles/Model/AutoEQFetch.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

#include <chrono>

namespace tavrix {

namespace {

OnlineAutoEQError mapped(const HTTPSFetchError& e, int64_t maxBytes) {
    switch (e.kind) {
    case HTTPSFetchError::Kind::transport: return OnlineAutoEQError::networkUnavailable{e.detail};
    case HTTPSFetchError::Kind::unacceptableResponse:
        // Status 0 stands for an answer without an HTTP status, so it is reported as a network
        // failure instead of "status 0".
        if (e.httpStatus == 0) return OnlineAutoEQError::networkUnavailable{std::string(invalidHTTPResponseDetail)};
        return OnlineAutoEQError::httpStatus{e.httpStatus};
    case HTTPSFetchError::Kind::tooLarge: return OnlineAutoEQError::responseTooLarge{maxBytes};
    }
    return OnlineAutoEQError::networkUnavailable{e.detail};
}

} // namespace

AutoEQFetch makeDefaultAutoEQFetch(std::shared_ptr<HTTPSFetcher> transport, AutoEQURLAllowList allowList) {
    return [transport = std::move(transport), allowList = std::move(allowList)](
               const std::string& url, int64_t maxBytes) -> Result<std::string, OnlineAutoEQError> {
        if (!allowList.isAllowed(url)) return makeErr(OnlineAutoEQError(OnlineAutoEQError::disallowedURL{}));
        HTTPSRequest request;
        request.url = url;
        request.headers = {{"Accept", "text/plain; charset=utf-8"},
                           {"User-Agent", std::string(AppIdentity::appName) + "/" + AppIdentity::version()}};
        // A negative cap cast straight to size_t would become a huge one, so it is turned into 0.
        request.maxBytes = maxBytes > 0 ? size_t(maxBytes) : 0;
        request.timeout = std::chrono::seconds(15);
        // The reference points at the list held by the enclosing function object, so the request
        // must not be used after this call ends.
        request.approveRedirect = [&allowList](std::string_view target) { return allowList.isAllowed(target); };
        auto response = transport->fetchResponse(request);
        if (!response) return makeErr(mapped(response.error(), maxBytes));
        if (!allowList.isAllowed(response->finalURL))
            return makeErr(OnlineAutoEQError(OnlineAutoEQError::disallowedURL{}));
        return std::move(response->body);
    };
}

} // namespace tavrix
