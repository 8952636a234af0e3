// Steps the main pipeline calls into its neighbours that other concerns build: route and meter
// reconciliation and the dark-wake fallback. None of their objects exists before those
// concerns do, so doing nothing is what the engine would do anyway; each concern takes its
// functions out of this file.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix {

void ProcessTapEngine::reconcileRoutePipelines(const std::map<std::string, PipelineRoute>&) {}
void ProcessTapEngine::dropUnplannedRoutePipelines(const std::map<std::string, PipelineRoute>&) {}
void ProcessTapEngine::reconcileRoutePipelinesOnly() {}
void ProcessTapEngine::scheduleDarkWakeFallback(std::uint64_t) {}

} // namespace tavrix
