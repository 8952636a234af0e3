#pragma once
// What a test of the whole popover sets first: the UI bundle's resources, and every ease and
// spring of the popover at no length, so a change shows at once.

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixUI/Mixer/AdaptiveMicrophoneBar.hpp"
#include "TavrixUI/Mixer/AppRowBase.hpp"
#include "TavrixUI/Mixer/MasterVolumeTrack.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TestSupport/TestPaths.hpp"

#include <filesystem>

namespace tavrix::test {

inline void preparePopoverTest() {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    AppRowBase::focusEaseSeconds = 0;
    SectionReveal::fadeSeconds = 0;
    MasterVolumeTrack::easeSeconds = 0;
    AdaptiveMicrophoneBar::springSeconds = 0;
    MixerPopoverView::springSeconds = 0;
}

} // namespace tavrix::test
