#pragma once
// Time stamps for logs and records: ISO 8601 in UTC, to the second ("2026-03-01T14:05:09Z").

#include <chrono>
#include <string>

namespace tavrix {

/// The time in UTC with a "Z" suffix; fractions of a second are dropped (rounded down).
std::string iso8601UTC(std::chrono::system_clock::time_point time);

} // namespace tavrix
