#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vantor::testing {

// Starts `args` (the game, with `--trace /dev/stdout`) and ends it with SIGKILL as soon as
// `count` lines of its trace have matched `matches`, that is in the middle of whatever the
// matching event sets off. False when the game ended by itself first.
inline bool KillAfterTraceLines(const std::vector<std::string>& args,
                                const std::function<bool(const std::string&)>& matches, int count) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return false;
  }
  FILE* trace = ::fdopen(pipeEnds[0], "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  int seen = 0;
  while (seen<count&& ::getline(&line, &capacity, trace)> 0)
    if (matches(line)) ++seen;
  ::kill(pid, SIGKILL);
  std::free(line);
  std::fclose(trace);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return seen == count && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace vantor::testing
