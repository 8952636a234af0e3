#pragma once
// Which URLs the online profile library may ever request: files strictly inside one results
// folder, over HTTPS, on that folder's host. Checked before every request, on every redirect
// and on the URL that finally answers. Pure and immutable: any thread.

#include <string>
#include <string_view>

namespace tavrix {

/// The published results folder the online tab reads: its host is the only host contacted.
inline constexpr std::string_view autoEQResultsBaseURL =
    "https://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/";

class AutoEQURLAllowList {
public:
    /// `baseURL`: an absolute https URL of a folder, ending with "/". Anything else is a
    /// configuration fault and stops the program.
    explicit AutoEQURLAllowList(std::string_view baseURL = autoEQResultsBaseURL);

    /// In order, the first failing check refuses: the scheme, lowered, is "https"; the host,
    /// lowered, is the base's; the port is absent, 443 or the base's own; no user, password,
    /// query or fragment (an empty one counts); none of "..", "%2e%2e", "%2e.", ".%2e", "\",
    /// "%5c", "%2f", "%00", NUL, CR or LF in the lowered text; the text begins with the base
    /// exactly; the decoded path with "." segments resolved lies strictly below the base path.
    bool isAllowed(std::string_view url) const;

    const std::string& baseURL() const { return baseURL_; }

private:
    std::string baseURL_;
    std::string host_;
    std::string port_;
    std::string basePath_;
};

} // namespace tavrix
