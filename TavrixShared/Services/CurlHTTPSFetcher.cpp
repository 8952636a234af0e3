/*
 * Fetches a body over HTTPS with libcurl, one transfer per redirect step. The fetcher loops over
 * single transfers until one yields a body or an error, all under one deadline. Within a transfer,
 * libcurl passes headers and body to static callbacks that share one Transfer object; they can
 * stop it early by returning a short count and leave the reason there. The outcome is then read
 * from that object before libcurl's own result code.
 */
#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace tavrix {

namespace {

// Only a starting capacity; a smaller limit lowers it and a larger body still grows the string.
constexpr size_t kInitialBodyReserve = 8192;

// The global setup must be finished before the first handle is made, and call_once keeps fetchers
// constructed on several threads from running it twice.
void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct URLDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

/// `reference` resolved against `base` as a browser would; none when either is no URL.
std::optional<std::string> resolvedURL(const std::string& base, const std::string& reference) {
    // Setting a second URL on a handle that already holds one resolves it against the first: with
    // the path "/a/b", the reference "c" gives "/a/c". An absolute reference replaces the base.
    std::unique_ptr<CURLU, URLDeleter> url(curl_url());
    char* text = nullptr;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return std::nullopt;
    std::string out(text);
    // The text was allocated by libcurl and must go back through curl_free, after the copy is
    // made.
    curl_free(text);
    return out;
}

std::string_view trimmedBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// State of one transfer, reached by the callbacks through their user pointer. The pointers are
// borrowed from performOnce and its caller and must outlive curl_easy_perform.
struct Transfer {
    CURL* handle;
    const std::string* url;
    size_t maxBytes;
    /// Null once no further redirect may be followed.
    const std::function<bool(std::string_view)>* approveRedirect;
    std::string body;
    bool headersChecked = false;
    // Set when a callback stops the transfer for a reason of its own, since libcurl would report
    // only that the callback failed.
    std::optional<HTTPSFetchError> refusal;
    std::optional<std::string> redirectTo;
    /// The Location header of the answer being read.
    std::string location;

    // Called once the header block of the final answer is complete.
    bool acceptHeaders() {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // After a 103, for example, `headersChecked` stays false and the header block of the
        // following 200 is judged instead.
        if (status >= 100 && status < 200) return true; // an interim answer; the real one follows
        headersChecked = true;
        if (status >= 300 && status < 400 && approveRedirect && !location.empty()) {
            auto target = resolvedURL(*url, location);
            // The approver sees the resolved address, not the raw header. When it declines, the
            // code runs on to the status test, where a 302 is refused as an unacceptable response.
            if (target && (*approveRedirect)(*target)) {
                redirectTo = std::move(target);
                // Stops the transfer here, so the redirect's own body is not collected.
                return false;
            }
        }
        const char* scheme = nullptr;
        curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme);
        if (!scheme || !curl_strequal(scheme, "https") || status < 200 || status > 299) {
            refusal = HTTPSFetchError{HTTPSFetchError::Kind::unacceptableResponse,
                                      "HTTP status " + std::to_string(status), static_cast<int>(status)};
            return false;
        }
        // The length stays negative when the server declares none; the count in onBody is then
        // what enforces the limit.
        curl_off_t declared = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        // With a limit of 1000, a declared 1000 passes and 1001 is refused before any body is
        // stored. The sign test comes first because a negative value cast to unsigned would look
        // huge.
        if (declared >= 0 && static_cast<uint64_t>(declared) > maxBytes) {
            refusal = HTTPSFetchError{HTTPSFetchError::Kind::tooLarge,
                                      "declared length " + std::to_string(declared) + " bytes",
                                      static_cast<int>(status)};
            return false;
        }
        return true;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        // The blank line ends a header block. Returning 0 instead of the line's size makes libcurl
        // abort the transfer.
        if (line == "\r\n" || line == "\n") return t->acceptHeaders() ? line.size() : 0;
        // A status line opens a new block, so a Location from an interim answer cannot carry over
        // to the final one.
        if (line.starts_with("HTTP/")) t->location.clear();
        // Header names are matched without regard to case. The size test ensures there is
        // something after the nine characters of "location:".
        if (line.size() > 9 && curl_strnequal(line.data(), "location:", 9))
            t->location = trimmedBlanks(line.substr(9));
        return line.size();
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (!t->headersChecked) return 0;
        // Checked before appending: with a limit of 10 and 6 bytes held, a piece of 5 is refused
        // whole, so the body never exceeds the limit.
        if (t->body.size() + n > t->maxBytes) {
            long status = 0;
            curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
            t->refusal = HTTPSFetchError{HTTPSFetchError::Kind::tooLarge,
                                         "body larger than " + std::to_string(t->maxBytes) + " bytes",
                                         static_cast<int>(status)};
            return 0;
        }
        t->body.append(data, n);
        return n;
    }
};

/// One transfer's outcome: the body, or where an approved redirect leads.
struct Hop {
    std::string body;
    std::optional<std::string> redirectTo;
};

