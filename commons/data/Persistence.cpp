#include "commons/data/Persistence.h"

#include <chrono>
#include <ctime>

#include "platform/app/Application.h"
#include "platform/content/TypeRegistry.h"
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
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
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

void Persistence::ResetInstance() {
  std::lock_guard lock(syncLock_);
  instance_.reset();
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
  const auto path = FilePath();
  if (!platform::io::FileExists(path)) {
    data_.clear();
    return;
  }
  std::vector<std::byte> bytes;
  try {
    bytes = platform::io::ReadFile(path);
  } catch (const platform::io::IoError& e) {
    // Nothing to move aside when it cannot even be read; play goes on with no progress.
    platform::log::Error("Save file could not be read, starting without progress: {}", e.what());
    data_.clear();
    return;
  }
  try {
    data_ = platform::io::DecodeSaveMap(bytes);
  } catch (const platform::io::SaveFormatError& e) {
    auto aside = path;
    aside += ".corrupt-" + UtcStamp();
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    platform::log::Error("Save file {} is corrupt ({}); moved it to {} and starting empty",
                         path.string(), e.what(),
                         ec ? "(could not move: " + ec.message() + ")" : aside.string());
    data_.clear();
  }
}

void Persistence::Save() {
  const auto bytes = platform::io::EncodeSaveMap(data_);
  platform::io::WriteFileAtomically(FilePath(), bytes);
}

void PersistenceController::Awake() {
  Persistence::Instance();
}

void PersistenceController::OnApplicationPause(bool paused) {
  if (!paused) return;
  try {
    Persistence::Instance().Save();
  } catch (const std::exception& e) {
    // A full or read-only disk must not take the game down; the map stays in memory.
    platform::log::Error("Progress could not be saved: {}", e.what());
  }
}

void RegisterDataTypes() {
  platform::content::TypeRegistry::Global().Register<PersistenceController>(
      "tarvo.Commons.Data.PersistenceController");
}

}  // namespace tarvo::Commons::Data
