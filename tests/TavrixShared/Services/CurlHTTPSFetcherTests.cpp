// The real fetcher against a TLS server on 127.0.0.1 whose throwaway certificate is made when
// the tests start; only these tests trust it.
#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"
#include "TavrixShared/Services/LocalTLSServer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
using Kind = HTTPSFetchError::Kind;
using test::answer;
using test::LocalTLSServer;

// Shares one certificate among the tests of the suite, while each test starts its own server and
// fetcher with it.
class CurlHTTPSFetcherTest : public testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite, so the certificate is not
    // made anew for each one.
    static void SetUpTestSuite() { certificate_ = std::make_unique<test::ThrowawayCertificate>(); }
    static void TearDownTestSuite() { certificate_.reset(); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no server is started with
        // a certificate that was not made.
        ASSERT_TRUE(certificate_->made()) << "the openssl command could not make a certificate";
    }

    static fs::path cert() { return certificate_->cert(); }
    static fs::path key() { return certificate_->key(); }
    // Leaves approveRedirect unset, so a request built here follows no redirect until a test adds
    // a judge. The cap of 131072 bytes is what the body sizes in the first test are measured
    // against.
    static HTTPSRequest request(std::string url) {
        HTTPSRequest r;
        r.url = std::move(url);
        r.headers = {{"Accept", "text/xml"}, {"User-Agent", "Tavrix/1.0"}};
        r.maxBytes = 131072;
        return r;
    }

    static inline std::unique_ptr<test::ThrowawayCertificate> certificate_;
};

