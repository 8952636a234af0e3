#pragma once
// Bounded reading and checking of files and texts from outside, so that a huge, special or
// unreadable file is refused before anything parses it. Members of the InputSanitizer
// namespace. Any thread; the file reads block the caller until done.

#include "TavrixShared/Model/InputValidationError.hpp"
#include "Platform/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrix::InputSanitizer {

/// The bytes of a regular file of at most `maxBytes` bytes. A directory, device, pipe, socket
/// or symbolic link is `invalidRegularFile`; a file over the limit is `inputTooLarge` and is
/// never read beyond `maxBytes` + 1 bytes; a missing or unopenable file is `unreadableFile`.
/// No descriptor stays open.
Result<std::string, InputValidationError> readBoundedDataFile(const std::filesystem::path& file, int64_t maxBytes);

/// `readBoundedDataFile`, then the bytes as UTF-8 text; bytes that are not valid UTF-8 are
/// `unreadableFile`.
Result<std::string, InputValidationError> readBoundedTextFile(const std::filesystem::path& file, int64_t maxBytes);

/// One pass over the text, stopping at the first limit passed: the UTF-8 size (checked before
/// anything else), then in text order the number of lines (a line ends at LF, CR, CR LF,
/// U+2028 or U+2029; a break at the end still counts) and, when `enforceLineLength`, the
/// Unicode scalars of one line.
Status<InputValidationError> validateTextBounds(std::string_view text, int64_t maxBytes, int64_t maxLines,
                                                int64_t maxLineChars, bool enforceLineLength);

} // namespace tavrix::InputSanitizer
