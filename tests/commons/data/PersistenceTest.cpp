/*
 * Tests how the store for player progress loads, repairs and saves its file, with the stress on
 * not losing what a damaged or unreadable file holds. Tests plant a file behind the store's back,
 * let the first Instance call load it, and then compare the map in memory, the bytes on disk, the
 * copies set aside and the logged errors. The store, its data path, the template check and the
 * read hook are process-wide, so the fixture resets the store around each test. Whatever is to
 * influence a load must be in place before the first Instance call or a Restart.
 */
#include "commons/data/Persistence.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <set>

#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/io/AtomicFile.h"
#include "platform/log/Log.h"
#include "tests/platform/io/SaveMapTestSupport.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using Commons::Data::CommonData;
using Commons::Data::kMaxSaveFileBytes;
using Commons::Data::Persistence;
using Commons::Data::PersistenceController;
using Commons::Data::SaveFileState;
using platform::io::SaveMap;
using platform::io::SaveValue;
using platform::log::Level;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

constexpr auto kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr auto kMinInt = std::numeric_limits<std::int32_t>::min();

// A fresh data directory, a fresh store and a record of what was logged.
class PersistenceTest : public ::testing::Test {
 protected:
  // The path is set before the old store is dropped, so the next Instance call loads from this
  // test's own directory.
  PersistenceTest() {
    platform::Application::SetPersistentDataPath(dir.path());
    Persistence::ResetInstance();
  }
  // The check and the hook are static and may refer to values of the test that set them, so
  // neither may reach the next test.
  ~PersistenceTest() override {
    Persistence::ResetInstance();
    Persistence::SetPlayerTemplateCheck({});
    Commons::Data::testing::SetAfterReadHook({});
  }

  fs::path File() const { return dir.path() / Persistence::kFileName; }
  // Goes round the store, so a test can plant values that the store itself would refuse at load.
  void WriteSave(const SaveMap& map) const {
    platform::io::WriteFileAtomically(File(), platform::io::EncodeSaveMap(map));
  }
  // Decodes what is on disk, which may differ from the store's map as long as nothing has been
  // saved.
  SaveMap FileMap() const { return platform::io::DecodeSaveMap(platform::io::ReadFile(File())); }
  // Entries set aside beside the file, sorted.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> aside;
    for (const auto& name : dir.Entries())
      if (name.starts_with("playerData.dat.corrupt-")) aside.push_back(dir.path() / name);
    return aside;
  }
  // The capture runs for the whole test and a Restart does not empty it, so counts taken from here
  // add up over several loads.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& e : log.Entries())
      if (e.level == Level::Error) errors.push_back(e.message);
    return errors;
  }
  // The store, loaded anew as at the next start.
  Persistence& Restart() {
    // References to the previous store must not be used after this; take the one returned or call
    // Instance again.
    Persistence::ResetInstance();
    return Persistence::Instance();
  }

  platform::io::test::ScratchDir dir;
  platform::log::Capture log;
};

TEST_F(PersistenceTest, DefaultsAreStoredOnFirstReadAndTypesAreStrict) {
  auto& store = Persistence::Instance();
  EXPECT_EQ(store.LoadState(), SaveFileState::Missing);
  EXPECT_EQ(store.GetData<std::int32_t>(CommonData::LevelIndex, 0), 0);
  // Reading has a side effect: the default passed in is now an entry of the map and would go into
  // the next save.
  EXPECT_EQ(store.Map().count(CommonData::LevelIndex), 1u);
  EXPECT_EQ(store.GetData<std::string>(CommonData::Player, "PlayerDefault"), "PlayerDefault");
  store.SetData<std::int32_t>(CommonData::LevelIndex, 5);
  EXPECT_EQ(store.GetData<std::int32_t>(CommonData::LevelIndex, 0), 5);
  EXPECT_FALSE(platform::io::FileExists(store.FilePath())) << "nothing is written until a save";
  // Asking for the wrong type throws instead of converting or falling back to the default, and the
  // next line shows that the stored text survives it.
  EXPECT_THROW(store.GetData<std::int32_t>(CommonData::Player, 0), Commons::InvalidCastError);
  EXPECT_EQ(store.GetData<std::string>(CommonData::Player, ""), "PlayerDefault");
}

