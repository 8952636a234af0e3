#pragma once
#include "Platform/RealtimeAnnotations.hpp"
