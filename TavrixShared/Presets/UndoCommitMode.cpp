#include "TavrixShared/Presets/UndoCommitMode.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <array>

namespace tavrix {

namespace {
constexpr std::array<std::string_view, 3> kCaseNames = {"none", "discrete", "coalesced"};
} // namespace

UndoCommitMode json::Codec<UndoCommitMode>::decode(const Value& v, const Path& p) {
    const CaseEntry e = readCase(v, p, kCaseNames);
    if (e.name == "none") return UndoCommitMode::None{};
    if (e.name == "discrete") return UndoCommitMode::Discrete{};
    const ObjectReader r(*e.payload, e.path);
    return UndoCommitMode::Coalesced{r.required<std::string>("key")};
}

json::Value json::Codec<UndoCommitMode>::encode(const UndoCommitMode& m, const Path& p) {
    const std::string_view name = kCaseNames[m.value.index()];
    ObjectWriter w(p.key(name));
    if (const auto* c = std::get_if<UndoCommitMode::Coalesced>(&m.value)) w.set("key", c->key);
    return writeCase(name, w.take());
}

} // namespace tavrix