TEST_F(PersistenceTest, SaveThenSmallerSaveLoadsTheSmallerMap) {
  auto& store = Persistence::Instance();
  for (int k = 0; k < 50; ++k)
    store.SetData<std::string>(k, std::string(100, 'x'));
  store.Save();
  store.Load();
  EXPECT_EQ(store.Map().size(), 50u);
  Persistence::ResetInstance();
  // Without this the new store would load the fifty entries again, and key 1, being one of them,
  // would merely be replaced.
  fs::remove(File());
  Persistence::Instance().SetData<std::int32_t>(1, 1);
  Persistence::Instance().Save();
  EXPECT_EQ(Restart().Map().size(), 1u);
}

TEST_F(PersistenceTest, PauseSavesAndResumeWritesNothing) {
  platform::Engine engine;
  engine.CreateGameObject("Controller").AddComponent<PersistenceController>();
  Persistence::Instance().SetData<std::int32_t>(CommonData::LevelIndex, 3);
  // The resume comes first, while there is unsaved data; were it sent after the pause, the file
  // would already exist and the check would prove nothing.
  engine.SendApplicationPause(false);
  EXPECT_FALSE(platform::io::FileExists(File()));
  engine.SendApplicationPause(true);
  ASSERT_TRUE(platform::io::FileExists(File()));
  EXPECT_EQ(Restart().GetData<std::int32_t>(CommonData::LevelIndex, 0), 3);
}

// A save whose every known value is usable, and keys the library does not know.
SaveMap UsableSave() {
  // The unknown keys cover a text, an integer and a null, and one of them is negative, so a repair
  // that drops or changes any of these kinds is noticed. The known values differ from the defaults
  // the tests pass in later.
  return {{1, std::string("unknown text")}, {42, 7},
          {-5, std::monostate{}},           {CommonData::LevelIndex, 3},
          {CommonData::SoftCurrency, 250},  {CommonData::Player, std::string("PlayerBlue")}};
}

struct ValueCase {
  const char* name;
  std::int32_t key;
  SaveValue value;
  // When true, shown is left empty, because nothing is logged for a usable value.
  bool usable;
  const char* shown;  // how the log shows the value
};

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.name;
}

// Puts one value at one known key of an otherwise usable save, so whatever the load changes can be
// traced to that value.
class StoredValues : public PersistenceTest, public ::testing::WithParamInterface<ValueCase> {};

