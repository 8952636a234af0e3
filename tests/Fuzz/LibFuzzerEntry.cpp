// The entry point of one libFuzzer target, chosen when the fuzz build compiles this file; in
// the ordinary test build it is empty.

#if defined(TAVRIX_FUZZ_TARGET_BACKUP_DECODER) || defined(TAVRIX_FUZZ_TARGET_TEXT_CLEANERS) || \
    defined(TAVRIX_FUZZ_TARGET_PRESET_PARSER)
#include "Fuzz/FuzzChecks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
#if defined(TAVRIX_FUZZ_TARGET_BACKUP_DECODER)
    const auto failure = tavrix::fuzz::checkBackupDecoder(input);
#elif defined(TAVRIX_FUZZ_TARGET_TEXT_CLEANERS)
    const auto failure = tavrix::fuzz::checkTextCleaners(input);
#else
    const auto failure = tavrix::fuzz::checkPresetParser(input);
#endif
    if (failure) {
        std::fprintf(stderr, "property failed: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
#endif
