/*
 * Checks the line-based JSON input script format from both sides: parsing text, reading a file,
 * formatting one event and recording a session. Two tables, of bad scripts and of unreadable
 * paths, drive parameterized tests in which each case gives the input and words its error must
 * hold. The recorder tests write with ScriptRecorder and read back with ReadInputScript, so a
 * change to the format has to be made in writer and parser together. Scratch files live in a
 * directory named after the running test.
 */
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/InputRecorder.h"
#include "platform/input/InputScript.h"
#include "tests/support/InputTestSupport.h"

namespace platform::input {
namespace {

namespace fs = std::filesystem;

// Must be called while a test runs, since current_test_info() is null outside one. The directory
// is created but the file is not, so a caller can ask for a path that does not exist. Names of
// parameterized tests contain slashes, as in "Kinds/UnreadableScripts", so create_directories has
// to build several levels.
fs::path TempFile(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::temp_directory_path() / (std::string("vantor-input-") +
                                                    info->test_suite_name() + "-" + info->name());
  fs::create_directories(dir);
  return dir / name;
}

TEST(InputScriptTest, ReadsEveryKindWithItsFields) {
  // The lines differ in what the format leaves open: field order, leading spaces, a blank line, a
  // carriage return, equal times and no newline after the last event.
  const auto events = ParseInputScript(
      "{\"time\": 0, \"kind\": \"down\", \"pointer\": 0, \"x\": 540, \"y\": 960}\n"
      "\n"
      "  {\"kind\": \"drag\", \"time\": 0.25, \"x\": 600.5, \"y\": 960, \"pointer\": 0}\r\n"
      "{\"time\": 0.25, \"kind\": \"up\", \"pointer\": 0, \"x\": 600.5, \"y\": 961}\n"
      "{\"time\": 2, \"kind\": \"key\", \"key\": \"back\"}",
      "taps.jsonl");
  const std::vector<InputEvent> expected = {
      vantor::test::PointerEvent(0.0, InputEventKind::Down, 0, 540, 960),
      vantor::test::PointerEvent(0.25, InputEventKind::Drag, 0, 600.5f, 960),
      vantor::test::PointerEvent(0.25, InputEventKind::Up, 0, 600.5f, 961),
      vantor::test::BackKeyEvent(2.0),
  };
  EXPECT_EQ(expected, events);
}

TEST(InputScriptTest, EmptyAndBlankScriptsHaveNoEvents) {
  EXPECT_TRUE(ParseInputScript("", "empty.jsonl").empty());
  EXPECT_TRUE(ParseInputScript("\n \n\t\r\n", "blank.jsonl").empty());
}

TEST(InputScriptTest, PointersMayOverlapAndBeReusedAfterTheirUp) {
  // All four events happen at time 0, so line order alone decides which pointer is down. Pointer 0
  // is pressed again while pointer 1 stays down, and the script may end with both still down.
  const auto events = ParseInputScript(
      "{\"time\": 0, \"kind\": \"down\", \"pointer\": 0, \"x\": 1, \"y\": 1}\n"
      "{\"time\": 0, \"kind\": \"down\", \"pointer\": 1, \"x\": 2, \"y\": 2}\n"
      "{\"time\": 0, \"kind\": \"up\", \"pointer\": 0, \"x\": 1, \"y\": 1}\n"
      "{\"time\": 0, \"kind\": \"down\", \"pointer\": 0, \"x\": 3, \"y\": 3}\n",
      "fingers.jsonl");
  EXPECT_EQ(4u, events.size());
}

// One rejected script and where its error must point. Lines count from 1, blank ones included; an
// empty field means the fault belongs to the whole line.
struct BadScript {
  const char* name;
  std::string text;
  int line;
  std::string field;
  std::string problem;  // a part of the message
};

void PrintTo(const BadScript& c, std::ostream* os) {
  *os << c.name;
}

class InputScriptErrorTest : public ::testing::TestWithParam<BadScript> {};

// A valid press of pointer 0. Cases put it before a faulty line to move the error to a later line,
// or to set up pointer state that the next line breaks.
const std::string kDown0 = R"({"time": 0, "kind": "down", "pointer": 0, "x": 1, "y": 2})";

TEST_P(InputScriptErrorTest, NamesFileLineAndField) {
  const BadScript& c = GetParam();
  try {
    ParseInputScript(c.text, "level.jsonl");
    FAIL() << "accepted " << c.text;
  } catch (const InputScriptError& e) {
    EXPECT_EQ("level.jsonl", e.file());
    EXPECT_EQ(c.line, e.line());
    EXPECT_EQ(c.field, e.field());
    const std::string what = e.what();
    const std::string prefix = "level.jsonl: line " + std::to_string(c.line) +
                               (c.field.empty() ? "" : ": field '" + c.field + "'") + ": ";
    EXPECT_EQ(prefix, what.substr(0, prefix.size())) << what;
    EXPECT_NE(std::string::npos, what.find(c.problem)) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptErrorTest,
    ::testing::Values(
        BadScript{"BadJson", kDown0 + "\n{\"time\": 1, \"kind\": \"up\"", 2, "", "invalid JSON"},
        BadScript{"NotAnObject", "[1, 2]", 1, "", "expected an object, got an array"},
        BadScript{"BlankLinesCount", "\n\n\nnot json", 4, "", "invalid JSON"},
        BadScript{"UnknownKind", R"({"time": 0, "kind": "tap", "pointer": 0, "x": 1, "y": 2})", 1,
                  "kind", "unknown kind \"tap\""},
        BadScript{"KindNotText", R"({"time": 0, "kind": 3, "pointer": 0, "x": 1, "y": 2})", 1,
                  "kind", "expected a text"},
        BadScript{"MissingTime", R"({"kind": "down", "pointer": 0, "x": 1, "y": 2})", 1, "time",
                  "missing"},
        BadScript{"MissingKind", R"({"time": 0, "pointer": 0, "x": 1, "y": 2})", 1, "kind",
                  "missing"},
        BadScript{"MissingPointer", R"({"time": 0, "kind": "down", "x": 1, "y": 2})", 1, "pointer",
                  "missing"},
        BadScript{"MissingY", R"({"time": 0, "kind": "down", "pointer": 0, "x": 1})", 1, "y",
                  "missing"},
        BadScript{"MissingKey", R"({"time": 0, "kind": "key"})", 1, "key", "missing"},
        BadScript{"TimeNotNumber", R"({"time": "0", "kind": "key", "key": "back"})", 1, "time",
                  "expected a number, got a text"},
        BadScript{"TimeBackwards",
                  kDown0 + "\n" + R"({"time": 1, "kind": "key", "key": "back"})" + "\n" +
                      R"({"time": 0.5, "kind": "key", "key": "back"})",
                  3, "time", "goes backwards (0.5 after 1)"},
        BadScript{"TimeNegative", R"({"time": -0.1, "kind": "key", "key": "back"})", 1, "time",
                  "negative"},
        BadScript{"TimeOverflows", R"({"time": 1e999, "kind": "key", "key": "back"})", 1, "time",
                  "finite"},
        BadScript{"XOverflows", R"({"time": 0, "kind": "down", "pointer": 0, "x": -1e400, "y": 2})",
                  1, "x", "finite"},
        BadScript{"XBeyondFloat", R"({"time": 0, "kind": "down", "pointer": 0, "x": 1e39, "y": 2})",
                  1, "x", "finite"},
        BadScript{"PointerNotInteger",
                  R"({"time": 0, "kind": "down", "pointer": 0.5, "x": 1, "y": 2})", 1, "pointer",
                  "expected an integer"},
        BadScript{"PointerOutOfRange",
                  R"({"time": 0, "kind": "down", "pointer": 3000000000, "x": 1, "y": 2})", 1,
                  "pointer", "out of range"},
        BadScript{"UnknownField",
                  R"({"time": 0, "kind": "down", "pointer": 0, "x": 1, "y": 2, "z": 3})", 1, "z",
                  "not a field of a \"down\" event"},
        BadScript{"PointerFieldOnKey", R"({"time": 0, "kind": "key", "key": "back", "x": 1})", 1,
                  "x", "not a field of a \"key\" event"},
        BadScript{"UnknownKey", R"({"time": 0, "kind": "key", "key": "home"})", 1, "key",
                  "unknown key \"home\""},
        BadScript{"DuplicateField",
                  R"({"time": 0, "kind": "down", "pointer": 0, "x": 1, "x": 5, "y": 2})", 1, "x",
                  "twice"},
        BadScript{"DragWhileUp", R"({"time": 0, "kind": "drag", "pointer": 0, "x": 1, "y": 2})", 1,
                  "pointer", "pointer 0 is not down"},
        BadScript{"UpTwice",
                  kDown0 + "\n" + R"({"time": 0, "kind": "up", "pointer": 0, "x": 1, "y": 2})" +
                      "\n" + R"({"time": 0, "kind": "up", "pointer": 0, "x": 1, "y": 2})",
                  3, "pointer", "pointer 0 is not down"},
        BadScript{"DownTwice", "\n" + kDown0 + "\n" + kDown0, 3, "pointer",
                  "pointer 0 is already down (since line 2)"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

TEST(InputScriptTest, FileErrorsNameThePath) {
  const fs::path path = TempFile("bad.jsonl");
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // ReadInputScript opens it. The second line also lacks pointer and coordinates, yet the unknown
  // kind must be the fault reported.
  std::ofstream(path) << kDown0 << "\n"
                      << R"({"time": 0, "kind": "hover"})"
                      << "\n";
  try {
    ReadInputScript(path);
    FAIL();
  } catch (const InputScriptError& e) {
    EXPECT_EQ(path.string(), e.file());
    EXPECT_EQ(2, e.line());
    EXPECT_EQ("kind", e.field());
  }
  EXPECT_THROW(ReadInputScript(path.parent_path() / "absent.jsonl"), std::runtime_error);
}

// make prepares an entry inside dir, or picks a path elsewhere such as a device, and returns the
// path to read. reason is a part of the expected message.
struct UnreadableScript {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;
  const char* reason;
};

void PrintTo(const UnreadableScript& c, std::ostream* os) {
  *os << c.name;
}

class UnreadableScripts : public ::testing::TestWithParam<UnreadableScript> {};

// Refused at once, without waiting for a writer or reading a device for ever.
TEST_P(UnreadableScripts, AreRefusedAtOnceNamingThePathAndWhy) {
  const fs::path dir = TempFile("");
  const fs::path path = GetParam().make(dir);
  try {
    ReadInputScript(path);
    FAIL() << "taken as a script";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("'" + path.string() + "'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableScripts,
    ::testing::Values(UnreadableScript{"Fifo",
                                       [](const fs::path& dir) {
                                         const fs::path fifo = dir / "script.fifo";
                                         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                                         return fifo;
                                       },
                                       "it is a FIFO, not a regular file"},
                      UnreadableScript{"Directory", [](const fs::path& dir) { return dir; },
                                       "it is a directory, not a regular file"},
                      UnreadableScript{"EndlessDevice",
                                       [](const fs::path&) { return fs::path("/dev/zero"); },
                                       "it is a character device, not a regular file"},
                      UnreadableScript{"Oversized",
                                       [](const fs::path& dir) {
                                         const fs::path big = dir / "big.jsonl";
                                         // resize_file needs an existing file, so an empty one is
                                         // made first and then grown to one byte past the limit
                                         // without writing data. The expected message spells the
                                         // limit out as 67108864, which is 64 * 1024 * 1024, so a
                                         // new limit needs a new text.
                                         std::ofstream(big) << "";
                                         fs::resize_file(big, kMaxInputScriptBytes + 1);
                                         return big;
                                       },
                                       "larger than 67108864 bytes"},
                      UnreadableScript{"Missing",
                                       [](const fs::path& dir) { return dir / "absent.jsonl"; },
                                       "no such input script"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputScriptTest, WritesOneEventAsOneScriptLine) {
  EXPECT_EQ(
      R"({"time": 0.5, "kind": "down", "pointer": 0, "x": 540, "y": 960})",
      FormatInputScriptLine(vantor::test::PointerEvent(0.5, InputEventKind::Down, 0, 540, 960)));
  EXPECT_EQ(
      R"({"time": 1.25, "kind": "drag", "pointer": -1, "x": 0.5, "y": -2})",
      FormatInputScriptLine(vantor::test::PointerEvent(1.25, InputEventKind::Drag, -1, 0.5f, -2)));
  EXPECT_EQ(R"({"time": 3, "kind": "key", "key": "back"})",
            FormatInputScriptLine(vantor::test::BackKeyEvent(3)));
}

TEST(InputScriptTest, RecordedSessionReadsBackExactly) {
  // Values that a decimal form with too few digits would change.
  double t = 0.0;
  for (int i = 0; i < 7; ++i)
    t += 1.0 / 60.0;
  const float maxFloat = std::numeric_limits<float>::max();
  // The session is itself a valid script: times never fall (about 0.1167, the same plus 1e-7,
  // about 0.3, then 12345.678) and both pointers go down before they go up. The extremes are the
  // smallest int as a pointer id and the largest float as a coordinate; 0.1 + 0.2 differs from 0.3
  // only in its last digits.
  const std::vector<InputEvent> session = {
      vantor::test::PointerEvent(t, InputEventKind::Down, 0, 1079.75f, 0.1f),
      vantor::test::PointerEvent(t, InputEventKind::Down, std::numeric_limits<int>::min(), 1e-3f,
                                 333.333f),
      vantor::test::PointerEvent(t + 1e-7, InputEventKind::Drag, 0, -0.5f, maxFloat),
      vantor::test::BackKeyEvent(0.1 + 0.2),
      vantor::test::PointerEvent(12345.678, InputEventKind::Up, 0, 1.0f / 3.0f, 2.0f / 3.0f),
      vantor::test::PointerEvent(12345.678, InputEventKind::Up, std::numeric_limits<int>::min(), 7,
                                 7),
  };
  const fs::path path = TempFile("session.jsonl");
  {
    ScriptRecorder recorder(path);
    for (const auto& e : session)
      recorder.Record(e);
    EXPECT_FALSE(recorder.failed());
  }
  EXPECT_EQ(session, ReadInputScript(path));
}

TEST(InputScriptTest, RecorderOnAFullDiskStopsAndSaysWhy) {
  // On Linux /dev/full opens normally and fails writes with ENOSPC, so the constructor succeeds
  // and the failure has to show after a single Record, not later when some buffer is emptied.
  ScriptRecorder recorder("/dev/full");
  recorder.Record(vantor::test::BackKeyEvent(1));
  ASSERT_TRUE(recorder.failed());
  EXPECT_NE(recorder.error()->find("No space left on device"), std::string::npos)
      << *recorder.error();
}

TEST(InputScriptTest, RecorderStopsAtTheSizeAReplayReadsAndKeepsWholeLines) {
  const fs::path path = TempFile("long.jsonl");
  // In the format tested above, with one newline byte per line, the first five lines take 59, 58,
  // 60, 58 and 60 bytes, 295 in all. The sixth needs 58 more and would reach 353, so the recorder
  // must stop there with five whole lines in the file.
  constexpr std::size_t kBound = 300;
  std::vector<InputEvent> written;
  {
    ScriptRecorder recorder(path, kBound);
    for (int i = 0; i < 20 && !recorder.failed(); ++i) {
      const auto e = vantor::test::PointerEvent(
          i, i % 2 ? InputEventKind::Up : InputEventKind::Down, 0, 10.0f * i, 20);
      recorder.Record(e);
      // An event counts as written only if the recorder still works after it; the one that made it
      // stop must leave no partial line behind.
      if (!recorder.failed()) written.push_back(e);
    }
    ASSERT_TRUE(recorder.failed());
    EXPECT_NE(recorder.error()->find("300 bytes"), std::string::npos) << *recorder.error();
  }
  EXPECT_LE(fs::file_size(path), kBound);
  EXPECT_GT(written.size(), 2u);
  EXPECT_EQ(written, ReadInputScript(path));
}

TEST(InputScriptTest, RecorderThatCannotOpenItsFileSaysWhich) {
  // TempFile creates only the directory above "x", so two levels are missing here. The failure
  // must come from the constructor, before any event could be recorded and lost.
  const fs::path path = TempFile("x") / "missing-dir" / "session.jsonl";
  try {
    ScriptRecorder recorder(path);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(path.string()));
  }
}

}  // namespace
}  // namespace platform::input
