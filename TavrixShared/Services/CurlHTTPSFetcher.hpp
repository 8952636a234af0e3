#pragma once
// The HTTPS fetcher on libcurl. Every request gets its own handle, released before `fetch`
// returns: HTTPS only, TLS 1.2 or later with the peer verified, no redirect followed, no
// cookie engine, no cache, "Cache-Control: no-cache" so no cache on the way answers either.
// The answer is checked as soon as its headers are in: status 200 to 299 and a declared
// length within the cap, before any body byte is taken.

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

private:
    std::optional<std::filesystem::path> trustedCertificates_;
};

} // namespace tavrix
