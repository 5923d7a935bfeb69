/*
 * Turns a level index past the scene list into a scene name, from the on-disk cache when the scene
 * is there and from a background job when it isn't. A request leaves its callback in pending_, and
 * JobEnded answers it once the job has stopped, whether that is noticed in Start, in EndFrame or
 * in a wait inside RequestScene. An empty name tells the caller that no generated level is to be
 * had. Work prepared ahead shares the single job slot and gives way to a request, so EndFrame has
 * to keep being called for jobs to finish and queued ones to start.
 */
#include "game/checks/GeneratedLevelSupply.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "game/checks/GeneratedLevels.h"
#include "game/data/LevelSeed.h"
#include "game/levels/LevelGenerator.h"
#include "platform/content/Resources.h"
#include "platform/io/IoError.h"
#include "platform/log/Log.h"

namespace vantor::app {

namespace fs = std::filesystem;
using platform::BackgroundJob;
using tarvo::Vantor::Levels::GeneratedSceneName;

GeneratedLevelSupply::GeneratedLevelSupply(GeneratedLevelSupplyOptions options)
    : options_(std::move(options)) {}

GeneratedLevelSupply::~GeneratedLevelSupply() {
  Shutdown();
}

// Drops a waiting request without calling its callback. The job goes first, so that nothing is
// still writing when its work files are removed.
void GeneratedLevelSupply::Shutdown() {
  const bool stopped = job_ != nullptr;
  job_.reset();
  if (stopped) RemoveWorkFiles();
  pending_ = {};
  pendingNumber_ = 0;
  aheadNumber_ = 0;
}

bool GeneratedLevelSupply::Available() {
  if (seedRead_) return available_;
  // Set before the attempt, so a failed read is remembered: later calls return false without
  // trying or warning again.
  seedRead_ = true;
  try {
    seed_ = tarvo::Vantor::Data::LevelSeed::ReadOrMake(options_.dataDir, options_.freshSeed);
  } catch (const platform::io::IoError& e) {
    platform::log::Warning("No generated levels: {}; the hand-made levels repeat", e.what());
    return false;
  }
  // One folder per seed: a new seed never plays another's levels.
  cache_ = options_.dataDir / "GeneratedLevels" / std::to_string(seed_);
  RemoveWorkFiles();
  platform::content::Resources::Get().AddSceneRoot(cache_);
  available_ = true;
  return true;
}

bool GeneratedLevelSupply::Made(int number) const {
  if (!available_) return false;
  std::error_code ec;
  return fs::is_regular_file(cache_ / "scenes" / (GeneratedSceneName(number) + ".json"), ec);
}

std::optional<int> GeneratedLevelSupply::Running() const {
  if (job_ == nullptr) return std::nullopt;
  return jobNumber_;
}

void GeneratedLevelSupply::RequestScene(int levelIndex, SceneReady ready) {
  // The last index has no number to show.
  if (levelIndex < 0 || levelIndex == std::numeric_limits<int>::max() || !Available()) {
    ready(std::string());
    return;
  }
  const int number = levelIndex + 1;
  if (Made(number)) {
    // Making way for level 31 deletes levels 1 to 30 and keeps 31 and anything made ahead of it.
    Forget(number);
    ready(GeneratedSceneName(number));
    return;
  }
  if (std::find(failed_.begin(), failed_.end(), number) != failed_.end()) {
    ready(std::string());
    return;
  }
  // The callback must be stored before Start, which can find the job already over and answer
  // through JobEnded at once.
  pendingNumber_ = number;
  pending_ = std::move(ready);
  if (job_ == nullptr || jobNumber_ != number) Start(number);
  // The browser's jobs cannot be waited for: theirs ends in a later frame.
  if (options_.waitWhenDue && job_ != nullptr && jobNumber_ == number &&
      job_->Wait() != BackgroundJob::State::Running)
    JobEnded();
}

void GeneratedLevelSupply::Prepare(int levelIndex) {
  if (levelIndex < 0 || levelIndex == std::numeric_limits<int>::max() || !Available()) return;
  const int number = levelIndex + 1;
  if ((job_ != nullptr && jobNumber_ == number) || Made(number) ||
      std::find(failed_.begin(), failed_.end(), number) != failed_.end())
    return;
  // There is one place in the queue, so a later call replaces the number waiting there.
  if (job_ != nullptr) {
    aheadNumber_ = number;
    return;
  }
  Start(number);
}

// The job itself runs on; if it succeeds, its level is in the cache for a later request.
void GeneratedLevelSupply::CancelRequest() {
  pending_ = {};
  pendingNumber_ = 0;
}

void GeneratedLevelSupply::Start(int number) {
  if (aheadNumber_ == number) aheadNumber_ = 0;
  if (job_ != nullptr) {
    // A level asked for goes before one being made ahead, which is made after it.
    aheadNumber_ = jobNumber_;
    // With level 8 in the making and 7 requested, 8 is queued, its job is dropped and its partial
    // files go before 7 starts; JobEnded then starts 8 again.
    job_.reset();
    RemoveWorkFiles();
  }
  jobNumber_ = number;
  job_ = std::make_unique<BackgroundJob>(
      options_.program, GeneratedLevelJob{options_.contentRoot, seed_, number, cache_}.Arguments());
  if (job_->Poll() != BackgroundJob::State::Running) JobEnded();
}

void GeneratedLevelSupply::EndFrame() {
  if (job_ != nullptr && job_->Poll() != BackgroundJob::State::Running) JobEnded();
}

void GeneratedLevelSupply::JobEnded() {
  // Moving the job out empties the slot first, so the callback below may itself request or prepare
  // a level.
  const std::unique_ptr<BackgroundJob> job = std::move(job_);
  const int number = jobNumber_;
  // A job that reports success still counts as failed if its scene file isn't there.
  const bool made = job->Poll() == BackgroundJob::State::Succeeded && Made(number);
  if (!made) {
    platform::log::Warning("Generated level {}: its job {}; a hand-made level plays instead",
                           number, job->problem().empty() ? "made no level" : job->problem());
    failed_.push_back(number);
  }
  if (pendingNumber_ == number) {
    // The request is cleared before the call, so a new one made inside the callback isn't wiped
    // afterwards.
    const SceneReady ready = std::move(pending_);
    pending_ = {};
    pendingNumber_ = 0;
    if (made) Forget(number);
    ready(made ? GeneratedSceneName(number) : std::string());
  }
  // The callback may have started a job; the queued number then waits for that one to end.
  if (job_ == nullptr && aheadNumber_ != 0) {
    const int ahead = aheadNumber_;
    aheadNumber_ = 0;
    if (!Made(ahead) && std::find(failed_.begin(), failed_.end(), ahead) == failed_.end())
      Start(ahead);
  }
}

void GeneratedLevelSupply::RemoveWorkFiles() {
  std::error_code ec;
  // With no cache folder the error code leaves the loop empty. Only entries whose names start with
  // a dot, directly in the cache folder, count as work files.
  for (const auto& entry : fs::directory_iterator(cache_, ec)) {
    std::error_code ignored;
    if (entry.path().filename().string().starts_with(".")) fs::remove_all(entry.path(), ignored);
  }
}

void GeneratedLevelSupply::Forget(int beforeNumber) {
  std::error_code ec;
  // Dropping the last character of the name for 0 leaves the part before the number.
  const std::string prefix = GeneratedSceneName(0).substr(0, GeneratedSceneName(0).size() - 1);
  for (const auto& entry : fs::directory_iterator(cache_ / "scenes", ec)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".json" || stem.rfind(prefix, 0) != 0) continue;
    int number = 0;
    const char* begin = stem.data() + prefix.size();
    const char* end = stem.data() + stem.size();
    const auto [stop, error] = std::from_chars(begin, end, number);
    // The whole rest of the stem must be a number: "12" parses, while "12b" stops early and its
    // file is kept.
    if (error != std::errc() || stop != end || number >= beforeNumber) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
    fs::remove_all(cache_ / "meshes" / stem, ignored);
  }
}

}  // namespace vantor::app
