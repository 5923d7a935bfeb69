/*
 * Checks levels made from a seed, both as files written by the "check-levels" job and as levels
 * the autopilot rides once the hand-made list has ended. Make runs the job into a directory of its
 * choice, and Text reads the results back for comparison. PlayFrom writes a save at a chosen level
 * index and then starts the game on it, so a test need not play the earlier levels first. The seed
 * lives in LevelSeed.txt in the data directory, beside the save.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/io/AtomicFile.h"
#include "platform/io/Nrbf.h"
#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The key of the level index in the save map, the same one a "save dump" prints as "10000".
constexpr std::int32_t kLevelIndex = 10000;

class GeneratedLevelsRun : public HeadlessRun {
 protected:
  // `check-levels --generated 1 --seed SEED --number NUMBER --out DIR`, the game's job.
  RunResult Make(int seed, int number, const fs::path& out) {
    // Runs without the --data-dir that Vantor would add, since the job writes to --out.
    return VantorAsGiven("check-levels --content " + std::string(VANTOR_ASSETS) +
                         " --generated 1 --seed " + std::to_string(seed) + " --number " +
                         std::to_string(number) + " --out " + out.string());
  }
  // The size is passed along, so zero bytes inside a binary mesh do not cut the text short.
  static std::string Text(const fs::path& file) {
    const auto bytes = platform::io::ReadFile(file);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // The game's content from the saved level `index` on, played by the autopilot.
  RunResult PlayFrom(int index, int levels, const fs::path& data) {
    // Needed for directories other than "data", which the fixture makes itself; an existing one is
    // left as it is.
    fs::create_directories(data);
    // Replaces the save alone. A LevelSeed.txt already in the directory stays, which the test of
    // the spoiled seed relies on.
    platform::io::WriteFileAtomically(data / "playerData.dat",
                                      platform::io::EncodeSaveMap({{kLevelIndex, index}}));
    return Vantor("--headless --autoplay --content " + std::string(VANTOR_ASSETS) + " --levels " +
                      std::to_string(levels) + " --trace " + (dir / "trace.jsonl").string(),
                  data);
  }
};

TEST_F(GeneratedLevelsRun, TheSameSeedAndNumberMakeTheSameFilesAndAnotherSeedAnotherLevel) {
  // Number 21 gives the scene Level_21, so the number counts from 1, unlike the saved index.
  const RunResult first = Make(7, 21, dir / "a");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_THAT(first.out, HasSubstr("\"scene\":\"Level_21\"")) << "its check's line";
  ASSERT_EQ(Make(7, 21, dir / "b").exitCode, 0);
  ASSERT_EQ(Make(8, 21, dir / "c").exitCode, 0);
  for (const char* file :
       {"scenes/Level_21.json", "meshes/Level_21/Road.glb", "meshes/Level_21/Road_Collider.glb"})
    EXPECT_EQ(Text(dir / "a" / file), Text(dir / "b" / file)) << file;
  // The scene alone is compared for the other seed; the meshes are not required to differ.
  EXPECT_NE(Text(dir / "a" / "scenes/Level_21.json"), Text(dir / "c" / "scenes/Level_21.json"));
  // The exact list of names fails on a temporary file or folder left over in the output directory.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir / "a"))
    left.push_back(e.path().filename().string());
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("scenes", "meshes")) << "nothing half-made";
}

TEST_F(GeneratedLevelsRun, PastTheListTheAutopilotPlaysGeneratedLevelsAndARerunPlaysTheSame) {
  // Index 20 is the scene Level_21, so two levels from there are Level_21 and Level_22.
  const RunResult run = PlayFrom(20, 2, dir / "data");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.out, HasSubstr("1: level 20 Level_21 completed"));
  EXPECT_THAT(run.out, HasSubstr("2: level 21 Level_22 completed"));
  // A fallback to a hand-made level would also let the run complete, so its message must be
  // absent.
  EXPECT_THAT(run.output, Not(HasSubstr("a hand-made level plays instead")));
  std::vector<std::string> scenes;
  for (const auto& line : run.trace)
    if (line["event"] == "sceneLoaded") scenes.push_back(line.value("scene", ""));
  // A superset, because other scenes are loaded in the same run.
  EXPECT_THAT(scenes, ::testing::IsSupersetOf({"Level_21", "Level_22"})) << run.out;
  const std::string seed = Text(dir / "data" / "LevelSeed.txt");
  EXPECT_EQ(seed, "1\n") << "a headless run's player gets the run's seed";
  // The folder "1" is named after the seed, the same number as in LevelSeed.txt.
  EXPECT_TRUE(fs::exists(dir / "data" / "GeneratedLevels" / "1" / "scenes" / "Level_22.json"));

  // Another player's device, the same seed: the same levels, ridden the same way.
  const RunResult again = PlayFrom(20, 2, dir / "data2");
  ASSERT_EQ(again.exitCode, 0) << again.output;
  // The printed lines include the times and the counts, so equal output means an equal ride and
  // not just equal level names. The new directory has no seed or levels to reuse.
  EXPECT_EQ(again.out, run.out);
}

TEST_F(GeneratedLevelsRun, ASpoiledSeedFileGivesANewSeedAndTheGameGoesOn) {
  fs::create_directories(dir / "data");
  const std::string spoiled = "twelve\n";
  // The bad seed must be in place before PlayFrom starts the game.
  platform::io::WriteFileAtomically(dir / "data" / "LevelSeed.txt",
                                    std::as_bytes(std::span(spoiled)));
  const RunResult run = PlayFrom(20, 1, dir / "data");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("LevelSeed.txt: not a whole number"));
  EXPECT_THAT(run.out, HasSubstr("1: level 20 Level_21 completed"));
  // The file is replaced and not just ignored, so the next start finds a valid seed.
  EXPECT_EQ(Text(dir / "data" / "LevelSeed.txt"), "1\n");
}

}  // namespace
}  // namespace vantor::testing
