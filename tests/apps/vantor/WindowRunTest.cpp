#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/vantor/GameApp.h"
#include "platform/app/Application.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/IoError.h"
#include "platform/log/Log.h"
#include "tests/apps/vantor/HeadlessRun.h"
#include "tests/platform/app/XvfbDisplay.h"

namespace vantor::testing {
namespace {

using Json = nlohmann::json;

constexpr int kWidth = 270, kHeight = 480;

// The game in a real window on an X server of the test's own, run in this process and driven
// by SDL events the test pushes at chosen frames. Its frames are not paced, so it runs as fast
// as the software renderer draws.
class WindowRun : public HeadlessRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok()) << display.error();
    // A quit asked for by an earlier run of this process is not this run's.
    platform::Application::ResetQuit();
  }

  // The trace always goes to window.jsonl in the test's directory, which is where the tests read
  // it back. Callers adjust the returned options, such as recordPath or contentRoot, before the
  // run.
  app::RunOptions Window(long long frames) {
    app::RunOptions o;
    o.contentRoot = VANTOR_GAMEPLAY_CONTENT;
    o.dataDir = dir / "data";
    o.tracePath = (dir / "window.jsonl").string();
    o.frames = frames;
    o.windowWidth = kWidth;
    o.windowHeight = kHeight;
    o.paceFrames = false;
    // The hook looks into `pushes` at each frame instead of copying it, so the fixture must
    // outlive the run. Events queued for the same frame are pushed in the order they were queued,
    // which the minimise and restore pair relies on.
    o.beforeWindowFrame = [this](long long frame) {
      for (const auto& [at, event] : pushes)
        if (at == frame) {
          // SDL_PushEvent takes a pointer to a non-const event, hence the copy. It returns 1 on
          // success, 0 when an event filter dropped the event and a negative number on an error.
          SDL_Event e = event;
          ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    };
    return o;
  }

  // Events pushed before the window frame that follows `frame` frames.
  void At(long long frame, SDL_Event e) { pushes.emplace_back(frame, e); }
  void MouseButton(long long frame, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    At(frame, e);
  }
  void MouseMove(long long frame, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    At(frame, e);
  }
  void Key(long long frame, SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    At(frame, e);
  }
  void WindowEvent(long long frame, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    At(frame, e);
  }

  // A file that cannot be opened gives an empty list, so callers check for content before using
  // front() or back(). A line that is not valid JSON throws and fails the test.
  static std::vector<Json> ReadTrace(const fs::path& path) {
    std::vector<Json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      lines.push_back(Json::parse(line));
    return lines;
  }
  static std::vector<Json> Events(const std::vector<Json>& trace, const std::string& name) {
    std::vector<Json> found;
    for (const auto& line : trace)
      if (line["event"] == name) found.push_back(line);
    return found;
  }

  vantor::test::XvfbDisplay display;
  std::vector<std::pair<long long, SDL_Event>> pushes;
};

TEST_F(WindowRun, ARecordedSessionReplaysHeadlessToTheSameTrace) {
  // Ride with the mouse: press, slide left and right for two seconds, let go, press again.
  MouseButton(60, true, 135, 300);
  // The moves fill frames 61 to 180, x swinging at most 60 around 135 and so staying within 75 to
  // 195 of the 270 wide window. The integer division lifts y slowly from 300 to 270, where the
  // button is let go at frame 181.
  for (int i = 1; i <= 120; ++i)
    MouseMove(60 + i, 135 + static_cast<int>(60 * std::sin(i * 0.08)), 300 - i / 4);
  MouseButton(181, false, 150, 270);
  MouseButton(200, true, 100, 200);
  for (int i = 1; i <= 60; ++i)
    MouseMove(200 + i, 100 + i, 200);
  auto live = Window(330);
  live.startLevel = true;
  live.recordPath = dir / "session.jsonl";
  ASSERT_EQ(app::RunGame(live), 0);

  const auto recorded = ReadTrace(dir / "window.jsonl");
  const auto inputs = Events(recorded, "input");
  // Down, a drag for each slide past the threshold, up, down, drags.
  ASSERT_GT(inputs.size(), 100u);
  EXPECT_EQ(inputs.front()["kind"], "down");
  EXPECT_EQ(inputs.front()["pointer"], -1);
  // SDL counts y from the top and the trace from the bottom, so a press at y 300 is traced as 480
  // - 300 = 180.
  EXPECT_EQ(inputs.front()["position"], Json::array({135, kHeight - 300}));
  ASSERT_FALSE(Events(recorded, "levelStarted").empty());

  // The replay has to repeat the content, size, frame count and level start of the live run; a
  // difference in one of them could change the trace without any fault in the recording.
  const RunResult replay =
      Vantor("--headless --content " + std::string(VANTOR_GAMEPLAY_CONTENT) + " --script " +
             (dir / "session.jsonl").string() + " --size " + std::to_string(kWidth) + "x" +
             std::to_string(kHeight) + " --frames 330 --start-level --trace " +
             (dir / "trace.jsonl").string());
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  // Equal sizes are asserted first because the loop indexes both traces with the same i.
  ASSERT_EQ(replay.trace.size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i)
    ASSERT_EQ(replay.trace[i], recorded[i]) << "line " << i + 1;
}

