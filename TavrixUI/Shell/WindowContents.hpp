#pragma once
// Registers the root view of every window family that has one; the others keep a stub.

namespace tavrix {

class WindowContentRegistry;

void registerWindowContents(WindowContentRegistry& registry);

} // namespace tavrix