TEST_F(CurlHTTPSFetcherTest, AcceptsOnlySuccessfulAnswersWithinTheCapAndFollowsNoRedirect) {
    // One body exactly at the cap and one a single byte over it pin the limit as inclusive. Both
    // are declared before the server, whose handler refers to them, and so are destroyed after it.
    const std::string exact(131072, 'x');
    const std::string over(131073, 'x');
    LocalTLSServer server(cert(), key(), [&](const std::string& path) {
        if (path == "/ok") return answer("200 OK", "<rss/>");
        if (path == "/exact") return answer("200 OK", exact, false);
        if (path == "/over") return answer("200 OK", over, false);
        // Declares one byte too many but sends ten: only the declared length can refuse it.
        if (path == "/declared") return answer("200 OK", "0123456789", false, "Content-Length: 131073\r\n");
        if (path == "/moved") return answer("301 Moved Permanently", "", true, "Location: /ok\r\n");
        return answer("404 Not Found", "none");
    });
    ASSERT_TRUE(server.ready());
    CurlHTTPSFetcher fetcher(cert());

    struct Row {
        const char* path;
        // When a size is given, the two fields below are not looked at.
        std::optional<size_t> bodySize; ///< none: the fetch must fail with `kind` and `status`
        Kind kind = Kind::transport;
        int status = 0;
    };
    // The six bytes for /ok are the length of "<rss/>". The two oversized rows expect status 200
    // with tooLarge: the cap is enforced even on an answer that is otherwise a success, and the
    // error still carries its status.
    const Row rows[] = {
        {"/ok", 6},
        {"/exact", 131072},
        {"/over", std::nullopt, Kind::tooLarge, 200},
        {"/declared", std::nullopt, Kind::tooLarge, 200},
        {"/moved", std::nullopt, Kind::unacceptableResponse, 301},
        {"/missing", std::nullopt, Kind::unacceptableResponse, 404},
    };
    for (const Row& row : rows) {
        const auto result = fetcher.fetch(request(server.url(row.path)));
        if (row.bodySize) {
            // The streamed text is evaluated only when the assertion fails, so error() is not
            // called on a result that holds a body.
            ASSERT_TRUE(result) << row.path << ": " << result.error().detail;
            EXPECT_EQ(result->size(), *row.bodySize) << row.path;
        } else {
            ASSERT_FALSE(result) << row.path;
            EXPECT_EQ(result.error().kind, row.kind) << row.path << ": " << result.error().detail;
            EXPECT_EQ(result.error().httpStatus, row.status) << row.path;
        }
    }
    const auto requests = server.requests();
    // One request for each row: had /moved been followed, a second GET /ok would make seven
    // instead of six.
    ASSERT_EQ(requests.size(), std::size(rows)) << "the redirect must not be followed";
    // Requests are kept in the order of the rows, so the first is the one for /ok. Cache-Control
    // is not among the headers that request() sets, so the fetcher has to add it by itself.
    EXPECT_TRUE(requests[0].starts_with("GET /ok HTTP/1.1\r\n"));
    EXPECT_NE(requests[0].find("\r\nAccept: text/xml\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Tavrix/1.0\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
}

TEST_F(CurlHTTPSFetcherTest, FollowsOnlyApprovedRedirectsAtMostFiveTimesAndReportsTheFinalURL) {
    LocalTLSServer server(cert(), key(), [](const std::string& path) {
        // A relative target: "next" resolved against /in/start gives /in/next, the full URL the
        // judge must be shown.
        if (path == "/in/start") return answer("302 Found", "", true, "Location: next\r\n");
        if (path == "/in/next") return answer("200 OK", "landed");
        if (path == "/in/leave") return answer("302 Found", "", true, "Location: /out/file\r\n");
        // Each answer leads to a longer path, so no URL comes twice and only a count of redirects
        // can end the chain.
        if (path.starts_with("/in/loop")) // /in/loop -> /in/loop1 -> /in/loop11 ...
            return answer("307 Temporary Redirect", "", true, "Location: " + path + "1\r\n");
        return answer("200 OK", "outside");
    });
    ASSERT_TRUE(server.ready());
    CurlHTTPSFetcher fetcher(cert());
    std::vector<std::string> asked;
    const std::string inside = server.url("/in/");
    // Builds a request whose judge notes each target in asked and approves those below /in/. The
    // judge holds references to asked and inside, so such a request must not outlive them.
    auto judged = [&](const std::string& path) {
        HTTPSRequest r = request(server.url(path));
        r.approveRedirect = [&](std::string_view target) {
            asked.emplace_back(target);
            return target.starts_with(inside);
        };
        return r;
    };

    const auto followed = fetcher.fetchResponse(judged("/in/start"));
    ASSERT_TRUE(followed) << followed.error().detail;
    EXPECT_EQ(*followed, (HTTPSResponse{"landed", server.url("/in/next")}));
    EXPECT_EQ(asked, std::vector<std::string>{server.url("/in/next")}) << "the target is resolved before it is judged";

    // A refusal by the judge ends the fetch with the redirect's own status, not with a transport
    // error.
    const auto refused = fetcher.fetchResponse(judged("/in/leave"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::unacceptableResponse);
    EXPECT_EQ(refused.error().httpStatus, 302);

    // The earlier fetches left their targets in asked, so it is emptied. The server's list keeps
    // growing, so the loop's requests are counted as a difference.
    asked.clear();
    const size_t before = server.requests().size();
    const auto looping = fetcher.fetchResponse(judged("/in/loop"));
    ASSERT_FALSE(looping);
    EXPECT_EQ(looping.error().httpStatus, 307);
    // With a limit of five, the judge is asked five times and the server sees six requests: the
    // first one and five followed. The sixth redirect is refused without asking.
    EXPECT_EQ(asked.size(), size_t(maxHTTPSRedirects));
    EXPECT_EQ(server.requests().size() - before, size_t(maxHTTPSRedirects) + 1);

    const auto unjudged = fetcher.fetch(request(server.url("/in/start")));
    ASSERT_FALSE(unjudged) << "without a judge no redirect is followed";
    EXPECT_EQ(unjudged.error().httpStatus, 302);
    // Covers the whole test: neither the refused redirect nor any other fetch may have reached a
    // path below /out/.
    for (const std::string& head : server.requests()) EXPECT_FALSE(head.starts_with("GET /out/")) << head;
}

TEST_F(CurlHTTPSFetcherTest, RefusesOldTLSUntrustedCertificatesAndPlainHTTP) {
    const auto ok = [](const std::string&) { return answer("200 OK", "<rss/>"); };
    {
        // The fetcher used here trusts the certificate, so the refusal can only come from the
        // protocol version. No request arrives because the handshake fails before any HTTP is
        // sent.
        LocalTLSServer oldTLS(cert(), key(), ok, TLS1_1_VERSION);
        ASSERT_TRUE(oldTLS.ready());
        const auto result = CurlHTTPSFetcher(cert()).fetch(request(oldTLS.url("/feed")));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, Kind::transport);
        EXPECT_TRUE(oldTLS.requests().empty());
    }
    LocalTLSServer server(cert(), key(), ok);
    ASSERT_TRUE(server.ready());
    // Built without the certificate, unlike the other fetchers here. The connection is opened and
    // counted, but verification fails before a request goes out.
    const auto untrusted = CurlHTTPSFetcher().fetch(request(server.url("/feed")));
    ASSERT_FALSE(untrusted) << "a certificate no authority signed must fail verification";
    EXPECT_EQ(untrusted.error().kind, Kind::transport);

    // The same address with the http scheme. The connection count staying at one shows that it is
    // refused before connecting.
    const auto plain = CurlHTTPSFetcher(cert()).fetch(request(server.url("/feed", "http")));
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().kind, Kind::transport);
    EXPECT_EQ(server.connections(), 1) << "only the untrusted attempt may have connected";
    EXPECT_TRUE(server.requests().empty());

    // The counterpart to the refusals: the same server answers a fetcher that trusts it, so the
    // failures above were not caused by the server.
    const auto trusted = CurlHTTPSFetcher(cert()).fetch(request(server.url("/feed")));
    ASSERT_TRUE(trusted) << trusted.error().detail;
    EXPECT_EQ(*trusted, "<rss/>");
}

} // namespace
} // namespace tavrix