// Makes a fresh handle, configures it, runs it and turns the Transfer into a Hop or an error. It
// does not follow the redirect it reports; that is left to fetchResponse.
Result<Hop, HTTPSFetchError> performOnce(const HTTPSRequest& request, const std::string& url, bool mayRedirect,
                                         std::chrono::milliseconds timeLeft,
                                         const std::optional<std::filesystem::path>& trustedCertificates) {
    using Kind = HTTPSFetchError::Kind;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return makeErr(HTTPSFetchError{Kind::transport, "could not create a transfer"});
    CURL* c = easy.get();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        // On failure curl_slist_append returns null and leaves the old list intact, still owned by
        // `headers`.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            // Appending to a non-empty list returns the same head, so the pointer is released
            // first; resetting to it directly would free the list still in use.
            headers.reset(grown);
        }
        return grown != nullptr;
    };
    for (const auto& [name, value] : request.headers)
        if (!addHeader(name + ": " + value)) return makeErr(HTTPSFetchError{Kind::transport, "out of memory"});
    if (!addHeader("Cache-Control: no-cache")) return makeErr(HTTPSFetchError{Kind::transport, "out of memory"});

    // A null approver makes acceptHeaders treat every 3xx answer as unacceptable.
    Transfer transfer{c, &url, request.maxBytes, mayRedirect ? &request.approveRedirect : nullptr, {}, false,
                      std::nullopt, std::nullopt, {}};
    transfer.body.reserve(std::min(request.maxBytes, kInitialBodyReserve));
    char errorText[CURL_ERROR_SIZE] = {};
    // Kept at 1 or more because libcurl does not read 0 as an immediate time-out: for the whole
    // transfer it would mean no limit.
    const long timeoutMillis = static_cast<long>(std::max<int64_t>(timeLeft.count(), 1));

    // The chain stops at the first option that fails, and nothing is sent unless all of them were
    // accepted.
    bool configured = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
                      // Redirects are judged and followed here, one transfer each, never by libcurl.
                      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMillis) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMillis) == CURLE_OK &&
                      // No signals: the name lookup's time-out must not need SIGALRM in a
                      // multithreaded program.
                      curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::onHeader) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::onBody) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    if (configured && trustedCertificates)
        configured = curl_easy_setopt(c, CURLOPT_CAINFO, trustedCertificates->c_str()) == CURLE_OK;
    if (!configured) return makeErr(HTTPSFetchError{Kind::transport, "the transfer could not be configured"});

    const CURLcode rc = curl_easy_perform(c);
    // The callbacks' findings come before `rc`: an approved redirect or a refusal aborts the
    // transfer, so `rc` is an error even though the outcome is known.
    if (transfer.redirectTo) return Hop{{}, std::move(transfer.redirectTo)};
    if (transfer.refusal) return makeErr(*transfer.refusal);
    if (rc != CURLE_OK) {
        std::string detail = curl_easy_strerror(rc);
        // The buffer starts empty, so text in it means libcurl had more to say than the general
        // message for the code.
        if (errorText[0]) detail += std::string(": ") + errorText;
        return makeErr(HTTPSFetchError{Kind::transport, std::move(detail)});
    }
    if (!transfer.headersChecked) return makeErr(HTTPSFetchError{Kind::unacceptableResponse, "no HTTP answer"});
    return Hop{std::move(transfer.body), std::nullopt};
}

} // namespace

CurlHTTPSFetcher::CurlHTTPSFetcher(std::optional<std::filesystem::path> trustedCertificates)
    : trustedCertificates_(std::move(trustedCertificates)) {
    initializeCurlOnce();
}

Result<std::string, HTTPSFetchError> CurlHTTPSFetcher::fetch(const HTTPSRequest& request) {
    auto response = fetchResponse(request);
    if (!response) return makeErr(response.error());
    return std::move(response->body);
}

Result<HTTPSResponse, HTTPSFetchError> CurlHTTPSFetcher::fetchResponse(const HTTPSRequest& request) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all steps: with a time-out of 30 seconds, a first transfer of 12 leaves
    // 18 for the next. The steady clock keeps changes of the system time out of it.
    const Clock::time_point deadline = Clock::now() + request.timeout;
    std::string url = request.url;
    for (int redirects = 0;; ++redirects) {
        const auto timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The conversion cuts fractions, so less than one millisecond left also counts as timed
        // out.
        if (timeLeft.count() <= 0)
            return makeErr(HTTPSFetchError{HTTPSFetchError::Kind::transport, "the request timed out"});
        // Once maxHTTPSRedirects have been followed, the next transfer still runs but gets no
        // approver. If the limit were 2, a third transfer could deliver a body but not redirect
        // again.
        const bool mayRedirect = request.approveRedirect && redirects < maxHTTPSRedirects;
        auto hop = performOnce(request, url, mayRedirect, timeLeft, trustedCertificates_);
        if (!hop) return makeErr(hop.error());
        // `url` holds the address of the last transfer, so the caller learns where the body really
        // came from.
        if (!hop->redirectTo) return HTTPSResponse{std::move(hop->body), std::move(url)};
        url = std::move(*hop->redirectTo);
    }
}

} // namespace tavrix
