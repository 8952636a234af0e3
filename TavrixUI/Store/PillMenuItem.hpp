#pragma once
// One entry of a pop-up menu built from a tree of values: an action, a disabled header line, a
// submenu or a separator. The menu is filled from the tree each time it opens. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix {

/// A caller-drawn item image as premultiplied ARGB pixels, row by row. A template's colours are
/// ignored: the menu tints its shape with its own text colour for each state of the item.
struct PillMenuImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool isTemplate = false;
};

struct PillMenuItem {
    struct Action {
        std::string title;
        std::optional<std::string> subtitle;
        /// A symbol name.
        std::optional<std::string> icon;
        std::optional<PillMenuImage> customImage;
        bool checked = false;
        bool enabled = true;
        bool destructive = false;
        /// Runs on the main thread when the item is chosen.
        std::function<void()> handler;
    };
    struct Header {
        std::string title;
    };
    struct Submenu {
        std::string title;
        std::optional<std::string> icon;
        std::vector<PillMenuItem> items;
    };
    struct Separator {};

    std::variant<Action, Header, Submenu, Separator> value;
};

} // namespace tavrix
