#pragma once
// Text that comes from the system as bytes (process names, device names, bundle identifiers)
// made valid UTF-8 where it enters the program, so nothing downstream meets ill-formed text.
// Paths stay bytes while they are used to reach files; only their shown copies are repaired.

#include <string>
#include <string_view>

namespace tavrix::text {

/// The bytes as UTF-8: well-formed sequences are kept, and each maximal ill-formed part (an
/// unexpected byte, or the longest start of a sequence that cannot be completed) becomes one
/// U+FFFD, as the Unicode standard recommends.
std::string validUTF8(std::string_view bytes);

} // namespace tavrix::text
