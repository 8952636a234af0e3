/*
 * Tests the function built by makeDefaultAutoEQFetch without any network. A scripted transport
 * stands in for the HTTPS layer, handing back a chosen outcome and recording what it was asked.
 * One test walks the transport outcomes and compares the resulting OnlineAutoEQError or body; the
 * other inspects the recorded request, its redirect rule and the refusal of a URL off the
 * allow-list.
 */
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Profiles/Model/AutoEQFetch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tavrix {
namespace {

/// Answers every request with one scripted outcome and keeps the last request.
class ScriptedTransport final : public HTTPSFetcher {
public:
    explicit ScriptedTransport(Result<HTTPSResponse, HTTPSFetchError> outcome) : outcome_(std::move(outcome)) {}
    Result<std::string, HTTPSFetchError> fetch(const HTTPSRequest&) override {
        // This overload yields only a body, with no URL to check against the allow-list, so
        // reaching it fails the test.
        ADD_FAILURE() << "the fetch needs the answering URL";
        return makeErr(HTTPSFetchError{HTTPSFetchError::Kind::transport, "unused"});
    }
    Result<HTTPSResponse, HTTPSFetchError> fetchResponse(const HTTPSRequest& request) override {
        last = request;
        ++calls;
        // Returns a copy, so repeated calls get the same answer.
        return outcome_;
    }
    std::optional<HTTPSRequest> last;
    int calls = 0;

private:
    Result<HTTPSResponse, HTTPSFetchError> outcome_;
};

const std::string base(autoEQResultsBaseURL);
const std::string indexURL = base + "INDEX.md";

TEST(AutoEQDefaultFetch, TransportOutcomesMapToTheOnlineErrors) {
    using Kind = HTTPSFetchError::Kind;
    using E = OnlineAutoEQError;
    struct Row {
        const char* label;
        Result<HTTPSResponse, HTTPSFetchError> outcome;
        Result<std::string, OnlineAutoEQError> expected;
    };
    // A failure with a status keeps it, as 503 becomes httpStatus{503}, while one without a status
    // becomes networkUnavailable with a fixed text. The too-large row carries status 200 yet must
    // report the 4096-byte cap. In the last row the transport succeeds, but the answering URL is
    // off the list, so the body is withheld.
    const Row rows[] = {
        {"body", HTTPSResponse{"text", indexURL}, std::string("text")},
        {"transport", makeErr(HTTPSFetchError{Kind::transport, "Could not resolve host"}),
         makeErr(E(E::networkUnavailable{"Could not resolve host"}))},
        {"status", makeErr(HTTPSFetchError{Kind::unacceptableResponse, "HTTP status 503", 503}),
         makeErr(E(E::httpStatus{503}))},
        {"redirect not followed", makeErr(HTTPSFetchError{Kind::unacceptableResponse, "HTTP status 302", 302}),
         makeErr(E(E::httpStatus{302}))},
        {"no HTTP answer", makeErr(HTTPSFetchError{Kind::unacceptableResponse, "no HTTP answer"}),
         makeErr(E(E::networkUnavailable{"Invalid HTTP response"}))},
        {"too large", makeErr(HTTPSFetchError{Kind::tooLarge, "body larger than 4096 bytes", 200}),
         makeErr(E(E::responseTooLarge{4096}))},
        {"answered from outside", HTTPSResponse{"text", "https://example.org/INDEX.md"}, makeErr(E(E::disallowedURL{}))},
    };
    for (const Row& row : rows) {
        auto transport = std::make_shared<ScriptedTransport>(row.outcome);
        const auto got = makeDefaultAutoEQFetch(transport, AutoEQURLAllowList())(indexURL, 4096);
        // Must be an ASSERT: the branches below read the value or the error of both results, which
        // is valid only when they agree on success.
        ASSERT_EQ(got.ok(), row.expected.ok()) << row.label;
        if (got.ok())
            EXPECT_EQ(*got, *row.expected) << row.label;
        else
            EXPECT_EQ(got.error(), row.expected.error()) << row.label;
    }
}

TEST(AutoEQDefaultFetch, SendsOneCappedGETWithItsHeadersAndJudgesRedirectsByTheAllowList) {
    auto transport = std::make_shared<ScriptedTransport>(HTTPSResponse{"text", indexURL});
    // The same fetch and transport serve the whole test, so the call count at the end covers both
    // fetches.
    const auto fetch = makeDefaultAutoEQFetch(transport, AutoEQURLAllowList());
    ASSERT_TRUE(fetch(indexURL, 2'621'440));
    ASSERT_TRUE(transport->last);
    // Refers into the transport's stored request, which another call reaching the transport would
    // overwrite.
    const HTTPSRequest& request = *transport->last;
    EXPECT_EQ(request.url, indexURL);
    // 2'621'440 is 2.5 * 1024 * 1024, and the caller's cap must reach the transport unchanged.
    EXPECT_EQ(request.maxBytes, 2'621'440u);
    EXPECT_EQ(request.timeout, std::chrono::seconds(15));
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Accept", "text/plain; charset=utf-8"}, {"User-Agent", "Tavrix/" + AppIdentity::version()}};
    EXPECT_EQ(request.headers, headers);
    ASSERT_TRUE(request.approveRedirect);
    EXPECT_TRUE(request.approveRedirect(base + "src/over-ear/M/M%20ParametricEQ.txt"));
    EXPECT_FALSE(request.approveRedirect("https://example.org/results/INDEX.md"));
    // The bare base URL is refused although the accepted URL above begins with it, so sharing the
    // prefix is not enough.
    EXPECT_FALSE(request.approveRedirect(base));

    EXPECT_EQ(fetch("https://example.org/INDEX.md", 10).error(), OnlineAutoEQError(OnlineAutoEQError::disallowedURL{}));
    // Still 1 after two fetches, since the second ended before reaching the transport.
    EXPECT_EQ(transport->calls, 1) << "a URL off the list is refused before any request";
}

} // namespace
} // namespace tavrix
