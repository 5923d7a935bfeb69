#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "commons/data/CommonData.h"
#include "commons/data/SaveFileReader.h"
#include "commons/init/Errors.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/io/Nrbf.h"

namespace tarvo::Commons::Data {

// The one store of player progress: an int-keyed map of integers and texts, loaded from
// playerData.dat in the app's data directory on first use and written back on save.
class Persistence final {
 public:
  static constexpr const char* kFileName = "playerData.dat";
  // Copies of save files the game could not use are kept beside it under this suffix, a UTC
  // time and, when that name is taken, a counter.
  static constexpr const char* kAsideSuffix = ".corrupt-";

  // The store; the first access creates it and loads the file. Valid until ResetInstance.
  static Persistence& Instance();
  // The store if it has been created, else null; never loads.
  static Persistence* Existing();

  // The value under `key` as T; a missing key first stores `defaultValue`. A value of another
  // type is an InvalidCastError and stays stored.
  template <class T>
  T GetData(std::int32_t key, T defaultValue);
  template <class T>
  void SetData(std::int32_t key, T value);

  // Writes the whole map to the file (atomically: the old file stays whole if writing fails)
  // and throws the failure. Writes nothing when the load could not read the file nor set it
  // aside (see CanSave): that file may hold progress this store never saw.
  void Save();
  // Saves as Save does, but a failure is logged instead of thrown, once: further failures are
  // not logged until a save has worked again, which is logged too. Returns whether the map is
  // now on disk (false also when saving is blocked).
  bool SaveOrLogFailure();
  // Replaces the map with the file's content, or an empty map when there is no file, first
  // removing the temporary files of saves an earlier run did not finish. Never throws, and
  // never leaves the file to be replaced by a map that did not come from it:
  // - a file that is corrupt, not a regular file or larger than kMaxSaveFileBytes is moved
  //   aside as playerData.dat.corrupt-<UTC time> and the map starts empty;
  // - values of the library's keys the game cannot use are dropped, so their defaults apply,
  //   and the original file is kept aside the same way, once;
  // - a file that cannot be read, or not be set aside, stays as it is: the map lives in
  //   memory only and Save writes nothing.
  // Each of these is logged once, naming the file.
  void Load();
  void Initialize() { Load(); }

  std::filesystem::path FilePath() const;
  const platform::io::SaveMap& Map() const { return data_; }

  // What the last load found.
  SaveFileState LoadState() const { return loadState_; }
  // False when Save keeps the file as it is; then SaveBlockedReason says why.
  bool CanSave() const { return !saveBlocked_; }
  const std::string& SaveBlockedReason() const { return saveBlockedReason_; }
  // Where the last load put the file or its copy, if it set one aside.
  const std::optional<std::filesystem::path>& AsidePath() const { return asidePath_; }
  // Why the last Save failed; empty after a successful one.
  const std::optional<std::string>& LastSaveError() const { return lastSaveError_; }

  // The check of the player template name at load. Without one, a name passes when it has
  // no path part. The check may be called on every load while it is installed.
  static void SetPlayerTemplateCheck(PlayerTemplateCheck check);

  // Forgets the process-wide store, so the next Instance() loads again (tests, new game).
  static void ResetInstance();

 private:
  Persistence() = default;
  static std::string TypeNameOf(const platform::io::SaveValue& v);
  void LoadFrom(const std::filesystem::path& path);
  void SetAside(const std::filesystem::path& path, const SaveFileReading& reading);
  void KeepOriginal(const std::filesystem::path& path, const SaveFileReading& reading);
  void BlockSaving(const std::filesystem::path& path, std::string reason);

  platform::io::SaveMap data_;
  SaveFileState loadState_ = SaveFileState::Missing;
  bool saveBlocked_ = false;
  std::string saveBlockedReason_;
  std::optional<std::filesystem::path> asidePath_;
  std::optional<std::string> lastSaveError_;
  // A failure of SaveOrLogFailure has been logged and no save has worked since.
  bool saveFailureLogged_ = false;
  static inline std::unique_ptr<Persistence> instance_;
  static inline std::mutex syncLock_;
  static inline PlayerTemplateCheck playerTemplateCheck_;
};

template <class T>
T Persistence::GetData(std::int32_t key, T defaultValue) {
  static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::string>,
                "the store holds 32-bit integers and texts");
  auto it = data_.find(key);
  if (it == data_.end()) {
    SetData<T>(key, defaultValue);
    return defaultValue;
  }
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  if constexpr (std::is_same_v<T, std::string>) {
    if (std::holds_alternative<std::monostate>(it->second)) return std::string();
  }
  throw InvalidCastError("stored value under key " + std::to_string(key) + " is " +
                         TypeNameOf(it->second) + ", not " +
                         (std::is_same_v<T, std::string> ? "a text" : "an integer"));
}

template <class T>
void Persistence::SetData(std::int32_t key, T value) {
  data_[key] = platform::io::SaveValue(std::move(value));
}

// Loads the store when created, and saves it whenever the app is paused (a failure is logged,
// see SaveOrLogFailure).
class PersistenceController : public platform::Component {
 public:
  static void Reflect(platform::content::TypeBuilder<PersistenceController>&) {}

 protected:
  void Awake() override;
  void OnApplicationPause(bool paused) override;
};

void RegisterDataTypes();

}  // namespace tarvo::Commons::Data
