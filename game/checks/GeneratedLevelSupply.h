#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/levels/LevelsPastList.h"
#include "platform/app/BackgroundJob.h"

namespace vantor::app {

struct GeneratedLevelSupplyOptions {
  std::filesystem::path program;      // runs MakeGeneratedLevelMain (this program, usually)
  std::filesystem::path contentRoot;  // the game's content, passed to the job
  // Holds the player's seed (LevelSeed) and, under GeneratedLevels/<seed>/, the made levels
  // (scenes/, meshes/), a root of the engine's Resources searched after the shipped content.
  std::filesystem::path dataDir;
  // The seed of a player who has none yet.
  std::uint64_t freshSeed = 0;
  // A level that is due waits for its job inside the frame: a run on the virtual clock then
  // plays the same frames whatever the job's wall time. A window never waits.
  bool waitWhenDue = false;
};

// The levels after the scene list: generated level `index + 1` for the player's seed, checked
// by the level check in a background job (a child process of this program, which lays its
// files into the cache) while the level before it is played. One job runs at a time. A level
// whose job fails, or that no candidate passes, is played from the list's cycle instead, with
// a warning naming why; a job still running when the game ends is stopped. Made levels stay in
// the cache, so a restart plays them again at once;
// those before the level asked for are removed.
class GeneratedLevelSupply final : public tarvo::Commons::Levels::LevelsPastList {
 public:
  explicit GeneratedLevelSupply(GeneratedLevelSupplyOptions options);
  ~GeneratedLevelSupply() override;

  void RequestScene(int levelIndex, SceneReady ready) override;
  void Prepare(int levelIndex) override;
  void CancelRequest() override;
  // Ends the job it is waiting for (ran out, for instance) and answers what asked for it.
  void EndFrame() override;
  void Shutdown() override;

  // Whether level `number`'s scene is in the cache.
  bool Made(int number) const;
  // The player's seed and the folder of the made levels: read, or made, on first need.
  std::uint64_t seed() const { return seed_; }
  const std::filesystem::path& cache() const { return cache_; }
  // The level whose job runs, or nothing.
  std::optional<int> Running() const;

 private:
  // Reads the seed on first need; false when there is none to be had (logged).
  bool Available();
  void Start(int number);
  void JobEnded();
  void Forget(int beforeNumber);
  // What jobs stopped midway left in the cache (no job runs).
  void RemoveWorkFiles();

  GeneratedLevelSupplyOptions options_;
  bool seedRead_ = false;
  bool available_ = false;
  std::uint64_t seed_ = 0;
  std::filesystem::path cache_;
  std::unique_ptr<platform::BackgroundJob> job_;
  int jobNumber_ = 0;
  int pendingNumber_ = 0;  // 0: no request waits
  SceneReady pending_;
  int aheadNumber_ = 0;      // to start once the job is free
  std::vector<int> failed_;  // levels whose job failed this run: not tried again
};

}  // namespace vantor::app
