#pragma once
// The measurement-source chips of the online tab: all sources, one chip for each of five
// well-known sources, and every other source. A chip keeps the entries whose source label,
// lowered, equals its own exactly. Pure: any thread.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <string>
#include <string_view>

namespace tavrix {

/// The chips in the order shown.
enum class AutoEQSourceFilter { all, pellucor, ostrevin, rtings, innerfidelity, superReview, other };

template <> struct json::EnumCases<AutoEQSourceFilter> {
    static constexpr std::array cases = {
        std::pair{AutoEQSourceFilter::all, std::string_view("all")},
        std::pair{AutoEQSourceFilter::pellucor, std::string_view("pellucor")},
        std::pair{AutoEQSourceFilter::ostrevin, std::string_view("ostrevin")},
        std::pair{AutoEQSourceFilter::rtings, std::string_view("rtings")},
        std::pair{AutoEQSourceFilter::innerfidelity, std::string_view("innerfidelity")},
        std::pair{AutoEQSourceFilter::superReview, std::string_view("superReview")},
        std::pair{AutoEQSourceFilter::other, std::string_view("other")},
    };
};

/// The chip of a source: one of the five named chips when its lowered label is that chip's,
/// else `other`. Never `all`.
AutoEQSourceFilter autoEQSourceChip(std::string_view source);

/// `all` keeps everything.
bool matches(AutoEQSourceFilter filter, std::string_view source);

/// The chip's caption; the named chips show the sources' own labels.
std::string chipLabel(AutoEQSourceFilter filter, AppLanguage lang);

} // namespace tavrix
