/*
 * Reading and writing share one table of cases, so a name or payload changed there changes both
 * directions at once.
 */
#include "TavrixShared/Presets/UndoCommitMode.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

#include <array>

namespace tavrix {

namespace {
// Names and field visitors follow the order of the alternatives in UndoCommitMode::Case; only the
// third has a field to visit.
constexpr json::Cases modeCases{
    std::array<std::string_view, 3>{"none", "discrete", "coalesced"},
    std::tuple{json::noFields, json::noFields, [](auto& c, auto&& f) { f("key", c.key); }}};
} // namespace

UndoCommitMode json::Codec<UndoCommitMode>::decode(const Value& v, const Path& p) {
    return decodeCases<UndoCommitMode::Case>(v, p, modeCases);
}

json::Value json::Codec<UndoCommitMode>::encode(const UndoCommitMode& m, const Path& p) {
    return encodeCases(m.value, p, modeCases);
}

} // namespace tavrix
