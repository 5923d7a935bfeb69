#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vantor::testing {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode;
  std::string output;  // standard output, then the error stream
  std::string out;     // standard output alone
  std::vector<nlohmann::json> trace;
};

// Runs the real game executable in a scratch directory of the test's own; the process id
// keeps apart the same test run by two builds at once.
class HeadlessRun : public ::testing::Test {
 protected:
  HeadlessRun()
      : dir(fs::temp_directory_path() /
            ("vantor-run-" + TestName() + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
  }
  ~HeadlessRun() override { fs::remove_all(dir); }

  static std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }

  // `vantor ARGS --data-dir DATA`; the exit code is -1 when the process did not exit.
  RunResult Vantor(const std::string& args, const fs::path& data = {}) {
    return VantorAsGiven(args + " --data-dir " + (data.empty() ? dir / "data" : data).string());
  }
  // `vantor ARGS` and nothing more.
  RunResult VantorAsGiven(const std::string& args) {
    const fs::path trace = dir / "trace.jsonl", out = dir / "out.txt", err = dir / "err.txt";
    fs::remove(trace);
    const std::string command =
        std::string(VANTOR_EXE) + " " + args + " >" + out.string() + " 2>" + err.string();
    RunResult run{};
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out), e(err);
    run.out.assign(std::istreambuf_iterator<char>(o), {});
    run.output = run.out + std::string(std::istreambuf_iterator<char>(e), {});
    std::ifstream t(trace);
    for (std::string line; std::getline(t, line);)
      run.trace.push_back(nlohmann::json::parse(line));
    return run;
  }
  // Arguments of a headless run on the fixture content with a trace.
  std::string Play(const std::string& extra) {
    return "--headless --content " + std::string(VANTOR_FIXTURE_CONTENT) + " --trace " +
           (dir / "trace.jsonl").string() + " " + extra;
  }
  static const nlohmann::json* Find(const RunResult& run, const std::string& event, int nth = 0) {
    for (const auto& line : run.trace)
      if (line["event"] == event && nth-- == 0) return &line;
    return nullptr;
  }
  // The fixture content in a copy of the test's own, to spoil.
  fs::path CopyOfContent() {
    fs::copy(VANTOR_FIXTURE_CONTENT, dir / "content", fs::copy_options::recursive);
    return dir / "content";
  }

  fs::path dir;
};

}  // namespace vantor::testing
