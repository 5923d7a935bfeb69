/*
 * Runs a job as a child process and tracks it by process id. The constructor spawns the child and
 * moves the state from Failed, its initial value, to Running; Poll and Wait collect the exit
 * status, and Ended turns it into a final state and message. Once the state has left Running, the
 * process id is not waited for or signalled again, which matters because the system may reuse it.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/app/BackgroundJob.h"

extern char** environ;

namespace platform {

// The link names the running executable wherever it was started from. The child's argv[0] becomes
// "exe", the path's last part.
std::filesystem::path BackgroundJob::ThisProgram() {
  return "/proc/self/exe";
}

void BackgroundJob::EndWithParent() {
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent ended before the signal was asked for.
  if (getppid() != parent) _exit(1);
}

BackgroundJob::BackgroundJob(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments, Output output) {
  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on standard
  // output doesn't inherit the flag and stays open.
  if (output == Output::Pipe && pipe2(pipeFds, O_CLOEXEC) != 0) {
    problem_ = std::string("no pipe for its output: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output == Output::Pipe)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = arguments;
  args.insert(args.begin(), program.filename().string());
  // These pointers lead into the strings of args, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, hence strerror(failed) below.
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, a reader would never see end of file after the child
  // exits.
  if (output == Output::Pipe) close(pipeFds[1]);
  if (failed != 0) {
    if (output == Output::Pipe) close(pipeFds[0]);
    problem_ = "cannot start " + program.string() + ": " + std::strerror(failed);
    return;
  }
  pid_ = pid;
  output_ = output == Output::Pipe ? pipeFds[0] : -1;
  state_ = State::Running;
}

BackgroundJob::~BackgroundJob() {
  if (state_ == State::Running) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    // Reaps the killed child, which would otherwise remain as a zombie.
    Wait();
  }
  if (output_ >= 0) close(output_);
}

// Exit code 3 gives Failed with "exited with code 3"; a SIGKILL gives "ended by signal 9".
void BackgroundJob::Ended(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    state_ = State::Succeeded;
    return;
  }
  state_ = State::Failed;
  // Made once, when the job ends, not on every poll.
  problem_ = WIFEXITED(status) ? "exited with code " + std::to_string(WEXITSTATUS(status))
                               : "ended by signal " + std::to_string(WTERMSIG(status));
}

BackgroundJob::State BackgroundJob::Poll() {
  if (state_ != State::Running) return state_;
  int status = 0;
  // With WNOHANG the result is 0 while the child runs, so neither branch applies and the state
  // stays Running.
  const pid_t done = waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  if (done == static_cast<pid_t>(pid_)) {
    Ended(status);
  } else if (done < 0 && errno != EINTR) {
    // A child that cannot be waited for (reaped elsewhere) would otherwise run for ever.
    state_ = State::Failed;
    problem_ = std::string("lost: ") + std::strerror(errno);
  }
  return state_;
}

BackgroundJob::State BackgroundJob::Wait() {
  if (state_ != State::Running) return state_;
  int status = 0;
  pid_t done = -1;
  // A signal handled by this process can interrupt the wait without the child having ended, so it
  // is retried.
  while ((done = waitpid(static_cast<pid_t>(pid_), &status, 0)) < 0 && errno == EINTR) {
  }
  if (done == static_cast<pid_t>(pid_)) {
    Ended(status);
  } else {
    state_ = State::Failed;
    problem_ = std::string("lost: ") + std::strerror(errno);
  }
  return state_;
}

}  // namespace platform
