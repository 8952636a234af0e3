#pragma once
// The screen rectangle at which the UI places the mixer popover: points in global screen
// coordinates, origin at the lower-left corner of the primary screen, y growing upwards.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

struct IPCAnchorRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    template <class Self, class F> static void fields(Self& s, F&& f) {
        f("x", s.x);
        f("y", s.y);
        f("width", s.width);
        f("height", s.height);
    }

    bool operator==(const IPCAnchorRect&) const = default;
};

template <> struct json::Codec<IPCAnchorRect> {
    static IPCAnchorRect decode(const Value& v, const Path& p);
    static Value encode(const IPCAnchorRect& r, const Path& p);
};

} // namespace tavrix
