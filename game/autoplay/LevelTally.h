#pragma once

#include <ostream>
#include <string>

namespace platform {
class SceneManager;
}

namespace vantor::app {

// Counts the levels a run plays (`vantor --levels N`) and prints one line for each result:
//   1: level 0 Level_1 completed in 9.43 s, 5 rockets collected, 3 obstacles destroyed
// the attempt, the level index, its scene, the result, the game time from the level's start to
// the rider's result, and what was collected and destroyed in between.
class LevelTally {
 public:
  LevelTally(platform::SceneManager& scenes, int levels, std::ostream& out);
  ~LevelTally();
  LevelTally(const LevelTally&) = delete;
  LevelTally& operator=(const LevelTally&) = delete;

  // Every level asked for has a result.
  bool done() const { return played_ >= levels_; }
  // Every level asked for was played and completed.
  bool allCompleted() const { return done() && completed_ == played_; }
  int played() const { return played_; }
  int completed() const { return completed_; }

  // What the process holds: resident memory and open file descriptors.
  struct Resources {
    int level = 0;  // results so far when measured
    long residentKiB = 0;
    int openFiles = 0;
  };
  static Resources Measure();
  // Runs of at least this many levels measure at this level and at their last, and print both
  // after the last line, so a long run shows whether it leaks.
  static constexpr int kResourceLevel = 100;

 private:
  void NoteResources();

  platform::SceneManager& scenes_;
  int levels_;
  std::ostream& out_;
  std::string lastLoaded_;
  std::string scene_;
  double startedAt_ = 0.0;
  double riddenFor_ = 0.0;
  bool riding_ = false;
  int rockets_ = 0;
  int obstacles_ = 0;
  int played_ = 0;
  int completed_ = 0;
  Resources early_;
};

}  // namespace vantor::app
