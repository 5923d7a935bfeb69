/*
 * Keeps the player's progress as a map in memory, read once from the save file and written back
 * whole. Its guiding rule is that a file it could not fully read is not lost: a corrupt or
 * unsuitable file is moved aside, one with some unusable values is copied first, and where neither
 * works, or the file cannot be read, saving is blocked and play goes on in memory. The controller
 * component loads the store when it wakes and saves when the app is paused.
 */
#include "commons/data/Persistence.h"

#include <chrono>
#include <ctime>

#include "platform/app/Application.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/io/AsideFile.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/IoError.h"
#include "platform/log/Log.h"

namespace tarvo::Commons::Data {
namespace {

std::string UtcStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  // UTC with digits and letters only, so the stamp fits into a file name and does not depend on
  // the time zone.
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

const char* ProblemKind(SaveFileState state) {
  return state == SaveFileState::Corrupt ? "is corrupt" : "cannot be used";
}

}  // namespace

Persistence& Persistence::Instance() {
  if (instance_ != nullptr) return *instance_;
  std::lock_guard lock(syncLock_);
  if (instance_ == nullptr) {
    instance_.reset(new Persistence());
    instance_->Load();
  }
  return *instance_;
}

// Unlike Instance(), never creates the store or reads the file.
Persistence* Persistence::Existing() {
  return instance_.get();
}

// References taken from Instance() end here; the next call makes a new store and reads the file
// again.
void Persistence::ResetInstance() {
  std::lock_guard lock(syncLock_);
  instance_.reset();
}

void Persistence::SetPlayerTemplateCheck(PlayerTemplateCheck check) {
  // Used while a file is being read, so setting it does not recheck values already loaded.
  playerTemplateCheck_ = std::move(check);
}

std::filesystem::path Persistence::FilePath() const {
  return platform::Application::PersistentDataPath() / kFileName;
}

std::string Persistence::TypeNameOf(const platform::io::SaveValue& v) {
  if (std::holds_alternative<std::int32_t>(v)) return "an integer";
  if (std::holds_alternative<std::string>(v)) return "a text";
  return "null";
}

void Persistence::Load() {
  // Everything from an earlier load is reset first, so no old block or error outlasts it.
  data_.clear();
  loadState_ = SaveFileState::Missing;
  saveBlocked_ = false;
  saveBlockedReason_.clear();
  asidePath_.reset();
  lastSaveError_.reset();
  saveFailureLogged_ = false;
  std::filesystem::path path;
  try {
    path = FilePath();
    LoadFrom(path);
  } catch (...) {
    // Out of memory, most likely; whatever it was, the file must outlive this store.
    data_.clear();
    loadState_ = SaveFileState::Unreadable;
    // Set before the message is built, since building it may throw as well. The inner catch may
    // then lose the text, but not the block.
    saveBlocked_ = true;
    try {
      saveBlockedReason_ = path.string() + ": the load failed unexpectedly";
      platform::log::Error(
          "Save file {} could not be loaded; progress is kept in memory only "
          "and the file will not be saved over",
          path.string());
    } catch (...) {
    }
  }
}

void Persistence::LoadFrom(const std::filesystem::path& path) {
  // Safe at start-up: a save is never in progress while the store loads.
  for (const auto& stale : platform::io::RemoveStaleTemporaryFiles(path))
    platform::log::Info("Removed {}, left by an interrupted save", stale.string());

  SaveFileReading reading = ReadSaveFile(path, playerTemplateCheck_);
  loadState_ = reading.state;
  switch (reading.state) {
    case SaveFileState::Missing:
      return;
    case SaveFileState::Loaded:
      data_ = std::move(reading.map);
      // The map holds only the usable values, so the next save would drop the others for good; the
      // original is copied before that can happen.
      if (!reading.unusable.empty()) KeepOriginal(path, reading);
      return;
    case SaveFileState::Unsuitable:
    case SaveFileState::Corrupt:
      SetAside(path, reading);
      return;
    case SaveFileState::Unreadable:
      // Not moved aside, because a file that cannot be read now may still be whole.
      BlockSaving(path, reading.problem);
      platform::log::Error(
          "Save file {} could not be read ({}); progress is kept in memory only "
          "and the file will not be saved over",
          path.string(), reading.problem);
      return;
  }
}

void Persistence::SetAside(const std::filesystem::path& path, const SaveFileReading& reading) {
  try {
    asidePath_ = platform::io::MoveAside(path, kAsideSuffix + UtcStamp());
  } catch (const std::exception& e) {
    // The bad file is still at its place, and a save would overwrite it.
    BlockSaving(path, e.what());
    platform::log::Error(
        "Save file {} {} ({}) and could not be moved aside ({}); progress is "
        "kept in memory only and the file will not be saved over",
        path.string(), ProblemKind(reading.state), reading.problem, e.what());
    return;
  }
  platform::log::Error("Save file {} {} ({}); moved it to {} and starting empty", path.string(),
                       ProblemKind(reading.state), reading.problem, asidePath_->string());
}

void Persistence::KeepOriginal(const std::filesystem::path& path, const SaveFileReading& reading) {
  std::string kept;
  try {
    // Written from the bytes already read, so the copy is exactly what was judged. A copy kept
    // earlier serves as well.
    const auto copy = platform::io::KeepCopyAside(path, reading.bytes, kAsideSuffix, UtcStamp());
    asidePath_ = copy.path;
    kept = (copy.earlier ? "the original is already kept as " : "kept the original as ") +
           copy.path.string();
  } catch (const std::exception& e) {
    BlockSaving(path, e.what());
    kept = "no copy of the original could be kept (" + std::string(e.what()) +
           "), so progress is kept in memory only and the file will not be saved over";
  }
  // One line for each bad key, all ending with what became of the original.
  for (const auto& value : reading.unusable)
    platform::log::Error("Save file {}: key {} holds {}, not {}; using its default; {}",
                         path.string(), value.key, value.value, value.expected, kept);
}

void Persistence::BlockSaving(const std::filesystem::path& path, std::string reason) {
  saveBlocked_ = true;
  saveBlockedReason_ = path.string() + ": " + std::move(reason);
}

void Persistence::Save() {
  // A blocked store returns without an error, so a plain return does not prove that anything was
  // written.
  if (!CanSave()) return;
  try {
    const auto bytes = platform::io::EncodeSaveMap(data_);
    platform::io::WriteFileAtomically(FilePath(), bytes);
    lastSaveError_.reset();
  } catch (const std::exception& e) {
    // Noted and passed on: the caller still has to handle the exception.
    lastSaveError_ = e.what();
    throw;
  }
}

bool Persistence::SaveOrLogFailure() {
  // Asked here as well, because Save would return quietly and a blocked store would be reported as
  // saved.
  if (!CanSave()) return false;
  try {
    Save();
  } catch (const std::exception& e) {
    // A full or read-only disk must not take the game down, nor fill the log: the map stays in
    // memory and the next save tries again.
    if (!saveFailureLogged_) {
      saveFailureLogged_ = true;
      platform::log::Error(
          "Progress could not be saved: {} (later failures are not logged until a save works)",
          e.what());
    }
    return false;
  }
  // The first save that works after a logged failure says so and lets the next failure be logged
  // again.
  if (saveFailureLogged_) {
    saveFailureLogged_ = false;
    platform::log::Info("Progress is saved again to {}", FilePath().string());
  }
  return true;
}

void PersistenceController::Awake() {
  // Called for its side effect: the file is read now and not at the first use of the store.
  Persistence::Instance();
}

void PersistenceController::OnApplicationPause(bool paused) {
  // Saves on the way to the background only, as the app may be ended there without further notice.
  if (paused) Persistence::Instance().SaveOrLogFailure();
}

void RegisterDataTypes() {
  platform::content::TypeRegistry::Global().Register<PersistenceController>(
      "tarvo.Commons.Data.PersistenceController");
}

}  // namespace tarvo::Commons::Data