TEST_F(WindowRun, ASessionOfTheGameItselfReplaysToo) {
  // The game's own content, as a player meets it: the home panel's start button clicked with
  // the mouse (it sits low in the middle of the screen), then a ride steered left and right.
  MouseButton(150, true, kWidth / 2, kHeight * 8 / 10);
  MouseButton(152, false, kWidth / 2, kHeight * 8 / 10);
  MouseButton(200, true, 135, 420);
  for (int i = 1; i <= 100; ++i)
    MouseMove(200 + i, 135 + static_cast<int>(50 * std::sin(i * 0.1)), 420);
  MouseButton(301, false, 140, 420);
  // startLevel is not set here, unlike in the test above, so the level can only start through the
  // click at (135, 384).
  auto live = Window(360);
  live.contentRoot = VANTOR_ASSETS;
  live.recordPath = dir / "session.jsonl";
  ASSERT_EQ(app::RunGame(live), 0);
  const auto recorded = ReadTrace(dir / "window.jsonl");
  ASSERT_FALSE(Events(recorded, "levelStarted").empty()) << "the start button was not hit";

  const RunResult replay =
      Vantor("--headless --content " + std::string(VANTOR_ASSETS) + " --script " +
             (dir / "session.jsonl").string() + " --size " + std::to_string(kWidth) + "x" +
             std::to_string(kHeight) + " --frames 360 --trace " + (dir / "trace.jsonl").string());
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  ASSERT_EQ(replay.trace.size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i)
    ASSERT_EQ(replay.trace[i], recorded[i]) << "line " << i + 1;
}

TEST_F(WindowRun, ClosingTheWindowSavesAndQuits) {
  WindowEvent(90, SDL_WINDOWEVENT_CLOSE);
  // The frame limit is far beyond the close event at frame 90, so a trace that ends at 90 shows
  // that the event ended the run.
  ASSERT_EQ(app::RunGame(Window(100000)), 0);
  const auto trace = ReadTrace(dir / "window.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["event"], "applicationPause");
  EXPECT_EQ(trace.back()["paused"], true);
  EXPECT_EQ(trace.back()["frame"], 90);
  EXPECT_TRUE(fs::exists(dir / "data" / "playerData.dat"));
}

// The game program itself, not this test's process (which holds the graphics libraries loaded
// for its own leak check): in the sanitizer build its leak check runs at exit, after SDL and Mesa
// have let go of their libraries, and must find nothing.
TEST_F(WindowRun, TheGameProgramOpensAndClosesAWindowCleanly) {
  const RunResult run =
      Vantor("--content " + std::string(VANTOR_GAMEPLAY_CONTENT) +
             " --size 135x240 --frames 20 --trace " + (dir / "trace.jsonl").string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("playing the levels headless"), std::string::npos)
      << "no window was opened: " << run.output;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back()["event"], "applicationPause");
  EXPECT_TRUE(fs::exists(dir / "data" / "playerData.dat"));
}