// Follows a save through load, restart, reads, save and another restart. An unusable value is
// dropped from memory at load, while the file stays untouched until the next save and a copy of
// the original is kept beside it.
TEST_P(StoredValues, UnusableKnownValuesTakeTheirDefaultsAndTheOriginalIsKeptOnce) {
  const ValueCase& c = GetParam();
  // Installed before the store exists, since the check is applied while loading. Just these two
  // names count as templates, so NoSuchPlayer is refused although its form is fine.
  Persistence::SetPlayerTemplateCheck(
      [](const std::string& name) { return name == "PlayerDefault" || name == "PlayerBlue"; });
  SaveMap original = UsableSave();
  original[c.key] = c.value;
  WriteSave(original);
  // Kept as bytes, not as a map, because the copy set aside has to match the original exactly and
  // not merely decode to the same values.
  const auto originalBytes = platform::io::ReadFile(File());

  auto& store = Persistence::Instance();
  EXPECT_EQ(store.LoadState(), SaveFileState::Loaded);
  EXPECT_TRUE(store.CanSave());
  // A usable value must pass without a trace: same map, no copy, no error. The repair steps below
  // do not apply to it.
  if (c.usable) {
    EXPECT_EQ(store.Map(), original);
    EXPECT_THAT(Aside(), SizeIs(0));
    EXPECT_THAT(Errors(), SizeIs(0));
    return;
  }
  SaveMap expected = original;
  expected.erase(c.key);
  EXPECT_EQ(store.Map(), expected) << "unknown keys and the other known values stay";
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(File().string()));
  // The comma is part of the search, so a value that is merely the beginning of a longer one does
  // not match: -1 is not found in -15.
  EXPECT_THAT(Errors()[0], HasSubstr("key " + std::to_string(c.key) + " holds " + c.shown + ","));
  ASSERT_THAT(Aside(), SizeIs(1));
  // The message must say where the copy went, as that is how somebody could recover the original.
  EXPECT_THAT(Errors()[0], HasSubstr(Aside()[0].string()));
  EXPECT_EQ(platform::io::ReadFile(Aside()[0]), originalBytes);
  EXPECT_EQ(platform::io::ReadFile(File()), originalBytes) << "nothing written before a save";

  // A restart before any save keeps no second copy.
  Restart();
  EXPECT_THAT(Aside(), SizeIs(1));

  // The first reads store the callers' defaults, and the next save writes them.
  auto& again = Persistence::Instance();
  // The key under test was dropped, so its default comes back; the other keys still give the
  // values from UsableSave.
  EXPECT_EQ(again.GetData<std::int32_t>(CommonData::LevelIndex, 0),
            c.key == CommonData::LevelIndex ? 0 : 3);
  // The default of 99 differs from the stored 250, so the two outcomes cannot be confused.
  EXPECT_EQ(again.GetData<std::int32_t>(CommonData::SoftCurrency, 99),
            c.key == CommonData::SoftCurrency ? 99 : 250);
  EXPECT_EQ(again.GetData<std::string>(CommonData::Player, "PlayerDefault"),
            c.key == CommonData::Player ? "PlayerDefault" : "PlayerBlue");
  again.Save();
  const SaveMap saved = FileMap();
  // The save writes the whole map, so keys the library does not know must have been carried
  // through load and save.
  for (const std::int32_t unknown : {1, 42, -5})
    EXPECT_EQ(saved.at(unknown), original.at(unknown));
  EXPECT_EQ(platform::io::ReadFile(Aside()[0]), originalBytes);

  // The restart before the save may have logged the bad value again, so the check is against the
  // present count and not against 1.
  const std::size_t errors = Errors().size();
  EXPECT_EQ(Restart().Map(), saved);
  EXPECT_EQ(Errors().size(), errors) << "a repaired file loads quietly";
  EXPECT_THAT(Aside(), SizeIs(1));
}

