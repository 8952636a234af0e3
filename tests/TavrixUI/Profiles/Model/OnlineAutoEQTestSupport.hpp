/*
 * Lets the online profile tests run without a network and without touching a real cache. A test
 * scripts its replies, hands the resulting fetch function and a scratch path to the service, and
 * afterwards reads the request log. Replies and log sit behind shared pointers, so a function
 * handed out earlier sees later changes and the test sees its calls.
 */
#pragma once
// What the online profile-library tests share: a scratch cache folder, a scripted fetch that
// records what it was asked, the import's equalizer-text check, and the
// published index fixtures.

#include "TavrixShared/Support/UUID.hpp"
#include "TavrixUI/Profiles/Model/AutoEQFetch.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQService.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::test {

class ScratchFolder {
public:
    // The random UUID gives each object its own folder, so tests running at the same time do not
    // meet.
    ScratchFolder() : path_(std::filesystem::temp_directory_path() / ("tavrix-online-" + UUID::random().string())) {
        std::filesystem::create_directories(path_);
    }
    // Taking an error code makes a failed removal go unreported instead of throwing from the
    // destructor.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Answers each URL from a table (a missing URL is offline) and records every request.
class ScriptedFetch {
public:
    struct Request {
        std::string url;
        int64_t maxBytes;
        bool operator==(const Request&) const = default;
    };

    // The last reply set for a URL wins, and it is given again on every request until it is
    // replaced or forgotten.
    void answer(const std::string& url, Result<std::string, OnlineAutoEQError> reply) {
        replies_->insert_or_assign(url, std::move(reply));
    }
    void forget(const std::string& url) { replies_->erase(url); }
    const std::vector<Request>& requests() const { return *requests_; }

    AutoEQFetch fetch() const {
        // Captures the shared pointers, not this, so the function stays valid after the
        // ScriptedFetch is gone.
        return [replies = replies_, requests = requests_](const std::string& url,
                                                          int64_t maxBytes) -> Result<std::string, OnlineAutoEQError> {
            // Recorded before the lookup, so requests that end as offline are counted too.
            requests->push_back({url, maxBytes});
            const auto found = replies->find(url);
            if (found == replies->end())
                return makeErr(OnlineAutoEQError(OnlineAutoEQError::networkUnavailable{"offline"}));
            return found->second;
        };
    }

private:
    std::shared_ptr<std::map<std::string, Result<std::string, OnlineAutoEQError>>> replies_ =
        std::make_shared<std::map<std::string, Result<std::string, OnlineAutoEQError>>>();
    std::shared_ptr<std::vector<Request>> requests_ = std::make_shared<std::vector<Request>>();
};

/// The program's check: the import's own parser.
inline AutoEQProfileTextCheck equalizerTextCheck() { return parsesWith(AutoEQParser::makePresetFileParser()); }

// Ends in a newline so that tests can append further lines to it.
inline constexpr std::string_view sampleProfileText = "Preamp: -6.1 dB\nFilter 1: ON PK Fc 143 Hz Gain -5.2 dB Q 1.10\n";

// A file that cannot be opened gives an empty text, not an error.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(testpaths::sourceDir) /
                         "tests/TavrixUI/Profiles/Model/fixtures/autoeq-index" / name,
                     std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// A fixed moment for the fake clock: 2026-03-01 00:00:00 UTC.
inline std::chrono::system_clock::time_point fixedNow() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'772'323'200));
}

} // namespace tavrix::test
