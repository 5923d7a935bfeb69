#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace platform {
namespace {

std::vector<std::string> gCalls;

struct Probe : Component {
  std::string id;
  explicit Probe(std::string name = "p") : id(std::move(name)) {}
  void Awake() override { gCalls.push_back(id + ".Awake"); }
  void OnEnable() override { gCalls.push_back(id + ".OnEnable"); }
  void OnDisable() override { gCalls.push_back(id + ".OnDisable"); }
  void Start() override { gCalls.push_back(id + ".Start"); }
  void Update() override { gCalls.push_back(id + ".Update"); }
  void OnDestroy() override { gCalls.push_back(id + ".OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
};

TEST_F(LifecycleTest, AwakeEnableAtOnceStartBeforeFirstUpdate) {
  GameObject& go = engine.CreateGameObject("A", &scene);
  go.AddComponent<Probe>("a");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(gCalls,
            (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilActivated) {
  GameObject& parent = engine.CreateGameObject("P", &scene);
  parent.SetActive(false);
  GameObject& child = engine.CreateGameObject("C", &scene);
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Probe>("c");
  engine.RunFrame();
  EXPECT_TRUE(gCalls.empty());
  parent.SetActive(true);
  engine.RunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.Update"}));
  gCalls.clear();
  parent.SetActive(false);
  engine.RunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable"}));
}

TEST_F(LifecycleTest, DisabledComponentStopsUpdatingAndRestartsNoStart) {
  GameObject& go = engine.CreateGameObject("A", &scene);
  Probe& p = go.AddComponent<Probe>("a");
  engine.RunFrame();
  gCalls.clear();
  p.SetEnabled(false);
  engine.RunFrame();
  p.SetEnabled(true);
  engine.RunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.Update"}));
}

TEST_F(LifecycleTest, DestroyStopsCallsAtOnceAndDestroysAtFrameEnd) {
  struct SelfDestroyer : Component {
    void Update() override {
      gCalls.push_back("sd.Update");
      Engine::Current().Destroy(gameObject());
    }
    void OnDestroy() override { gCalls.push_back("sd.OnDestroy"); }
  };
  GameObject& go = engine.CreateGameObject("A", &scene);
  go.AddComponent<SelfDestroyer>();
  go.AddComponent<Probe>("after");
  engine.RunFrame();
  // The probe after it on the same object gets no Update once the object is marked.
  EXPECT_EQ(gCalls,
            (std::vector<std::string>{"after.Awake", "after.OnEnable", "after.Start", "sd.Update",
                                      "after.OnDisable", "sd.OnDestroy", "after.OnDestroy"}));
  EXPECT_EQ(engine.objectCount(), 0u);
}

TEST_F(LifecycleTest, BatchDelaysCallsUntilTheTreeIsBuilt) {
  {
    Engine::LifecycleBatch batch(engine);
    GameObject& a = engine.CreateGameObject("A", &scene);
    a.AddComponent<Probe>("a");
    GameObject& b = engine.CreateGameObject("B", &scene);
    b.AddComponent<Probe>("b");
    b.SetActive(false);
    EXPECT_TRUE(gCalls.empty());
  }
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
}

TEST_F(LifecycleTest, ApplicationPauseReachesActiveComponents) {
  struct PauseProbe : Component {
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
  };
  GameObject& go = engine.CreateGameObject("A", &scene);
  auto& p = go.AddComponent<PauseProbe>();
  GameObject& off = engine.CreateGameObject("Off", &scene);
  auto& q = off.AddComponent<PauseProbe>();
  off.SetActive(false);
  engine.SendApplicationPause(true);
  engine.SendApplicationPause(false);
  EXPECT_EQ(p.seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(q.seen.empty());
}

}  // namespace
}  // namespace platform