// The rules differ by key. A level index must be an integer of at least 0, a currency may be
// negative, and a player must be a text that names a known template and no path. The text "3" is
// not converted to 3. In the log, texts appear in quotes with a backslash doubled and a control
// byte as hex, so a newline becomes \x0A and cannot break the line.
INSTANTIATE_TEST_SUITE_P(
    HostileSaves, StoredValues,
    ::testing::Values(
        ValueCase{"LevelIndexZero", CommonData::LevelIndex, 0, true, ""},
        ValueCase{"LevelIndexLargest", CommonData::LevelIndex, kMaxInt, true, ""},
        ValueCase{"LevelIndexText", CommonData::LevelIndex, std::string("3"), false, "\"3\""},
        ValueCase{"LevelIndexNull", CommonData::LevelIndex, std::monostate{}, false, "null"},
        ValueCase{"LevelIndexMinusOne", CommonData::LevelIndex, -1, false, "-1"},
        ValueCase{"LevelIndexSmallest", CommonData::LevelIndex, kMinInt, false, "-2147483648"},
        ValueCase{"CurrencyNegative", CommonData::SoftCurrency, -5, true, ""},
        ValueCase{"CurrencyText", CommonData::SoftCurrency, std::string("250"), false, "\"250\""},
        ValueCase{"CurrencyNull", CommonData::SoftCurrency, std::monostate{}, false, "null"},
        ValueCase{"PlayerDefault", CommonData::Player, std::string("PlayerDefault"), true, ""},
        ValueCase{"PlayerInteger", CommonData::Player, 7, false, "7"},
        ValueCase{"PlayerNull", CommonData::Player, std::monostate{}, false, "null"},
        ValueCase{"PlayerUnknown", CommonData::Player, std::string("NoSuchPlayer"), false,
                  "\"NoSuchPlayer\""},
        ValueCase{"PlayerClimbsOut", CommonData::Player, std::string("../settings/Physics"), false,
                  "\"../settings/Physics\""},
        ValueCase{"PlayerAbsolute", CommonData::Player, std::string("/etc/passwd"), false,
                  "\"/etc/passwd\""},
        ValueCase{"PlayerInAFolder", CommonData::Player, std::string("Players/PlayerBlue"), false,
                  "\"Players/PlayerBlue\""},
        ValueCase{"PlayerBackslash", CommonData::Player, std::string("Players\\PlayerBlue"), false,
                  "\"Players\\\\PlayerBlue\""},
        ValueCase{"PlayerEmpty", CommonData::Player, std::string(), false, "\"\""},
        ValueCase{"PlayerControlByte", CommonData::Player, std::string("Player\nBlue"), false,
                  "\"Player\\x0ABlue\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PersistenceTest, WithoutATemplateCheckOnlyPathsAreRefused) {
  // With no check installed an unknown template name is kept. Key 2 holds something that looks
  // like a path, but it is unknown to the library and must stay as it is.
  WriteSave({{CommonData::Player, std::string("NoSuchPlayer")}, {2, std::string("../x")}});
  EXPECT_EQ(Persistence::Instance().Map().count(CommonData::Player), 1u);
  // The throw must not escape from the load. PlayerDefault would be acceptable otherwise, so its
  // absence afterwards is due to the failing check.
  Persistence::SetPlayerTemplateCheck(
      [](const std::string&) -> bool { throw std::runtime_error("content unavailable"); });
  WriteSave({{CommonData::Player, std::string("PlayerDefault")}, {2, std::string("../x")}});
  EXPECT_EQ(Restart().Map(), (SaveMap{{2, std::string("../x")}}))
      << "a check that fails counts as no such template; unknown keys are not checked";
}

TEST_F(PersistenceTest, LongTextsAreShortenedInTheLog) {
  // A text at an integer key is unusable, which is what brings it into the log.
  WriteSave({{CommonData::LevelIndex, std::string(100000, 'x')}});
  // Called for its effect: the first call loads the file and logs.
  Persistence::Instance();
  ASSERT_THAT(Errors(), SizeIs(1));
  // Sixty characters are shown, followed by the full length, so the reader can tell that the text
  // was cut.
  EXPECT_THAT(Errors()[0], HasSubstr("\"" + std::string(60, 'x') + "\"... (100000 bytes)"));
  EXPECT_LT(Errors()[0].size(), 500u);
}

// An entry at the file's place that the store cannot use as a save at all.
struct EntryCase {
  const char* name;
  // Creates the entry at the save file's path before the store is first used.
  std::function<void(const fs::path& file)> make;
  // Looks at the entry after the move, to show that it was moved as it is and not replaced by a
  // copy of another kind.
  std::function<bool(const fs::path& aside)> isSameKind;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

// Unlike a bad value, which costs one key, such an entry gives the store nothing to load, so it
// starts with an empty map and a free path.
class UnusableEntries : public PersistenceTest, public ::testing::WithParamInterface<EntryCase> {};

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so the store
// has to find out what kind of entry it faces before reading; otherwise this test would hang.
TEST_P(UnusableEntries, AreMovedAsideAndPlayStartsEmpty) {
  GetParam().make(File());
  auto& store = Persistence::Instance();
  EXPECT_TRUE(store.Map().empty());
  EXPECT_TRUE(store.CanSave());
  // symlink_status looks at the entry itself; a plain exists would follow a link and judge its
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(File())));
  ASSERT_THAT(Aside(), SizeIs(1));
  EXPECT_EQ(store.AsidePath(), Aside()[0]);
  EXPECT_TRUE(GetParam().isSameKind(Aside()[0]));
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(File().string()));
  EXPECT_THAT(Errors()[0], HasSubstr("moved it to " + Aside()[0].string()));

  // The path is free after the move, so saving has to work again and write a normal file there.
  store.SetData<std::int32_t>(CommonData::LevelIndex, 1);
  store.Save();
  EXPECT_EQ(FileMap(), (SaveMap{{CommonData::LevelIndex, 1}}));
}

