/*
 * Two tests end an engine while scene operations are outstanding and check the order of events and
 * that nothing is reported afterwards. In the first, the main thread and the loader's worker write
 * to one shared Record: the worker stops inside the source's read until a gate opens, and the main
 * thread waits for that read to start before it lets the engine go out of scope. Shared pointers
 * hold the Record, so it can be examined after the engine and its modules are gone. The second
 * test shuts the scene manager down directly, with a load and an unload requested but no frame
 * run.
 */
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

// What happened while an engine ended, from the main thread and the loader's worker.
struct Record {
  // Guards the fields below while the worker runs; the test reads them without it once the engine
  // is gone.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  bool workerStarted = false;
  bool gateOpen = false;
  bool sourceAlive = true;
  bool workerSawSourceAlive = false;
  int prepares = 0;

  void Note(const std::string& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
  }
};

// A scene source module whose reader waits, once started, until it is cancelled (or the module
// goes), so the engine ends while a load is running.
class GatedSource final : public EngineModule, public SceneSource {
 public:
  explicit GatedSource(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  // Opens the gate as CancelPrepares does, so a reader that was not cancelled does not wait
  // forever. sourceAlive turns false under the same lock, before a waiter can wake.
  ~GatedSource() override {
    std::lock_guard lock(record_->mutex);
    record_->events.push_back("source destroyed");
    record_->sourceAlive = false;
    record_->gateOpen = true;
    record_->changed.notify_all();
  }

  std::unique_ptr<PreparedScene> Prepare(const std::string&) override {
    std::unique_lock lock(record_->mutex);
    ++record_->prepares;
    record_->workerStarted = true;
    record_->changed.notify_all();
    // The wait releases the mutex, which lets CancelPrepares take it, and the predicate ends the
    // wait at once if the gate is already open.
    record_->changed.wait(lock, [&] { return record_->gateOpen; });
    record_->workerSawSourceAlive = record_->sourceAlive;
    record_->events.push_back("read ended");
    throw std::runtime_error("cancelled");
  }
  void Instantiate(PreparedScene&, Scene&) override { record_->Note("instantiated"); }
  void CancelPrepares() override {
    std::lock_guard lock(record_->mutex);
    record_->events.push_back("cancel");
    record_->gateOpen = true;
    record_->changed.notify_all();
  }
  void Shutdown() override { record_->Note("source shut down"); }

  void WaitUntilReading() {
    std::unique_lock lock(record_->mutex);
    record_->changed.wait(lock, [&] { return record_->workerStarted; });
  }

 private:
  std::shared_ptr<Record> record_;
};

class RecordingModule final : public EngineModule {
 public:
  RecordingModule(std::string name, std::shared_ptr<Record> record)
      : name_(std::move(name)), record_(std::move(record)) {}
  ~RecordingModule() override { record_->Note(name_ + " destroyed"); }
  void Shutdown() override { record_->Note(name_ + " shut down"); }

 private:
  std::string name_;
  std::shared_ptr<Record> record_;
};

// Asks for a scene load from its OnDestroy, as a component might while the engine ends.
struct LoadsOnDestroy : Component {
  std::shared_ptr<Record> record;
  void OnDestroy() override {
    record->Note("object destroyed");
    Engine::Current().sceneManager().LoadSceneAsync("Again");
  }
};

TEST(EngineShutdown, EndsLoadsThenObjectsThenShutsModulesDownInReverseBeforeAnyGoes) {
  auto record = std::make_shared<Record>();
  log::Capture capture;
  {
    Engine engine;
    engine.AddModule<RecordingModule>("first", record);
    auto& source = engine.AddModule<GatedSource>(record);
    engine.sceneManager().SetSource(&source);
    engine.AddModule<RecordingModule>("last", record);
    engine.CreateGameObject("Holder").AddComponent<LoadsOnDestroy>().record = record;
    engine.sceneManager().LoadSceneAsync("Level");
    // Without this wait the engine could end before the worker enters Prepare, and "read ended"
    // might not be recorded.
    source.WaitUntilReading();
  }
  EXPECT_TRUE(record->workerSawSourceAlive) << "the reader outlived its source";
  // Modules were added as first, source, last, so shutdowns and destructions both run last,
  // source, first.
  EXPECT_EQ(record->events,
            (std::vector<std::string>{"cancel", "read ended", "object destroyed", "last shut down",
                                      "source shut down", "first shut down", "last destroyed",
                                      "source destroyed", "first destroyed"}));
  EXPECT_EQ(record->prepares, 1) << "a load asked for while ending is refused";
  EXPECT_TRUE(
      capture.Contains(log::Level::Warning, "Scene 'Again' is not loaded: the engine is ending"));
}

TEST(EngineShutdown, ALoadRequestedButNotStartedIsDroppedWithoutNotification) {
  Engine engine;
  int notifications = 0;
  engine.sceneManager().sceneLoaded.Subscribe(&engine,
                                              [&](Scene&, LoadSceneMode) { ++notifications; });
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &engine, [&](const std::string&, const std::string&) { ++notifications; });
  engine.sceneManager().LoadSceneAsync("Level");
  engine.sceneManager().UnloadSceneAsync("Level");
  engine.sceneManager().Shutdown();
  EXPECT_FALSE(engine.sceneManager().HasPendingOperations());
  // A leftover notification would arrive in this frame. One counter serves both events, so zero
  // rules out success and failure alike.
  engine.RunFrame();
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(engine.sceneManager().sceneCount(), 0u);
}

}  // namespace
}  // namespace platform
