/*
 * Formats a time point as UTC text by splitting it into a calendar date and a time of day.
 */
#include "TavrixShared/Support/ISO8601.hpp"

#include <cstdio>

namespace tavrix {

std::string iso8601UTC(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Flooring also rounds down before 1970: half a second before the epoch gives 23:59:59 on
    // 1969-12-31, not negative clock fields.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

} // namespace tavrix
