#pragma once
// While it lives, the main bundle is the built UI bundle (its symbol images) and the texts come
// from the source tree's tables, so a view test draws symbols and reads this change's English.

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/TestPaths.hpp"

#include <filesystem>

namespace tavrix::test {

struct UIBundleScope {
    UIBundleScope() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
    }
    ~UIBundleScope() {
        L10n::setResourcesDirectoryOverride(std::nullopt);
        Bundle::setMainBundlePath(std::nullopt);
    }
    UIBundleScope(const UIBundleScope&) = delete;
    UIBundleScope& operator=(const UIBundleScope&) = delete;
};

} // namespace tavrix::test
