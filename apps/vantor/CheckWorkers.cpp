/*
 * Spreads level checks over child processes of this same program and gathers their answers in the
 * order of the level list. The parent deals out the levels, starts the children, drains their
 * pipes and only then waits for each one; a child prints one line of JSON per level, in the order
 * it was asked. Levels whose child did not start are checked in the parent, while a started child
 * that gives no usable answer leaves an error result for that level.
 */
#include "apps/vantor/CheckWorkers.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include <poll.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/app/BackgroundJob.h"

namespace vantor::app {

namespace {

struct Worker {
  std::unique_ptr<platform::BackgroundJob> job;
  int out = -1;  // the child's stdout while it has more to read
  std::string text;
  std::vector<std::size_t> levels;  // positions in the level list
};

// False means the job is not running; `job` is then null, which tells CheckInWorkers to check
// these levels itself.
bool Start(Worker& w, const std::vector<LevelToCheck>& levels,
           const std::filesystem::path& contentRoot) {
  std::string list;
  for (const std::size_t k : w.levels) {
    if (!list.empty()) list += ',';
    list += std::to_string(levels[k].index);
  }
  w.job = std::make_unique<platform::BackgroundJob>(
      platform::BackgroundJob::ThisProgram(),
      std::vector<std::string>{"check-levels", "--content", contentRoot.string(), "--worker-levels",
                               list},
      platform::BackgroundJob::Output::Pipe);
  if (w.job->Poll() != platform::BackgroundJob::State::Running) {
    w.job.reset();
    return false;
  }
  w.out = w.job->outputDescriptor();
  return true;
}

// Reads every worker's output to its end, whichever writes first.
void Drain(std::vector<Worker>& workers) {
  // All pipes are polled together, since a child whose pipe fills up blocks in its write until
  // someone reads it.
  std::vector<pollfd> fds;
  char buffer[4096];
  for (;;) {
    fds.clear();
    for (const Worker& w : workers)
      if (w.out >= 0) fds.push_back({w.out, POLLIN, 0});
    if (fds.empty()) return;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      // Always finds a worker: `fds` is rebuilt each round from the open descriptors, one entry
      // per worker.
      Worker& w = *std::find_if(workers.begin(), workers.end(),
                                [&](const Worker& x) { return x.out == p.fd; });
      const ssize_t n = read(w.out, buffer, sizeof buffer);
      if (n > 0) {
        w.text.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        w.out = -1;  // closed with its job
      }
    }
  }
}

LevelCheck Broken(const LevelToCheck& level, const std::string& why) {
  LevelCheck c;
  c.index = level.index;
  c.scene = level.scene;
  c.tutorial = level.tutorial;
  c.result = "error";
  c.errors.push_back(why);
  return c;
}

}  // namespace

std::vector<LevelCheck> CheckInWorkers(const std::vector<LevelToCheck>& levels,
                                       const std::filesystem::path& contentRoot, int workers,
                                       const CheckLevelsOptions& serial) {
  // Raised to 1 before the cast, as a negative number would turn into a huge size. No more workers
  // than levels, so none gets an empty list.
  const std::size_t count = std::min(levels.size(), static_cast<std::size_t>(std::max(workers, 1)));
  std::vector<LevelCheck> checks(levels.size());
  std::vector<bool> done(levels.size(), false);
  if (count > 1) {
    std::vector<Worker> pool(count);
    // Dealt in turn: five levels on two workers give 0, 2, 4 and 1, 3.
    for (std::size_t k = 0; k < levels.size(); ++k)
      pool[k % count].levels.push_back(k);
    for (Worker& w : pool)
      Start(w, levels, contentRoot);
    Drain(pool);
    for (Worker& w : pool) {
      if (w.job == nullptr) continue;  // not started: its levels are checked here below
      // The exit state only words the error: complete answers from a worker that failed later
      // still count.
      const bool exited = w.job->Wait() == platform::BackgroundJob::State::Succeeded;
      std::size_t from = 0;
      // Lines pair with levels by position, so a bad line costs only its own level. Once no
      // newline is left, `from` stays at the end and the remaining levels get "no answer", as does
      // a last line cut short.
      for (const std::size_t k : w.levels) {
        const std::size_t end = w.text.find('\n', from);
        std::string why;
        try {
          if (end == std::string::npos) throw std::runtime_error("no answer");
          LevelCheck c = LevelCheckFromJson(nlohmann::json::parse(w.text.substr(from, end - from)));
          if (c.index != levels[k].index) throw std::runtime_error("answered for another level");
          checks[k] = std::move(c);
        } catch (const std::exception& e) {
          why = e.what();
        }
        if (!why.empty()) {
          checks[k] = Broken(levels[k], "its check worker " +
                                            std::string(exited ? "gave no check" : "failed") +
                                            " (" + why + ")");
        }
        done[k] = true;
        from = end == std::string::npos ? w.text.size() : end + 1;
      }
    }
  }
  // Covers every level when `count` is 1 or less, as no worker was started.
  for (std::size_t k = 0; k < levels.size(); ++k)
    if (!done[k]) checks[k] = CheckLevel(serial, levels[k]);
  return checks;
}

int RunCheckWorker(const CheckLevelsOptions& options, const std::vector<int>& indices,
                   std::ostream& out) {
  // The worker reads the same scene list as its parent.
  std::string problem;
  const std::vector<LevelToCheck> levels = LevelsToCheck(options.contentRoot, problem);
  for (const int index : indices) {
    if (index < 0 || static_cast<std::size_t>(index) >= levels.size()) return 2;
    // dump() without an indent keeps each answer on one line, which the parent splits on. The
    // flush hands it over before the next check, so a later crash does not lose it.
    out << LevelCheckToJson(CheckLevel(options, levels[static_cast<std::size_t>(index)])).dump()
        << "\n"
        << std::flush;
  }
  return 0;
}

}  // namespace vantor::app
