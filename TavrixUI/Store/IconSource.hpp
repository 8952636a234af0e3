#pragma once
// Where the icon cache gets application icons and how it rasterizes them. The toolkit side
// implements it; the cache only keeps the images it returns. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>

namespace tavrix {

/// An image made by the toolkit side, opaque to the model.
class PlatformImage {
public:
    virtual ~PlatformImage() = default;
};
using PlatformImageRef = std::shared_ptr<const PlatformImage>;

class IconSource {
public:
    virtual ~IconSource() = default;
    /// The icon of the application at a bundle or executable path; null when there is none.
    virtual PlatformImageRef iconForFile(std::string_view path) = 0;
    /// The icon of the running application with this process id; null when none runs.
    virtual PlatformImageRef iconForRunningApplication(int32_t pid) = 0;
    /// The icon drawn into a 48 × 48-pixel bitmap, returned as a 24 × 24-point image; null when
    /// drawing fails.
    virtual PlatformImageRef rasterize(const PlatformImage& icon) = 0;
};

} // namespace tavrix