// Asks about the entry itself, so a link to a regular file does not pass for one.
bool IsRegular(const fs::path& p) {
  return fs::is_regular_file(fs::symlink_status(p));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UnusableEntries,
    ::testing::Values(
        EntryCase{"Undecodable", [](const fs::path& f) { std::ofstream(f) << "not a save file"; },
                  IsRegular},
        EntryCase{"OneByteTooLarge",
                  [](const fs::path& f) {
                    std::ofstream(f) << "x";
                    // Growing a file this way fills it with zero bytes, so the size is one past
                    // the bound without writing that much data.
                    fs::resize_file(f, kMaxSaveFileBytes + 1);
                  },
                  [](const fs::path& p) { return fs::file_size(p) == kMaxSaveFileBytes + 1; }},
        EntryCase{"HugeWithAValidSaveAtItsStart",
                  [](const fs::path& f) {
                    // The beginning decodes well, and a padded save within the bound is accepted,
                    // so here the size alone must lead to refusal. The file grows to 2^30 bytes, 1
                    // GiB.
                    const auto bytes = platform::io::EncodeSaveMap({{CommonData::LevelIndex, 7}});
                    platform::io::WriteFileAtomically(f, bytes);
                    fs::resize_file(f, std::uintmax_t{1} << 30);
                  },
                  IsRegular},
        EntryCase{"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                  [](const fs::path& p) { return fs::is_fifo(p); }},
        EntryCase{"Directory",
                  [](const fs::path& f) {
                    fs::create_directory(f);
                    std::ofstream(f / "inside") << "kept";
                  },
                  [](const fs::path& p) { return fs::exists(p / "inside"); }},
        EntryCase{"Socket",
                  [](const fs::path& f) {
                    // Binding creates the socket's entry in the file system, and closing the
                    // descriptor leaves that entry behind, which is what the store then finds.
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un address{};
                    address.sun_family = AF_UNIX;
                    // One byte is held back, and as the address was zeroed the path stays
                    // terminated.
                    std::strncpy(address.sun_path, f.c_str(), sizeof address.sun_path - 1);
                    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                    ::close(fd);
                  },
                  [](const fs::path& p) { return fs::is_socket(p); }},
        EntryCase{"LinkToADevice", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                  [](const fs::path& p) { return fs::is_symlink(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Together with the one-byte-too-large case this fixes the bound as inclusive, and it shows that
// zero bytes after the encoded map do not disturb decoding.
TEST_F(PersistenceTest, AValidSavePaddedToTheBoundStillLoads) {
  WriteSave({{CommonData::LevelIndex, 7}});
  fs::resize_file(File(), kMaxSaveFileBytes);
  EXPECT_EQ(Persistence::Instance().GetData<std::int32_t>(CommonData::LevelIndex, 0), 7);
  EXPECT_THAT(Aside(), SizeIs(0));
}

TEST_F(PersistenceTest, CopiesSetAsideWithinOneSecondAllSurvive) {
  // Each Restart moves the junk away and so frees the path for the next round. The three rounds
  // run in quick succession, so names built from the time in seconds alone would collide and a
  // later copy would replace an earlier one.
  for (const char* junk : {"first junk", "second junk", "third junk"}) {
    std::ofstream(File()) << junk;
    Restart();
  }
  const auto aside = Aside();
  ASSERT_THAT(aside, SizeIs(3));
  // Collected in a set, because which name got which content does not matter; three different
  // texts prove that none was lost.
  std::set<std::string> contents;
  for (const auto& path : aside) {
    const auto bytes = platform::io::ReadFile(path);
    contents.insert(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  EXPECT_EQ(contents, (std::set<std::string>{"first junk", "second junk", "third junk"}));
}

// A save file the store could not read: whatever it holds must stay.
struct UnreadableCase {
  const char* name;
  // Left empty when the file is to stay a good save and the failure comes from duringRead.
  std::function<void(const fs::path& file)> make;  // a level-7 save is already there
  // Called from the store's hook after the file has been read, where it throws to imitate a
  // failure in the middle of a load.
  std::function<void()> duringRead;
  bool needsNonRoot = false;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

// Here the store cannot tell what the file holds, so in contrast to the unusable entries it must
// neither move nor replace it, and saving stays blocked.
class UnreadableSaves : public PersistenceTest,
                        public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSaves, AreNeverSavedOverAndPlayGoesOnInMemory) {
  const UnreadableCase& c = GetParam();
  // The superuser passes permission checks, so the case would load normally and fail for the wrong
  // reason.
  if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteSave({{CommonData::LevelIndex, 7}, {CommonData::Player, std::string("PlayerDefault")}});
  if (c.make) c.make(File());
  if (c.duringRead)
    Commons::Data::testing::SetAfterReadHook([&](std::span<const std::byte>) { c.duringRead(); });
  // Taken after the case has changed the directory and before the store is used, so a later
  // difference is the store's doing.
  const auto before = dir.Entries();
  struct stat was {};
  // lstat describes a link itself, which matters because two of the cases put a link at this path;
  // following the self-link would fail.
  ASSERT_EQ(::lstat(File().c_str(), &was), 0);

  platform::Engine engine;
  engine.CreateGameObject("Controller").AddComponent<PersistenceController>();
  auto& store = Persistence::Instance();
  // Unreadable differs from Corrupt: the content is unknown, not known to be bad.
  EXPECT_EQ(store.LoadState(), SaveFileState::Unreadable);
  EXPECT_FALSE(store.CanSave());
  EXPECT_THAT(store.SaveBlockedReason(), HasSubstr(File().string()));
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(File().string()));
  EXPECT_THAT(Errors()[0], HasSubstr("will not be saved over"));

  // Play goes on with the progress in memory.
  EXPECT_EQ(store.GetData<std::int32_t>(CommonData::LevelIndex, 0), 0);
  // SetData and GetData work on the map in memory and do not depend on whether it can be saved.
  store.SetData<std::int32_t>(CommonData::LevelIndex, 1);
  EXPECT_EQ(store.GetData<std::int32_t>(CommonData::LevelIndex, 0), 1);
  // A blocked save returns without writing and without an exception. It is not a failed one
  // either, so LastSaveError stays empty further down.
  EXPECT_NO_THROW(store.Save());
  // Two pauses, so that a message repeated at each blocked save would raise the error count above
  // one.
  engine.SendApplicationPause(true);
  engine.SendApplicationPause(true);
  EXPECT_FALSE(store.LastSaveError().has_value());
  EXPECT_THAT(Errors(), SizeIs(1)) << "logged once";

  struct stat now {};
  ASSERT_EQ(::lstat(File().c_str(), &now), 0);
  // Saving atomically puts a new file in place of the old one, which would change the inode;
  // writing in place would show in the modification time compared next.
  EXPECT_EQ(now.st_ino, was.st_ino) << "the file was replaced";
  EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
  EXPECT_EQ(dir.Entries(), before);
  // The cases without make still have the readable level 7 save at this path, so its content can
  // be checked as well.
  if (!c.make) {
    EXPECT_EQ(FileMap().at(CommonData::LevelIndex), SaveValue(7));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnreadableSaves,
    ::testing::Values(UnreadableCase{"LinkLoop",
                                     [](const fs::path& f) {
                                       fs::remove(f);
                                       // The link points to its own name, so opening it fails with
                                       // too many levels of links.
                                       fs::create_symlink(f.filename(), f);
                                     },
                                     {}},
                      UnreadableCase{"ReadError",
                                     [](const fs::path& f) {
                                       fs::remove(f);
                                       // On Linux this opens like a file, but reading at offset 0
                                       // fails because no memory is mapped there, so the error
                                       // comes from the read and not from the open.
                                       fs::create_symlink("/proc/self/mem", f);
                                     },
                                     {}},
                      UnreadableCase{"NoPermission",
                                     [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
                                     {},
                                     true},
                      UnreadableCase{"OutOfMemory", {}, [] { throw std::bad_alloc(); }},
                      UnreadableCase{
                          "UnexpectedError", {}, [] { throw std::logic_error("unexpected"); }},
                      UnreadableCase{"NotAnException", {}, [] { throw 42; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PersistenceTest, AFileThatCannotBeSetAsideIsNeverSavedOver) {
  std::ofstream(File()) << "not a save file";
  {
    // Moving a file needs write permission on its directory, so the store can read the junk but
    // not set it aside. The guard restores the permissions at the end of the block.
    platform::io::test::ReadOnlyDirectory readOnly(dir.path());
    if (!readOnly.Supported()) GTEST_SKIP() << "cannot make a directory read-only here";
    // Has to happen inside the block, as this is the call that loads the file and attempts the
    // move.
    Persistence::Instance();
  }
  // The directory is writable again, but the store still has not seen what the file holds.
  auto& store = Persistence::Instance();
  // This is the same store as in the block, so the verdict reached at load stands even though a
  // move would succeed by now.
  EXPECT_EQ(store.LoadState(), SaveFileState::Corrupt);
  EXPECT_FALSE(store.CanSave());
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr("could not be moved aside"));
  store.SetData<std::int32_t>(CommonData::LevelIndex, 1);
  store.Save();
  // One entry means that neither a copy nor a temporary file of an attempted save was left.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"playerData.dat"});
  const auto bytes = platform::io::ReadFile(File());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            "not a save file");
}

// The file decodes and one of its two values is good, yet saving has to stay blocked: the next
// save would drop the -1 while no copy of it exists.
TEST_F(PersistenceTest, UnusableValuesWithoutACopyAsideAreNeverSavedOver) {
  WriteSave({{CommonData::LevelIndex, -1}, {CommonData::SoftCurrency, 40}});
  const auto original = platform::io::ReadFile(File());
  {
    platform::io::test::ReadOnlyDirectory readOnly(dir.path());
    if (!readOnly.Supported()) GTEST_SKIP() << "cannot make a directory read-only here";
    Persistence::Instance();
  }
  auto& store = Persistence::Instance();
  // The good value is still used in memory; just the bad key is missing.
  EXPECT_EQ(store.Map(), (SaveMap{{CommonData::SoftCurrency, 40}}));
  EXPECT_FALSE(store.CanSave());
  ASSERT_THAT(Errors(), SizeIs(1));
  // 10000 is the numeric key of CommonData::LevelIndex, the one written with -1 above.
  EXPECT_THAT(Errors()[0], HasSubstr("key 10000 holds -1"));
  EXPECT_THAT(Errors()[0], HasSubstr("no copy of the original could be kept"));
  store.Save();
  EXPECT_EQ(platform::io::ReadFile(File()), original);
  EXPECT_THAT(Aside(), SizeIs(0));
}

TEST_F(PersistenceTest, StaleTemporaryFilesOfAnEarlierRunGoAtLoad) {
  WriteSave({{CommonData::LevelIndex, 2}});
  // The temporary name carries the id of the process that wrote it. A dead process cannot finish
  // its save, so its file may go; the parent process is alive, so the file named after it has to
  // stay.
  const std::string stale =
      "playerData.dat.tmp-" + std::to_string(platform::io::test::DeadProcessId()) + "-0";
  const std::string live = "playerData.dat.tmp-" + std::to_string(::getppid()) + "-0";
  std::ofstream(dir.path() / stale) << "half a save";
  std::ofstream(dir.path() / live) << "a save in progress";
  // Ends like a temporary file but does not begin with the save file's name, so the clean-up must
  // leave it.
  std::ofstream(dir.path() / "notes.tmp-1-1") << "not ours";
  EXPECT_EQ(Persistence::Instance().GetData<std::int32_t>(CommonData::LevelIndex, 0), 2);
  // ElementsAre compares in order, and by name the live temporary file sorts after playerData.dat.
  EXPECT_THAT(dir.Entries(), ElementsAre("notes.tmp-1-1", "playerData.dat", live));
  EXPECT_TRUE(log.Contains(
      Level::Info, "Removed " + (dir.path() / stale).string() + ", left by an interrupted save"));
}

TEST_F(PersistenceTest, AFailedSaveIsReportedUntilASaveSucceeds) {
  // A regular file stands where a directory is needed, so creating the data directory below it
  // fails for the superuser too, with no need for permissions.
  std::ofstream(dir.path() / "file") << "in the way";
  platform::Application::SetPersistentDataPath(dir.path() / "file" / "data");
  platform::Engine engine;
  engine.CreateGameObject("Controller").AddComponent<PersistenceController>();
  auto& store = Persistence::Instance();
  EXPECT_EQ(store.LoadState(), SaveFileState::Missing);
  // Save throws to its caller and logs nothing; the log entry expected below comes from the
  // pauses, which must not let the exception out.
  EXPECT_THROW(store.Save(), platform::io::IoError);
  ASSERT_TRUE(store.LastSaveError().has_value());
  EXPECT_THAT(*store.LastSaveError(), HasSubstr(store.FilePath().string()));
  // A game that keeps running on a failing disk says so once, not at every pause...
  for (int pause = 0; pause < 3; ++pause)
    engine.SendApplicationPause(true);
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Progress could not be saved: cannot create a "
                                              "temporary file for '" +
                                              store.FilePath().string() + "'")));
  EXPECT_TRUE(store.LastSaveError().has_value());

  // ...then once that saving works again, and once more when it fails anew.
  const fs::path failing = store.FilePath().parent_path();
  // The store is not reset, so the same object follows the changed path at its next save. The
  // failing directory was noted first, because FilePath gives the new place from here on.
  platform::Application::SetPersistentDataPath(dir.path());
  engine.SendApplicationPause(true);
  engine.SendApplicationPause(true);
  // A successful save clears the last error, which also makes the next failure count as new.
  EXPECT_FALSE(store.LastSaveError().has_value());
  EXPECT_TRUE(platform::io::FileExists(File()));
  EXPECT_TRUE(log.Contains(Level::Info, "Progress is saved again to " + File().string()));
  platform::Application::SetPersistentDataPath(failing);
  // Reports failure through its result instead of throwing. The second call fails too but adds
  // nothing to the log, so the total is 2: one from the first series and one from this.
  EXPECT_FALSE(store.SaveOrLogFailure());
  EXPECT_FALSE(store.SaveOrLogFailure());
  EXPECT_THAT(Errors(), SizeIs(2));
}

}  // namespace
}  // namespace tarvo::testing
