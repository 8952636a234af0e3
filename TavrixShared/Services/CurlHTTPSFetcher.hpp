#pragma once
// The HTTPS fetcher on libcurl. Every transfer gets its own handle, released before `fetch`
// returns: HTTPS only, TLS 1.2 or later with the peer verified, no cookie engine, no cache,
// "Cache-Control: no-cache" so no cache on the way answers either. A redirect is followed only
// when the request's judge approves its target, each hop a fresh transfer within the one
// time-out. The answer is checked as soon as its headers are in: status 200 to 299 and a
// declared length within the cap, before any body byte is taken.

#include "TavrixShared/Services/HTTPSFetcher.hpp"

#include <filesystem>
#include <optional>

namespace tavrix {

class CurlHTTPSFetcher final : public HTTPSFetcher {
public:
    /// `trustedCertificates`: a PEM file trusted in place of the system's authorities; for a
    /// test server with a throwaway certificate only.
    explicit CurlHTTPSFetcher(std::optional<std::filesystem::path> trustedCertificates = std::nullopt);

    Result<std::string, HTTPSFetchError> fetch(const HTTPSRequest& request) override;
    Result<HTTPSResponse, HTTPSFetchError> fetchResponse(const HTTPSRequest& request) override;

private:
    std::optional<std::filesystem::path> trustedCertificates_;
};

} // namespace tavrix
