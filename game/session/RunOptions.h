#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vantor::app {

struct RunOptions {
  bool headless = false;
  std::optional<double> seconds;  // of game time
  std::optional<long long> frames;
  std::filesystem::path contentRoot;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::string> tracePath;
  // Takes the trace's lines instead of a file (the browser hands them to its page).
  std::function<void(const std::string& line)> traceSink;
  // Writes what the mixer plays into this WAV file, one frame's worth of sound per frame of
  // game clock (instead of the sound card), so a headless run's sound repeats byte for byte.
  std::optional<std::filesystem::path> audioOutPath;
  // Tap the home panel's start button once it shows, and (advance) the result panels' buttons,
  // through the event system like a finger (see PanelButtons).
  bool startLevel = false;
  bool advance = false;
  // Every this many frames the app is paused and resumed, as when the player switches away
  // and back; each pause saves.
  std::optional<long long> pauseEvery;
  // Seeds the shared random source; headless runs without one use kHeadlessSeed, so that a
  // run repeats exactly, windowed ones the clock.
  std::optional<std::uint32_t> seed;
  // Plays the pointer events of this input script (checked before anything loads).
  std::optional<std::filesystem::path> script;
  // The autopilot plays, and presses start itself.
  bool autoplay = false;
  // Plays this many levels (pressing start, advancing after a success, retrying after a
  // failure), printing a line for each, then stops; without --seconds or --frames at most
  // kSecondsPerLevel of game time per level.
  std::optional<int> levels;
  // Makes the levels after the listed ones with this program (the game's own executable), in
  // the background, from the player's seed in the data directory; unset, the list's cycle
  // plays on.
  std::optional<std::filesystem::path> levelProgram;
  // Renders the frame at `captureAt` seconds of game time off-screen into this PNG and stops.
  std::optional<std::filesystem::path> capturePath;
  // Asked for a window but there was no display: the run is headless, and a failed save is
  // reported in the log as in a window, not by the exit code.
  bool noDisplay = false;
  int captureWidth = 540, captureHeight = 960;  // pixels
  double captureAt = 2.0;                       // game time, seconds
  // Draws the frame at `captureAt` this many times more, each to its end, and logs the median
  // time of one: the desktop's off-screen picture and the browser page's are timed alike.
  int timedDraws = 0;

  // A window run (neither headless nor a capture): the window's size in points, or the whole
  // desktop.
  int windowWidth = 540, windowHeight = 960;
  bool fullscreen = false;
  // The screen a headless run's input reports, pixels (a window reports its drawable); a
  // window's recording replays with the window's size.
  std::optional<std::pair<int, int>> screenSize;
  // Writes every pointer and key event the game accepts as an input script here, the taps of
  // startLevel and advance included. A window run that records keeps its size and steps its game
  // clock 1/60 s a frame, seeded as a headless run is, so `--headless --script FILE` with its
  // size and frame count replays it exactly. Pauses and focus changes are not in a script.
  std::optional<std::filesystem::path> recordPath;
  // Window frames at most kWindowFrameRate a second on the wall clock, besides vsync. Tests that
  // drive a window turn both off.
  bool paceFrames = true;
  // Called at the start of each window frame, before the window's events are handled, with
  // the number of frames run so far: tests push SDL events here.
  std::function<void(long long frame)> beforeWindowFrame;
};

inline constexpr int kWindowFrameRate = 60;

inline constexpr std::uint32_t kHeadlessSeed = 1;
inline constexpr double kSecondsPerLevel = 600.0;

// Exit codes of a run besides 0 and the code a quit asks for.
inline constexpr int kExitSceneLoadFailed = 1;
inline constexpr int kExitError = 2;
// A headless run whose last save failed: its progress is not on disk.
inline constexpr int kExitSaveFailed = 3;
// A --levels run in which a level was failed, or that ended before all were played.
inline constexpr int kExitLevelsNotCompleted = 4;
// A --capture run that could not render or write its picture.
inline constexpr int kExitCaptureFailed = 5;

}  // namespace vantor::app
