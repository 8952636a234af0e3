#pragma once
// One scroll of a card control in a table: from a value, by a delta, to the expected value.

namespace tavrix::test {

struct ScrollCase {
    double from, delta;
    bool precise, fine;
    double expected;
    bool haptic;
};

} // namespace tavrix::test
