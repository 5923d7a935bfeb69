#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "game/checks/CheckLevels.h"

namespace vantor::app {

// `vantor check-levels` on every core: the levels are dealt round to `workers` child processes
// of this same program (`check-levels --worker-levels I,J,...`), each with an engine of its
// own, and their checks come back in level order. With one worker, or when a child cannot be
// started, the levels are checked here one after another. A child that fails or answers
// nonsense makes its levels "error" checks naming what went wrong.
std::vector<LevelCheck> CheckInWorkers(const std::vector<LevelToCheck>& levels,
                                       const std::filesystem::path& contentRoot, int workers,
                                       const CheckLevelsOptions& serial);

// The worker's side: checks these levels and writes one LevelCheckToJson line each.
int RunCheckWorker(const CheckLevelsOptions& options, const std::vector<int>& indices,
                   std::ostream& out);

}  // namespace vantor::app
