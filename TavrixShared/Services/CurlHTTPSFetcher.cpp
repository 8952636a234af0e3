#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace tavrix {

namespace {

constexpr size_t kInitialBodyReserve = 8192;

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

struct Transfer {
    CURL* handle;
    size_t maxBytes;
    std::string body;
    bool headersChecked = false;
    std::optional<HTTPSFetchError> refusal;

    // Called once the header block of the final answer is complete.
    bool acceptHeaders() {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200) return true; // an interim answer; the real one follows
        headersChecked = true;
        const char* scheme = nullptr;
        curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme);
        if (!scheme || !curl_strequal(scheme, "https") || status < 200 || status > 299) {
            refusal = HTTPSFetchError{HTTPSFetchError::Kind::unacceptableResponse,
                                      "HTTP status " + std::to_string(status)};
            return false;
        }
        curl_off_t declared = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared >= 0 && static_cast<uint64_t>(declared) > maxBytes) {
            refusal = HTTPSFetchError{HTTPSFetchError::Kind::tooLarge,
                                      "declared length " + std::to_string(declared) + " bytes"};
            return false;
        }
        return true;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        if (line == "\r\n" || line == "\n") return t->acceptHeaders() ? line.size() : 0;
        return line.size();
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (!t->headersChecked) return 0;
        if (t->body.size() + n > t->maxBytes) {
            t->refusal = HTTPSFetchError{HTTPSFetchError::Kind::tooLarge,
                                         "body larger than " + std::to_string(t->maxBytes) + " bytes"};
            return 0;
        }
        t->body.append(data, n);
        return n;
    }
};

} // namespace

CurlHTTPSFetcher::CurlHTTPSFetcher(std::optional<std::filesystem::path> trustedCertificates)
    : trustedCertificates_(std::move(trustedCertificates)) {
    initializeCurlOnce();
}

Result<std::string, HTTPSFetchError> CurlHTTPSFetcher::fetch(const HTTPSRequest& request) {
    using Kind = HTTPSFetchError::Kind;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return makeErr(HTTPSFetchError{Kind::transport, "could not create a transfer"});
    CURL* c = easy.get();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
        return grown != nullptr;
    };
    for (const auto& [name, value] : request.headers)
        if (!addHeader(name + ": " + value)) return makeErr(HTTPSFetchError{Kind::transport, "out of memory"});
    if (!addHeader("Cache-Control: no-cache")) return makeErr(HTTPSFetchError{Kind::transport, "out of memory"});

    Transfer transfer{c, request.maxBytes, {}, false, std::nullopt};
    transfer.body.reserve(std::min(request.maxBytes, kInitialBodyReserve));
    char errorText[CURL_ERROR_SIZE] = {};
    const long timeoutSeconds = static_cast<long>(request.timeout.count());

    bool configured = curl_easy_setopt(c, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) == CURLE_OK &&
                      curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds) == CURLE_OK &&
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
    if (configured && trustedCertificates_)
        configured = curl_easy_setopt(c, CURLOPT_CAINFO, trustedCertificates_->c_str()) == CURLE_OK;
    if (!configured) return makeErr(HTTPSFetchError{Kind::transport, "the transfer could not be configured"});

    const CURLcode rc = curl_easy_perform(c);
    if (transfer.refusal) return makeErr(*transfer.refusal);
    if (rc != CURLE_OK) {
        std::string detail = curl_easy_strerror(rc);
        if (errorText[0]) detail += std::string(": ") + errorText;
        return makeErr(HTTPSFetchError{Kind::transport, std::move(detail)});
    }
    if (!transfer.headersChecked) return makeErr(HTTPSFetchError{Kind::unacceptableResponse, "no HTTP answer"});
    return std::move(transfer.body);
}

} // namespace tavrix
