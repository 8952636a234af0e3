#pragma once
// One string table of a language folder (Localizable.strings, InfoPlist.strings). The format:
//   /* a comment */
//   "key" = "text";
// entries separated by white space and comments (/* */ or // to the end of the line), keys and
// texts in double quotes with the escapes \" \\ \n \t \r \0 and \uXXXX (UTF-16, pairs joined).
// A table with a syntax fault is rejected whole, so a bad table reads as missing rather than
// half-right. Tables are merged by joining lines, so a key may appear more than once: the last
// text wins, and keys given different texts are listed in `conflictingKeys`.

#include "Platform/Result.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct StringTableError {
    size_t line = 0; ///< 1-based; 0 when the file could not be read
    std::string message;
};

inline constexpr size_t kMaxStringTableBytes = 8 << 20;

class StringTable {
public:
    static Result<StringTable, StringTableError> parse(std::string_view text);
    static Result<StringTable, StringTableError> load(const std::filesystem::path& file);

    /// The text of a key, or null when the table lacks it.
    const std::string* find(std::string_view key) const;
    const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }
    const std::vector<std::string>& conflictingKeys() const { return conflicts_; }

private:
    std::map<std::string, std::string, std::less<>> entries_;
    std::vector<std::string> conflicts_;
};

} // namespace tavrix
