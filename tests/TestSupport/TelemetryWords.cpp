/*
 * Maps the region's descriptor a second time, read-only and shared, so that what the writer stores
 * later shows up in each read.
 */
#include "TestSupport/TelemetryWords.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace tavrix::test {

namespace {
const std::byte unmapped[SharedTelemetryRegion::regionSize] = {};
} // namespace

TelemetryWords::TelemetryWords(const SharedTelemetryRegion& region) {
    void* mapped = mmap(nullptr, SharedTelemetryRegion::regionSize, PROT_READ, MAP_SHARED, region.backingFD(), 0);
    if (mapped == MAP_FAILED) {
        ADD_FAILURE() << "the region has no descriptor to map";
        // A whole region of zeros keeps later reads in bounds after the recorded failure; the
        // destructor recognises it by address and skips munmap.
        base_ = unmapped;
    } else {
        base_ = static_cast<const std::byte*>(mapped);
    }
}

TelemetryWords::~TelemetryWords() {
    if (base_ != unmapped) munmap(const_cast<std::byte*>(base_), SharedTelemetryRegion::regionSize);
}

} // namespace tavrix::test
