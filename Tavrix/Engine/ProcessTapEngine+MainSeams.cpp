// Steps the main pipeline calls into its neighbours that other concerns build: meter
// reconciliation. None of its objects exists before that concern does, so doing nothing is
// what the engine would do anyway; the concern takes its function out of this file.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix {

void ProcessTapEngine::reconcileMeterTaps(const std::vector<AudioAppInfo>&, const std::vector<std::uint32_t>&,
                                          const std::vector<std::uint32_t>&) {}

} // namespace tavrix
