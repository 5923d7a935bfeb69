// Checks the codec against mono's own BinaryFormatter through the reference peer in
// tools/nrbf-peer, which the build compiles when mcs and mono are installed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/io/AtomicFile.h"
#include "platform/io/Nrbf.h"
#include "tests/platform/io/SaveMapTestSupport.h"

extern char** environ;

namespace platform::io {
namespace {

struct ProcessResult {
  int exitCode = -1;
  std::string output;
};

// Runs a program with arguments (no shell) and collects its standard output.
ProcessResult RunProgram(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  ProcessResult result;
  if (spawned != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  char chunk[4096];
  for (ssize_t count; (count = ::read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class NrbfPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VANTOR_NRBF_PEER).empty() || std::string(VANTOR_MONO).empty()) {
      GTEST_SKIP() << "mono or mcs not found when the build was configured";
    }
  }

  // The file the peer writes for a dictionary built by the operations in `entries`, in order.
  std::vector<std::byte> PeerWrite(const std::vector<std::string>& entries) {
    const auto file = dir_.path() / "peer.dat";
    std::vector<std::string> argv = {VANTOR_MONO, VANTOR_NRBF_PEER, "write", file.string()};
    argv.insert(argv.end(), entries.begin(), entries.end());
    EXPECT_EQ(RunProgram(argv).exitCode, 0) << "peer could not write";
    return ReadFile(file);
  }

  // What the peer prints after reading the file, parsed.
  nlohmann::json PeerRead(const std::vector<std::byte>& bytes) {
    const auto file = dir_.path() / "ours.dat";
    WriteFileAtomically(file, bytes);
    const ProcessResult result = RunProgram({VANTOR_MONO, VANTOR_NRBF_PEER, "read", file.string()});
    EXPECT_EQ(result.exitCode, 0) << "peer rejected the file";
    return nlohmann::json::parse(result.output);
  }

  // Peer arguments that add the map's entries in ascending key order, as the encoder writes.
  static std::vector<std::string> ArgumentsFor(const SaveMap& map) {
    std::vector<std::string> entries;
    for (const auto& [key, value] : map) {
      std::string entry = std::to_string(key) + "=";
      if (const auto* number = std::get_if<std::int32_t>(&value)) {
        entry += "int:" + std::to_string(*number);
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        entry += "str:" + *text;
      } else {
        entry += "null";
      }
      entries.push_back(entry);
    }
    return entries;
  }

  static nlohmann::json AsJson(const SaveMap& map) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : map) {
      if (const auto* number = std::get_if<std::int32_t>(&value)) {
        json[std::to_string(key)] = *number;
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        json[std::to_string(key)] = *text;
      } else {
        json[std::to_string(key)] = nullptr;
      }
    }
    return json;
  }

  test::ScratchDir dir_;
};

TEST_F(NrbfPeerTest, MonoReadsWhatTheEncoderWrites) {
  for (const test::MapCase& item : test::RoundTripCases()) {
    EXPECT_EQ(PeerRead(EncodeSaveMap(item.map)), AsJson(item.map)) << item.name;
  }
}

TEST_F(NrbfPeerTest, DecoderReadsWhatMonoWrites) {
  for (const test::MapCase& item : test::RoundTripCases()) {
    // Command-line arguments cannot hold NUL, and none of the table's texts has one.
    EXPECT_EQ(DecodeSaveMap(PeerWrite(ArgumentsFor(item.map))), item.map) << item.name;
  }
  // Insertion order does not matter to the map.
  EXPECT_EQ(
      DecodeSaveMap(PeerWrite({"3=int:3", "-7=str:b", "1=null", "2=ref:-7"})),
      (SaveMap{{-7, std::string("b")}, {1, std::monostate{}}, {2, std::string("b")}, {3, 3}}));
}

// Byte equality across the sizes where the dictionary's bucket count steps to the next prime.
TEST_F(NrbfPeerTest, EncoderMatchesMonoBytesAcrossBucketGrowth) {
  for (int count : {1, 2, 3, 4, 7, 8, 17, 18, 37, 38, 89, 90, 197, 198, 431, 432, 919, 920}) {
    SaveMap map;
    for (int i = 0; i < count; ++i) {
      const int key = i * 3 - count;
      if (i % 4 == 1) {
        map[key] = "value " + std::to_string(i);
      } else if (i % 9 == 5) {
        map[key] = std::monostate{};
      } else {
        map[key] = i * 1000 - 77;
      }
    }
    EXPECT_EQ(EncodeSaveMap(map), PeerWrite(ArgumentsFor(map))) << count << " entries";
  }
}

}  // namespace
}  // namespace platform::io
