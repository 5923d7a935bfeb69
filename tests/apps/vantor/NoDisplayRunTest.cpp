/*
 * Runs the game with no usable display and checks that it says so once, plays headless instead and
 * exits with 0. The fixture changes the environment of the test process, which the game it starts
 * inherits. Messages are searched in the error text, which is what remains of output once the
 * leading out is cut off.
 */
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

// Runs with the display variables removed, and puts them back.
class NoDisplayRun : public HeadlessRun {
 protected:
  NoDisplayRun() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. A
      // variable that was not set is not recorded, so the destructor leaves it unset.
      if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
      ::unsetenv(name);
    }
  }
  ~NoDisplayRun() override {
    for (const auto& [name, value] : saved)
      ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(NoDisplayRun, SaysSoInOneLineAndTheAutopilotPlaysEveryLevel) {
  const RunResult run = Vantor("--content " + std::string(VANTOR_ASSETS));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string err = run.output.substr(run.out.size());
  std::istringstream lines(err);
  int said = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find("no display") != std::string::npos) ++said;
  EXPECT_EQ(said, 1) << err;
  // One line per level the content lists, each completed.
  std::istringstream out(run.out);
  int completed = 0;
  for (std::string line; std::getline(out, line);)
    if (line.find(" completed in ") != std::string::npos) ++completed;
  // The expected number comes from the content itself, so adding a level needs no change here.
  const auto levels = nlohmann::json::parse(
      std::ifstream(std::string(VANTOR_ASSETS) + "/settings/LevelScenes.json"))["fields"]["names"];
  EXPECT_EQ(completed, static_cast<int>(levels.size())) << run.out;
}

TEST_F(NoDisplayRun, AnExplicitLimitStillHolds) {
  // Asked for a number of frames, the run plays headless for that long and no more.
  const RunResult run = Vantor("--content " + std::string(VANTOR_ASSETS) + " --frames 30");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
  EXPECT_EQ(run.out.find(" completed in "), std::string::npos) << run.out;
}

TEST_F(NoDisplayRun, ADisplayThatCannotBeOpenedFallsBackTheSameWay) {
  // Named, but no server answers there.
  ::setenv("DISPLAY", ":7391", 1);
  // DISPLAY is cleared right after the run, before an assertion can leave the test, because the
  // destructor would not clear a variable that was unset at the start.
  const RunResult run = Vantor("--content " + std::string(VANTOR_ASSETS) + " --frames 30");
  ::unsetenv("DISPLAY");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string err = run.output.substr(run.out.size());
  std::istringstream lines(err);
  int said = 0;
  // Both phrases have to stand on the same line to count.
  for (std::string line; std::getline(lines, line);)
    if (line.find("cannot open a window") != std::string::npos &&
        line.find("playing the levels headless with the autopilot") != std::string::npos)
      ++said;
  EXPECT_EQ(said, 1) << err;
}

}  // namespace
}  // namespace vantor::testing
