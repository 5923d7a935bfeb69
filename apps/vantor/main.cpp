/*
 * Reads the command line and hands over to one of several jobs: making or checking generated
 * levels, checking the listed levels, printing a save file, or playing the game. Main declares the
 * options, which fill local variables during the parse, then picks the job and copies what was
 * given into the run's options. The subcommands are tested before the game's own options, and each
 * returns from its branch. The exit code goes back through main, which also makes sure that the
 * standard output was written and turns an escaped exception into an error code.
 */
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/vantor/CheckWorkers.h"
#include "apps/vantor/GameApp.h"
#include "game/checks/CheckLevels.h"
#include "game/checks/GeneratedLevels.h"
#include "platform/app/Application.h"
#include "platform/app/BackgroundJob.h"
#include "platform/log/Log.h"
#include "platform/services/AmplitudeClient.h"

#ifndef VANTOR_DEFAULT_CONTENT
// Used when the build defines no content root; it is relative to the working directory.
#define VANTOR_DEFAULT_CONTENT "assets"
#endif

namespace {

using vantor::app::kExitError;

// A decimal whole number from `min` to `max`. CLI11 would take an overflowing one as the
// largest there is.
CLI::Validator WholeNumber(long long min, long long max) {
  // A CLI11 validator accepts a value by returning an empty string; other text is the message the
  // user sees.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // The stop == end test refuses trailing text, as from_chars would read "12x" as 12 and
        // stop at the x. With a minimum of 1, "0" is reported as out of range, and so is a number
        // too big for long long.
        if (error == std::errc() && stop == end && value >= min && value <= max) return {};
        if (error == std::errc::result_out_of_range || (error == std::errc() && stop == end))
          return "'" + text + "' is out of range (" + std::to_string(min) + " to " +
                 std::to_string(max) + ")";
        return "'" + text + "' is not a whole number";
      },
      "", "whole number");
}

// A finite number of seconds, at least 0: nan or inf would never be reached, so the run would
// never end.
CLI::Validator Seconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // from_chars reads "inf" and "nan" as numbers, so isfinite has to refuse them. "1e3"
        // passes as 1000, while "1e999" fails with a range error.
        if (error == std::errc() && stop == end && std::isfinite(value) && value >= 0) return {};
        return "'" + text + "' is not a finite number of seconds, at least 0";
      },
      "SECONDS", "seconds");
}

// An empty directory name would silently mean the player's own data directory.
const CLI::Validator kDirectoryName(
    [](std::string& text) -> std::string {
      return text.empty() ? "an empty name; name a directory" : std::string();
    },
    "", "directory name");

constexpr const char* kExitCodes =
    "Exit codes: 0 done; 1 a scene could not be loaded; 2 a bad command line, input or output, "
    "or stopped on an error; 3 the last save of a headless run failed; 4 a --levels run in which "
    "not every level was completed; 5 a --capture that could not be made.";

// Output that did not reach the standard output is no success either.
int CheckedStandardOutput(int exitCode) {
  // Cleared first so that an old errno isn't reported as the reason for this flush. If it is still
  // 0 afterwards, the message goes out without a reason.
  errno = 0;
  if (std::cout.flush()) return exitCode;
  const int error = errno;
  std::cerr << "vantor: cannot write the standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  // An earlier failure keeps its own code: 4 stays 4, and only 0 becomes kExitError.
  return exitCode == 0 ? kExitError : exitCode;
}

