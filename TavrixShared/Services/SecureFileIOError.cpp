/*
 * Turns a failed private file operation into one fixed English sentence for the log. A visitor
 * with one overload per failure case picks the text, and the cases that carry an errno share a
 * helper that appends it.
 */
#include "TavrixShared/Services/SecureFileIOError.hpp"

namespace tavrix {

namespace {

struct Describe {
    // The text passed in ends inside an open parenthesis, which this closes: code 28 after the
    // write text gives "Could not write private file data (errno=28)."
    static std::string withCode(const char* text, int32_t code) {
        return std::string(text) + std::to_string(code) + ").";
    }
    std::string operator()(const SecureFileIOError::symlinkTargetRejected& c) const {
        return "Refused to write through symbolic link '" + c.name + "'.";
    }
    std::string operator()(const SecureFileIOError::directoryCreationFailed& c) const {
        return withCode("Could not create private directory (errno=", c.code);
    }
    std::string operator()(const SecureFileIOError::openFailed& c) const {
        return withCode("Could not create private file (errno=", c.code);
    }
    std::string operator()(const SecureFileIOError::chmodFailed& c) const {
        return withCode("Could not enforce private file permissions (errno=", c.code);
    }
    std::string operator()(const SecureFileIOError::writeFailed& c) const {
        return withCode("Could not write private file data (errno=", c.code);
    }
    std::string operator()(const SecureFileIOError::fsyncFailed& c) const {
        return withCode("Could not flush private file to disk (errno=", c.code);
    }
    std::string operator()(const SecureFileIOError::renameFailed& c) const {
        return withCode("Could not atomically replace private file (errno=", c.code);
    }
};

} // namespace

// std::visit needs an overload for each alternative, so a case added to the variant without a text
// does not compile.
std::string SecureFileIOError::errorDescription() const { return std::visit(Describe{}, value); }

} // namespace tavrix