TEST_F(WindowRun, MinimisingPausesAndSavesAndLosingFocusIsTold) {
  WindowEvent(40, SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(40, SDL_WINDOWEVENT_RESTORED);
  WindowEvent(50, SDL_WINDOWEVENT_FOCUS_LOST);
  WindowEvent(50, SDL_WINDOWEVENT_FOCUS_GAINED);
  bool savedWhilePaused = false;
  auto run = Window(60);
  // The original hook is kept aside because the new one replaces it and still has to push the
  // queued events.
  const auto push = run.beforeWindowFrame;
  run.beforeWindowFrame = [&](long long frame) {
    // The look at the save file comes at frame 41, after the minimise at 40 and well before the
    // end at 60. Looking after the run would not tell this save from one made on quitting.
    if (frame == 41) savedWhilePaused = fs::exists(dir / "data" / "playerData.dat");
    push(frame);
  };
  ASSERT_EQ(app::RunGame(run), 0);
  EXPECT_TRUE(savedWhilePaused);
  std::vector<std::string> told;
  for (const auto& line : ReadTrace(dir / "window.jsonl"))
    if (line["event"] == "applicationPause")
      told.push_back(std::string(line["paused"] ? "pause" : "resume") + "@" + line["frame"].dump());
    else if (line["event"] == "applicationFocus")
      told.push_back(std::string(line["focused"] ? "focus" : "blur") + "@" + line["frame"].dump());
  // The last pause is the run's end.
  EXPECT_EQ(told,
            (std::vector<std::string>{"pause@40", "resume@40", "blur@50", "focus@50", "pause@60"}));
}

TEST_F(WindowRun, F12WritesAScreenshotEachTimeAndEscIsTheBackKey) {
  Key(20, SDLK_F12);
  // The two presses are on consecutive frames, so the screenshots need file names that differ even
  // when taken almost at once.
  Key(21, SDLK_F12);
  Key(30, SDLK_ESCAPE);
  ASSERT_EQ(app::RunGame(Window(40)), 0);
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir / "data"))
    if (entry.path().filename().string().rfind("screenshot-", 0) == 0)
      shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 2u);
  for (const auto& shot : shots) {
    std::ifstream in(shot, std::ios::binary);
    // A PNG opens with an 8 byte signature, whose bytes 1 to 3 spell the name, followed by the
    // IHDR chunk's length and type. That puts the width at byte 16 and the height at byte 20, so
    // 24 bytes are enough.
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    ASSERT_EQ(in.gcount(), 24);
    EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
    // PNG numbers are stored with the highest byte first: a width of 270 is 0, 0, 1, 14, and 1 *
    // 256 + 14 gives 270 again.
    const auto be32 = [&](int at) {
      return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(be32(16), kWidth);
    EXPECT_EQ(be32(20), kHeight);
  }
  const auto keys = Events(ReadTrace(dir / "window.jsonl"), "input");
  // Only Escape may show up as input; the two F12 presses must not reach the game's trace. Pushed
  // before the window frame that follows 30 frames, the key is traced in frame 31.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["key"], "back");
  EXPECT_EQ(keys[0]["frame"], 31);
}

TEST_F(WindowRun, OutputsThatCannotBeWrittenAreSaidAndLeaveNothingHalfWritten) {
  // The disk fills as the screenshot is written; the recording goes to a full device.
  platform::io::testing::SetBeforeRenameHook([](const fs::path& temp) {
    if (temp.filename().string().starts_with("screenshot-"))
      platform::io::ThrowIoError("write", temp, ENOSPC);
  });
  Key(20, SDLK_F12);
  MouseButton(25, true, 100, 100);
  MouseButton(27, false, 100, 100);
  auto run = Window(40);
  run.recordPath = "/dev/full";
  platform::log::Capture log;
  const int exitCode = app::RunGame(run);
  platform::io::testing::SetBeforeRenameHook({});
  EXPECT_EQ(exitCode, 2) << "a recording that misses events replays another session";
  for (const auto& entry : fs::directory_iterator(dir / "data"))
    EXPECT_FALSE(entry.path().filename().string().starts_with("screenshot-")) << entry.path();
  const auto said = [&](const std::string& part) {
    for (const auto& e : log.Entries())
      if (e.level == platform::log::Level::Error && e.message.find(part) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(said("Screenshot not written: cannot write"));
  EXPECT_TRUE(
      said("The input recording /dev/full is incomplete: cannot write '/dev/full': No "
           "space left on device"));
  for (const auto& e : log.Entries())
    EXPECT_EQ(e.message.find("replays them"), std::string::npos) << e.message;
  EXPECT_TRUE(fs::exists(dir / "data" / "playerData.dat")) << "progress is still saved";
}

}  // namespace
}  // namespace vantor::testing
