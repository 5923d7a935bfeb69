#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "commons/init/Errors.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Component.h"
#include "platform/io/Nrbf.h"

namespace tarvo::Commons::Data {

// Keys of the progress map shared by the library's systems.
struct CommonData {
  static constexpr std::int32_t LevelIndex = 10000;
  static constexpr std::int32_t SoftCurrency = 10001;
  static constexpr std::int32_t Player = 10002;
};

// The one store of player progress: an int-keyed map of integers and texts, loaded from
// playerData.dat in the app's data directory on first use and written back on save.
class Persistence final {
 public:
  static constexpr const char* kFileName = "playerData.dat";

  // The store; the first access creates it and loads the file.
  static Persistence& Instance();

  // The value under `key` as T; a missing key first stores `defaultValue`. A value of another
  // type is an InvalidCastError and stays stored.
  template <class T>
  T GetData(std::int32_t key, T defaultValue);
  template <class T>
  void SetData(std::int32_t key, T value);

  // Writes the whole map to the file (atomically: the old file stays whole if writing fails).
  void Save();
  // Replaces the map with the file's content, or an empty map when there is no file. A file
  // that cannot be decoded is moved aside as playerData.dat.corrupt-<UTC time> and logged, and
  // the map starts empty.
  void Load();
  void Initialize() { Load(); }

  std::filesystem::path FilePath() const;
  const platform::io::SaveMap& Map() const { return data_; }

  // Forgets the process-wide store, so the next Instance() loads again (tests, new game).
  static void ResetInstance();

 private:
  Persistence() = default;
  static std::string TypeNameOf(const platform::io::SaveValue& v);

  platform::io::SaveMap data_;
  static inline std::unique_ptr<Persistence> instance_;
  static inline std::mutex syncLock_;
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

// Loads the store when created, and saves it whenever the app is paused.
class PersistenceController : public platform::Component {
 public:
  static void Reflect(platform::content::TypeBuilder<PersistenceController>&) {}

 protected:
  void Awake() override;
  void OnApplicationPause(bool paused) override;
};

void RegisterDataTypes();

}  // namespace tarvo::Commons::Data
