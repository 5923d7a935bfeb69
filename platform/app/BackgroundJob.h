#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Work run beside the game's frames that never makes a frame wait: on the desktop a child
// process of a program (this one, usually) with the given arguments. A process, not a thread:
// work that needs an engine of its own cannot share this process, whose type registry, scene
// manager and persistence there is one of. The browser build has no processes; there a job
// ends as failed when it starts, saying so.
class BackgroundJob {
 public:
  enum class State { Running, Succeeded, Failed };
  enum class Output { Discard, Pipe };

  // The program a job of this program runs: the executable of this process.
  static std::filesystem::path ThisProgram();
  // Called by the job's program as it starts: it ends when the process that started it does,
  // so a game killed midway leaves no job writing into its data (Linux; elsewhere nothing).
  static void EndWithParent();

  // Starts `program` with `arguments` (without the program's name). The child's error stream
  // is this process's; its standard output is discarded or, with Output::Pipe, readable from
  // outputDescriptor(). A job that cannot start is Failed at once and problem() says why.
  BackgroundJob(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                Output output = Output::Discard);
  // Stops and reaps a job still running.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Whether the job has ended and how; never blocks and never allocates.
  State Poll();
  // Blocks until the job has ended.
  State Wait();
  // Why the job failed: it could not start, exited with a code other than 0, or was killed.
  const std::string& problem() const { return problem_; }
  // The read end of the child's standard output with Output::Pipe, else -1; closed with the job.
  int outputDescriptor() const { return output_; }

 private:
  void Ended(int status);

  long pid_ = -1;
  int output_ = -1;
  State state_ = State::Failed;
  std::string problem_;
};

}  // namespace platform
