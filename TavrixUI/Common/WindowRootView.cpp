#include "TavrixUI/Common/WindowRootView.hpp"