// The options are bound to locals by reference and filled by cli.parse, so these locals must be
// declared before their option and live until the parse is over. The Option pointers are kept
// where later code asks whether the option was given, which a default value alone can't tell.
int Main(int argc, char** argv) {
  CLI::App cli{"Vantor: ride the track, stack rockets, break what stands in the way."};
  cli.footer(kExitCodes);
  cli.set_version_flag("--version", platform::Application::Version());
  vantor::app::RunOptions run;
  run.contentRoot = VANTOR_DEFAULT_CONTENT;
  double seconds = 0;
  long long frames = 0;
  std::string dataDir, trace;
  cli.add_flag("--headless", run.headless, "Run without a window, on the virtual clock");
  auto* secondsOpt =
      cli.add_option("--seconds", seconds, "Stop after this much game time")->check(Seconds());
  auto* framesOpt = cli.add_option("--frames", frames, "Stop after this many frames")
                        ->check(WholeNumber(0, std::numeric_limits<long long>::max()));
  cli.add_option("--content", run.contentRoot, "Content root (scenes/, templates/, settings/)")
      ->check(CLI::ExistingDirectory);
  auto* dataOpt =
      cli.add_option("--data-dir", dataDir, "Directory of the save file")->check(kDirectoryName);
  auto* traceOpt = cli.add_option("--trace", trace, "Write a JSON-lines trace of the run here");
  std::string audioOut;
  auto* audioOutOpt = cli.add_option(
      "--audio-out", audioOut,
      "Write the run's sound into this WAV file, on the game clock, instead of the sound card");
  std::string analyticsEndpoint;
  auto* analyticsOpt = cli.add_option("--analytics-endpoint", analyticsEndpoint,
                                      "Send analytics events to this URL for this run");
  cli.add_flag("--start-level", run.startLevel, "Press start once the first level is ready");
  cli.add_flag("--advance", run.advance,
               "After each result, go on to the next level (or restart a failed one)");
  std::uint32_t seed = 0;
  auto* seedOpt = cli.add_option("--seed", seed,
                                 "Seed of the shared random source (headless runs default to " +
                                     std::to_string(vantor::app::kHeadlessSeed) + ")");
  std::string script;
  auto* scriptOpt = cli.add_option("--script", script,
                                   "Play the pointer events of this input script (JSON lines)");
  auto* autoplayOpt = cli.add_flag("--autoplay", run.autoplay,
                                   "Let the autopilot play: it presses start, touches to ride "
                                   "and swipes to steer");
  // Script and autopilot would both drive the pointer, so giving both is a command line error.
  scriptOpt->excludes(autoplayOpt);
  int levels = 0;
  auto* levelsOpt = cli.add_option("--levels", levels,
                                   "Play this many levels, one line each, then stop; exits 0 only "
                                   "when every one was completed")
                        ->check(CLI::PositiveNumber);
  long long pauseEvery = 0;
  auto* pauseOpt = cli.add_option("--pause-every", pauseEvery,
                                  "Pause and resume the app every this many frames (each "
                                  "pause saves progress)")
                       ->check(WholeNumber(1, std::numeric_limits<long long>::max()));

  std::string capture, size;
  auto* captureOpt = cli.add_option("--capture", capture,
                                    "Render the frame at --at seconds of game time off-screen "
                                    "into this PNG file, then stop");
  auto* sizeOpt = cli.add_option("--size", size,
                                 "WxH: the window's size in points (default 540x960), the "
                                 "picture's of --capture in pixels, or the screen of a headless "
                                 "run in pixels (default 1080x1920)");
  cli.add_flag("--fullscreen", run.fullscreen, "Fill the desktop with the window");
  std::string record;
  auto* recordOpt = cli.add_option(
      "--record", record,
      "Write the session's pointer and key events as an input script that --headless --script "
      "replays");
  // needs makes --at without --capture an error instead of a value nobody reads.
  cli.add_option("--at", run.captureAt, "Game time of --capture, seconds")
      ->check(Seconds())
      ->needs(captureOpt);
  cli.add_option("--time-draws", run.timedDraws,
                 "Draw the frame of --capture this many times more, each to its end, and log the "
                 "median time of one (the browser page's time-draws does the same)")
      ->check(WholeNumber(1, 100000))
      ->needs(captureOpt);

  auto* save = cli.add_subcommand("save", "Inspect the save file");
  auto* dump = save->add_subcommand("dump", "Print the save map as JSON");
  std::string dumpFile;
  auto* dumpFileOpt =
      dump->add_option("FILE", dumpFile, "Save file (default: the data directory's)");
  // Writes to the same dataDir as the game's own --data-dir, so the directory can stand before
  // save or after dump.
  dump->add_option("--data-dir", dataDir, "Directory of the save file")->check(kDirectoryName);
  save->require_subcommand(1);
  // Separate from run.contentRoot: the check reads only the --content given to this subcommand.
  std::string checkContent = VANTOR_DEFAULT_CONTENT;
  auto* checkLevels = cli.add_subcommand(
      "check-levels", "Play every listed level headless and check it; one JSON line each");
  checkLevels->add_option("--content", checkContent, "Content root")->check(CLI::ExistingDirectory);
  int generatedCount = 0;
  std::uint64_t generatedSeed = 1;
  auto* generatedOpt =
      checkLevels
          ->add_option("--generated", generatedCount,
                       "Check this many generated levels after the listed ones instead")
          ->check(WholeNumber(1, 100000));
  // The seed is unsigned, but WholeNumber parses a signed long long, so the accepted range ends at
  // 9223372036854775807.
  checkLevels->add_option("--seed", generatedSeed, "The player's seed of --generated")
      ->check(WholeNumber(0, std::numeric_limits<long long>::max()))
      ->needs(generatedOpt);
  // A level made for a game in the background: its number and the folder it goes into.
  int generatedNumber = 0;
  std::string generatedOut;
  auto* numberOpt = checkLevels->add_option("--number", generatedNumber)
                        ->check(WholeNumber(1, 1000000000))
                        ->needs(generatedOpt);
  auto* outOpt = checkLevels->add_option("--out", generatedOut)->needs(numberOpt);
  // With the needs above, --number and --out come together or not at all, and only with
  // --generated. The branch for a single level can therefore test --number alone.
  numberOpt->needs(outOpt);
  // An empty group keeps an option out of the help text; it still parses.
  numberOpt->group("");
  outOpt->group("");
  // hardware_concurrency may return 0 when the count is unknown; max turns that into one worker,
  // which means checking in this process.
  int checkWorkers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  checkLevels->add_option("--workers", checkWorkers, "Levels checked at once, each in a process")
      ->check(CLI::PositiveNumber);
  // A worker of a parallel check: the levels it is dealt, by index.
  std::vector<int> workerLevels;
  // The delimiter splits one argument: "0,3,6" becomes the three indices 0, 3 and 6.
  auto* workerOpt = checkLevels->add_option("--worker-levels", workerLevels)->delimiter(',');
  workerOpt->group("");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version exit 0; every mistake on the command line is the documented 2.
    const int code = cli.exit(e);
    return code == 0 ? 0 : kExitError;
  }
  std::optional<std::filesystem::path> data;
  // kDirectoryName refuses an empty name, so an empty string here can only mean that the option
  // wasn't given.
  if (!dataDir.empty()) data = dataDir;
  // Must come before the plain --generated branch: --number requires --generated, so that branch
  // would take this case as well.
  if (*checkLevels && *numberOpt) {
    platform::BackgroundJob::EndWithParent();
    return CheckedStandardOutput(vantor::app::MakeGeneratedLevelMain(
        {checkContent, generatedSeed, generatedNumber, generatedOut}, std::cout, std::cerr));
  }
  if (*checkLevels && *generatedOpt)
    return CheckedStandardOutput(vantor::app::CheckGeneratedLevelsMain(
        checkContent, generatedCount, generatedSeed, std::cout, std::cerr));
  if (*checkLevels) {
    vantor::app::CheckLevelsOptions check;
    check.contentRoot = checkContent;
    // A worker returns before check.checkLevels is set, so it checks its levels itself and starts
    // no workers of its own. Its results go to the standard output, one JSON line each, and the
    // console log is cut down to warnings and above.
    if (*workerOpt) {
      platform::log::SetConsoleLevel(platform::log::Level::Warning);
      return vantor::app::RunCheckWorker(check, workerLevels, std::cout);
    }
    // Copied before the hook below is set. CheckInWorkers uses this copy when it checks the levels
    // in this process; a copy holding the hook would lead back into CheckInWorkers.
    const vantor::app::CheckLevelsOptions serial = check;
    check.checkLevels = [&](const std::vector<vantor::app::LevelToCheck>& levels) {
      return vantor::app::CheckInWorkers(levels, checkContent, checkWorkers, serial);
    };
    return vantor::app::CheckLevelsMain(check, std::cout, std::cerr);
  }
  if (*dump) {
    std::optional<std::filesystem::path> file;
    // Left empty, DumpSave takes the file in the data directory.
    if (*dumpFileOpt) file = dumpFile;
    return vantor::app::DumpSave(file, data);
  }
  if (*sizeOpt) {
    char x = 0;
    int width = 0, height = 0;
    std::istringstream in(size);
    // "1080x1920" gives 1080, 'x' and 1920, and reading the last number runs into the end of the
    // text, which sets eof. "1080x1920px" stops at the p without eof and is refused, as are
    // "1080X1920" and a zero side.
    if (!(in >> width >> x >> height) || x != 'x' || !in.eof() || width <= 0 || height <= 0 ||
        width > 8192 || height > 8192) {
      std::cerr << "vantor: --size: expected WxH pixels (at most 8192 each), got '" << size
                << "'\n";
      return 2;
    }
    // The same option sizes three different things. Capture is tested first, so that --headless
    // together with --capture still sizes the picture.
    if (*captureOpt) {
      run.captureWidth = width;
      run.captureHeight = height;
    } else if (run.headless) {
      run.screenSize = {width, height};
    } else {
      run.windowWidth = width;
      run.windowHeight = height;
    }
  }
  // These fields are set only when their option was given, because RunGame acts on their presence:
  // a recordPath, for instance, fixes the window's size and puts the run on the virtual clock.
  if (*recordOpt) run.recordPath = record;
  if (*captureOpt) {
    run.capturePath = capture;
    // A capture draws off-screen, so it must count as headless before the display test below;
    // otherwise a machine without a display would switch it to the autopilot.
    run.headless = true;
  }
  if (*secondsOpt) run.seconds = seconds;
  if (*framesOpt) run.frames = frames;
  if (*dataOpt) run.dataDir = data;
  if (*traceOpt) run.tracePath = trace;
  if (*audioOutOpt) run.audioOutPath = audioOut;
  // Goes straight to the client rather than into the run's options, and has to happen before
  // RunGame builds the session.
  if (*analyticsOpt) platform::AmplitudeClient::SetEndpointOverride(analyticsEndpoint);
  if (*pauseOpt) run.pauseEvery = pauseEvery;
  if (*seedOpt) run.seed = seed;
  if (*scriptOpt) run.script = script;
  if (*levelsOpt) run.levels = levels;
  run.levelProgram = platform::BackgroundJob::ThisProgram();
  // Nothing to show a window on: the run still shows the game working, played by the
  // autopilot, one line per level.
  if (!run.headless && !vantor::app::DisplayAvailable())
    vantor::app::PlayHeadlessInstead(run, "no display to open a window on");
  return vantor::app::RunGame(run);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Wraps every code that Main returns, so output lost on a full disk, for example, can't end in
    // 0. An exception skips this and goes to the handler below.
    return CheckedStandardOutput(Main(argc, argv));
  } catch (const std::exception& e) {
    // Whatever escaped the run: a message and the documented code, not an abort.
    std::cerr << "vantor: stopping on an error: " << e.what() << '\n';
    return kExitError;
  }
}
