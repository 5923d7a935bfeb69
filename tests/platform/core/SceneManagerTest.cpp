/*
 * Checks how scene loads and unloads requested between frames are carried out when the next frame
 * runs. A fake source replaces real content: Prepare makes a named record or throws, and
 * Instantiate turns that record into one root object whose component counts Awake calls. The
 * fixture turns the manager's notifications into strings in one list, so a single comparison
 * covers their order, frame number and awake count.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace platform {
namespace {

struct Awoken : Component {
  // Static, so it outlives a single test; the fixture sets it back to zero. It counts awakenings
  // and does not drop when an object is destroyed.
  static inline int count = 0;
  void Awake() override { ++count; }
};

// Builds one object per scene named after the scene; "Missing" does not exist.
class FakeSource : public SceneSource {
 public:
  struct Prepared : PreparedScene {
    std::string name;
  };
  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override {
    if (name == "Missing") throw std::runtime_error("scene 'Missing' does not exist");
    auto p = std::make_unique<Prepared>();
    p->name = name;
    return p;
  }
  void Instantiate(PreparedScene& prepared, Scene& scene) override {
    // The source holds no engine of its own, so it builds into the current one. The cast relies on
    // Prepare returning nothing but Prepared records.
    auto& go =
        Engine::Current().CreateGameObject(static_cast<Prepared&>(prepared).name + "Root", &scene);
    go.AddComponent<Awoken>();
  }
};

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    manager.SetSource(&source);
    manager.sceneLoaded.Subscribe(this, [this](Scene& s, LoadSceneMode) {
      events.push_back("loaded " + s.name() + " @" + std::to_string(Time::FrameCount()) +
                       " awake=" + std::to_string(Awoken::count));
    });
    manager.sceneUnloaded.Subscribe(this, [this](Scene& s) {
      events.push_back("unloaded " + s.name() + " @" + std::to_string(Time::FrameCount()));
    });
    manager.sceneLoadFailed.Subscribe(this, [this](const std::string& n, const std::string&) {
      events.push_back("failed " + n);
    });
    Awoken::count = 0;
  }
  // Declared before engine, so it is destroyed after the manager that was given its address.
  FakeSource source;
  Engine engine;
  SceneManager& manager = engine.sceneManager();
  std::vector<std::string> events;
};

TEST_F(SceneManagerTest, LoadRequestedInFrameArrivesAtStartOfNextFrame) {
  engine.RunFrame();  // frame 1
  manager.LoadSceneAsync("Main");
  EXPECT_EQ(manager.sceneCount(), 0u);
  engine.RunFrame();  // frame 2 delivers it, objects awake before the notification
  ASSERT_EQ(events, (std::vector<std::string>{"loaded Main @2 awake=1"}));
  EXPECT_EQ(manager.GetSceneByName("Main")->rootCount(), 1u);
  EXPECT_EQ(manager.GetActiveScene(), manager.GetSceneByName("Main"));
}

TEST_F(SceneManagerTest, RequestsAreDeliveredInRequestOrder) {
  manager.LoadSceneAsync("A");
  manager.LoadSceneAsync("B");
  manager.UnloadSceneAsync("A");
  manager.LoadSceneAsync("A");
  engine.RunFrame();
  // The second load of A reads awake=3 because A, B and A again each woke one object.
  EXPECT_EQ(events, (std::vector<std::string>{"loaded A @1 awake=1", "loaded B @1 awake=2",
                                              "unloaded A @1", "loaded A @1 awake=3"}));
  ASSERT_EQ(manager.sceneCount(), 2u);
  // Unloading the first A moved B to index 0, and the new A was added behind it.
  EXPECT_EQ(manager.GetSceneAt(0).name(), "B");
  EXPECT_NE(manager.GetSceneAt(1).handle(), 0);
}

TEST_F(SceneManagerTest, UnloadDestroysTheScenesObjectsButNotMovedOnes) {
  manager.LoadSceneAsync("Main");
  manager.LoadSceneAsync("Level_1");
  engine.RunFrame();
  Scene* level = manager.GetSceneByName("Level_1");
  GameObject& keeper = engine.CreateGameObject("Keeper", level);
  Ref<GameObject> keeperRef(keeper);
  // The front root is the object made during the load, since Keeper was added after it. Keeper
  // then moves out, so this one alone goes down with the level.
  Ref<GameObject> levelRoot(level->GetRootGameObjects().front());
  manager.MoveGameObjectToScene(keeper, *manager.GetSceneByName("Main"));
  manager.UnloadSceneAsync("Level_1");
  engine.RunFrame();
  EXPECT_TRUE(keeperRef);
  EXPECT_FALSE(levelRoot);
  EXPECT_EQ(manager.GetSceneByName("Level_1"), nullptr);
  EXPECT_EQ(engine.objectCount(), 2u);  // MainRoot and Keeper
}

TEST_F(SceneManagerTest, MissingSceneReportsFailureAndLoadsNothing) {
  manager.LoadSceneAsync("Missing");
  engine.RunFrame();
  // The exception thrown by Prepare does not escape RunFrame; it arrives as a failure notification
  // instead.
  EXPECT_EQ(events, (std::vector<std::string>{"failed Missing"}));
  EXPECT_EQ(manager.sceneCount(), 0u);
}

TEST_F(SceneManagerTest, PersistentObjectsSurviveAndAreFound) {
  manager.LoadSceneAsync("Main");
  engine.RunFrame();
  GameObject& service = engine.CreateGameObject("Service");
  struct Service : Component {};
  auto& s = service.AddComponent<Service>();
  engine.DontDestroyOnLoad(service);
  manager.UnloadSceneAsync("Main");
  engine.RunFrame();
  EXPECT_EQ(engine.FindObjectOfType<Service>(), &s);
}

}  // namespace
}  // namespace platform
