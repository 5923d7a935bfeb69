/*
 * Plays the game's own content through its panels and compares the order of events with the
 * expected one. On builds the switches, Vantor runs them, and Story boils the trace down to short
 * words, so a whole run can be matched as a list. Touches come from the runner's own presses, from
 * a script written by TappingScript, or from a recording of an earlier run. The trace and the save
 * data live under dir, so a test that needs a fresh start empties the data directory between runs.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// Headless runs of the game's own content played through its panels: the runner's switches tap
// the real buttons.
class PanelRun : public HeadlessRun {
 protected:
  // The content path is a parameter so that a test can swap in an altered copy. A further run
  // overwrites the same trace path.
  std::string On(const fs::path& content, const std::string& extra) {
    return "--headless --content " + content.string() + " --trace " +
           (dir / "trace.jsonl").string() + " " + extra;
  }
  // The trace's panel, consent, level and tap events, one word each: "+Home" / "-Home" for a
  // panel opened / closed, "tap" for a press of the runner's own pointer, "started0" ...
  static std::vector<std::string> Story(const RunResult& run) {
    std::vector<std::string> story;
    for (const auto& line : run.trace) {
      const std::string event = line["event"];
      if (event == "panelOpened" || event == "panelClosed") {
        std::string name = line["name"];
        // Cuts five letters, so "HomePanel" becomes "Home"; the names have to end in "Panel" for
        // this to work.
        name.resize(name.size() - std::string("Panel").size());
        story.push_back((event == "panelOpened" ? "+" : "-") + name);
      } else if (event == "consentCompleted") {
        story.push_back("consent");
      } else if (event == "levelStarted" || event == "levelCreated") {
        // Drops the leading "level", so levelStarted for level 0 becomes "Started0".
        story.push_back(event.substr(5) + std::to_string(line["level"].get<int>()));
      } else if (event == "levelResulted") {
        story.push_back(std::string(line["success"].get<bool>() ? "won" : "lost") +
                        std::to_string(line["level"].get<int>()));
      } else if (event == "input" && line["kind"] == "up" && line["pointer"] == 1) {
        // Counting the release alone gives one word per press. Scripted fingers use pointer 0 and
        // stay out of the story.
        story.push_back("tap");
      }
    }
    return story;
  }
  // A finger that touches the middle of the road every half second and never slides.
  fs::path TappingScript(double seconds) {
    // Each touch lasts 0.1 s, so it is released well before the next one begins; 600 seconds make
    // 1200 touches. The stream closes on return, before a run opens the script.
    const fs::path script = dir / "taps.jsonl";
    std::ofstream out(script);
    for (double t = 0.0; t < seconds; t += 0.5)
      out << R"({"time": )" << t << R"(, "kind": "down", "pointer": 0, "x": 540, "y": 960})"
          << "\n"
          << R"({"time": )" << t + 0.1 << R"(, "kind": "up", "pointer": 0, "x": 540, "y": 960})"
          << "\n";
    return script;
  }
};

TEST_F(PanelRun, StartAfterConsentThenASuccessGoesOnAndTheLevelNumberCountsUp) {
  const RunResult run = Vantor(On(VANTOR_ASSETS, "--autoplay --levels 2"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // ElementsAre allows no extra or missing word. The start press therefore has to come after the
  // consent, and the run has to end at the second win without another tap.
  EXPECT_THAT(Story(run),
              ElementsAre("+Home", "Created0", "consent", "tap", "Started0", "+Level", "+Tutorial",
                          "won0", "+LevelSuccess", "-Level", "tap", "+LevelLoading",
                          "-LevelSuccess", "Created1", "-LevelLoading", "Started1", "+Level",
                          "+Tutorial", "won1", "+LevelSuccess", "-Level"));
  // The start tap lands on the start button, in the lower part of a portrait screen.
  const nlohmann::json* down = Find(run, "input");
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->at("pointer"), 1);
  EXPECT_NEAR(down->at("position")[0].get<double>(), 540.0, 1.0);
  // Positions count upwards from the bottom edge, so the lower part has the smaller y.
  EXPECT_LT(down->at("position")[1].get<double>(), 960.0);
}

TEST_F(PanelRun, AFailureScreenRestartsTheSameLevel) {
  const RunResult run =
      Vantor(On(VANTOR_ASSETS, "--levels 2 --script " + TappingScript(600).string()));
  // With these touches the run does not win its two levels, and it reports that with code 4.
  EXPECT_EQ(run.exitCode, 4) << run.output;
  const auto story = Story(run);
  // Searched for as an unbroken stretch anywhere in the story, since the level can be lost more
  // than once. The 0 in "Created0" and "Started0" shows that a loss does not raise the index.
  const std::vector<std::string> firstFailure = {
      "lost0",         "+LevelFailure", "-Level",        "tap",      "+LevelLoading",
      "-LevelFailure", "Created0",      "-LevelLoading", "Started0", "+Level"};
  EXPECT_NE(std::search(story.begin(), story.end(), firstFailure.begin(), firstFailure.end()),
            story.end())
      << ::testing::PrintToString(story);
}

TEST_F(PanelRun, WithoutTheSwitchesNothingIsPressedAndTheStartButtonWaits) {
  const RunResult run = Vantor(On(VANTOR_ASSETS, "--seconds 6"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(Story(run), ElementsAre("+Home", "Created0", "consent"));
}

TEST_F(PanelRun, ARecordedRunReplayedAsAScriptLeavesTheSameTrace) {
  const fs::path script = dir / "recorded.jsonl";
  const RunResult played =
      Vantor(On(VANTOR_ASSETS, "--autoplay --seconds 30 --record " + script.string()));
  ASSERT_EQ(played.exitCode, 0) << played.output;
  // Progress saved by the first run could otherwise make the replay start at another level.
  fs::remove_all(dir / "data");
  fs::create_directories(dir / "data");
  // No --autoplay here: the presses have to come from the recording, which keeps their pointer
  // number, so Story still counts them as taps.
  const RunResult replayed = Vantor(On(VANTOR_ASSETS, "--seconds 30 --script " + script.string()));
  ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_EQ(Story(replayed), Story(played));
  // Guards against two stories that match because nothing happened; an untouched game gives three
  // words.
  EXPECT_GE(Story(played).size(), 5u) << "the recording pressed start and played";
}

TEST_F(PanelRun, ASpoiltPanelTemplateStopsStartUpNamingTheFileAndKeepsTheSaveFile) {
  fs::copy(VANTOR_ASSETS, dir / "content", fs::copy_options::recursive);
  const fs::path home = dir / "content" / "templates" / "HomePanel.json";
  Json json = Json::parse(std::ifstream(home));
  // Clears the button of the HomePanel component alone, so the rest of the template stays valid.
  for (auto& component : json["components"])
    if (component["type"] == "tarvo.Vantor.UI.HomePanel")
      component["fields"]["startButton"] = nullptr;
  std::ofstream(home) << json.dump(1);
  // Progress of an earlier session: the first level won.
  ASSERT_EQ(Vantor(On(VANTOR_ASSETS, "--autoplay --levels 1")).exitCode, 0);
  const fs::path save = dir / "data" / "playerData.dat";
  ASSERT_EQ(Json::parse(Vantor("save dump").out)["10000"], 1);
  std::ifstream in(save, std::ios::binary);
  const std::string before(std::istreambuf_iterator<char>(in), {});
  in.close();
  // The time is kept besides the bytes because rewriting the same content would leave the bytes
  // equal.
  const auto written = fs::last_write_time(save);

  // The altered content meets the data directory of the earlier session, so a save on the way out
  // would touch that file.
  const RunResult run = Vantor(On(dir / "content", "--start-level --advance --seconds 10"));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_THAT(run.output, HasSubstr("templates/HomePanel.json"));
  EXPECT_THAT(run.output, HasSubstr("'startButton'"));
  std::ifstream after(save, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);
  EXPECT_EQ(fs::last_write_time(save), written) << "the save file was written";
}

}  // namespace
}  // namespace vantor::testing
