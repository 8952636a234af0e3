#pragma once
// Whether an output device is worn on the head: the headphone jack's data source, the built-in
// headphone output, words in the name in several languages and model names, speaker words
// that rule it out, and finally Bluetooth as the tie-breaker (a wireless device with a neutral
// name is more often a headset than a speaker). Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrix {

/// Lower-case, matched as substrings of the lower-cased name, in this order.
inline constexpr std::array<std::string_view, 40> headphoneNameWords = {
    "headphone",      "headset",          "earphone",         "earbud",         "in-ear",    "iem",
    "airpods",        "earpods",          "beats",            "buds",           "pods",      "freebuds",
    "wh-1000",        "wf-1000",          "quietcomfort",     "bose qc",        "bose nc",   "momentum",
    "px7",            "px8",              "pi7",              "pi8",            "h95",       "beoplay",
    "bathys",         "hyperx",           "steelseries",      "blackshark",     "krakens",   "g pro",
    "shokz",          "openrun",          "nothing ear",      "наушник",        "навушник",  "sonos ace",
    "marshall major", "marshall monitor", "marshall motif",   "marshall minor",
};

inline constexpr std::array<std::string_view, 29> speakerNameWords = {
    "beosound",  "beolit",    "jbl flip", "jbl charge", "jbl pulse", "jbl clip",  "jbl go",      "jbl xtreme",
    "jbl boombox", "soundlink", "wonderboom", "megaboom", "emberton", "willen",   "stockwell",   "stanmore",
    "acton",     "woburn",    "kilburn",  "tufton",     "sonos",     "homepod",   "tribit",      "soundcore",
    "harman",    "yandex",    "speaker",  "колонка",    "jabra speak",
};

/// `dataSource` is the output scope's data source, none when unreadable.
bool isHeadphoneDevice(std::string_view name, std::string_view uid, bool isBluetooth,
                       std::optional<std::uint32_t> dataSource);

} // namespace tavrix
