/*
 * Checks the order and number of the lifecycle calls that components get as objects are made,
 * switched, reparented and destroyed. Probes write each call into the global gCalls, and the tests
 * compare that log, the scene's roots and the engine's object count after running frames. Destroy
 * marks an object and the end of the frame removes it, while DestroyImmediate acts at once. The
 * harder tests do such work from inside Awake, OnEnable, Update or OnDestroy, or throw there.
 */
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace platform {
namespace {

// The calls in the order they came, as "id.Call". Tests clear it midway to leave out the calls of
// their setup.
std::vector<std::string> gCalls;

// Logs under an id given when it is made, so several probes can be told apart in one log.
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
  // The log is global and would otherwise carry entries over from the test before.
  void SetUp() override { gCalls.clear(); }
  Engine engine;
  // Made from `engine`, so it has to stay declared after it: members are initialized in order of
  // declaration.
  Scene& scene = engine.sceneManager().CreateScene("Test");
};

// Awake and OnEnable come from within AddComponent, before a frame has run. Start waits for the
// first frame and is not repeated in the second.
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
  // Done before the Probe is added. On an object that is active in the hierarchy, AddComponent
  // would call Awake and OnEnable at once.
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Probe>("c");
  engine.RunFrame();
  EXPECT_TRUE(gCalls.empty());
  parent.SetActive(true);
  engine.RunFrame();
  // Awake was held back as well, not just OnEnable. Switching the parent on delivers both, and the
  // frame adds Start and Update.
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
  // Switching back on brings OnEnable and Update but no second Start, and the frame spent disabled
  // left no Update.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.Update"}));
}

TEST_F(LifecycleTest, DestroyStopsCallsAtOnceAndDestroysAtFrameEnd) {
  // Marks its own object in the middle of the frame's Update calls.
  struct SelfDestroyer : Component {
    void Update() override {
      gCalls.push_back("sd.Update");
      Engine::Current().Destroy(gameObject());
    }
    void OnDestroy() override { gCalls.push_back("sd.OnDestroy"); }
  };
  GameObject& go = engine.CreateGameObject("A", &scene);
  go.AddComponent<SelfDestroyer>();
  // Added second, so its Update would come after the one that destroys the object.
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
    // While this lives, creation calls are held back. Leaving the block delivers them to the
    // objects that are active by then: b was switched off inside it and gets neither Awake nor
    // OnEnable.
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
  // The probe on this object was active when added; what counts is the state at the time of the
  // pause.
  off.SetActive(false);
  engine.SendApplicationPause(true);
  engine.SendApplicationPause(false);
  EXPECT_EQ(p.seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(q.seen.empty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
  std::vector<std::string> names;
  for (const GameObject* go : objects)
    names.push_back(go->name());
  return names;
}

// Keeps the order of the child list, so a comparison with the result checks the order of the
// siblings too.
std::vector<std::string> ChildNames(const Transform& t) {
  std::vector<std::string> names;
  for (const Transform* c : t.children())
    names.push_back(c->gameObject().name());
  return names;
}

TEST_F(LifecycleTest, DestroyingManySiblingsInOneFrameKeepsTheOthersInOrder) {
  GameObject& parent = engine.CreateGameObject("P", &scene);
  std::vector<GameObject*> children, roots;
  const char* const childNames[] = {"c0", "c1", "c2", "c3", "c4", "c5"};
  const char* const rootNames[] = {"r0", "r1", "r2", "r3", "r4", "r5"};
  for (int i = 0; i < 6; ++i) {
    children.push_back(&engine.CreateGameObject(childNames[i], &scene));
    children.back()->transform().SetParent(&parent.transform());
    roots.push_back(&engine.CreateGameObject(rootNames[i], &scene));
  }
  // Marked out of index order, and the roots below likewise, so the result cannot rest on removal
  // from front to back. Taking out 4, 1 and 3 leaves c0, c2 and c5; taking out 0, 5 and 2 leaves
  // r1, r3 and r4 behind P.
  for (int i : {4, 1, 3})
    engine.Destroy(*children[static_cast<std::size_t>(i)]);
  for (int i : {0, 5, 2})
    engine.Destroy(*roots[static_cast<std::size_t>(i)]);
  engine.RunFrame();
  EXPECT_EQ(ChildNames(parent.transform()), (std::vector<std::string>{"c0", "c2", "c5"}));
  EXPECT_EQ(Names(scene.GetRootGameObjects()), (std::vector<std::string>{"P", "r1", "r3", "r4"}));
  // The last child moved up from index 5 to 2, so the stored indices follow the shortened list.
  EXPECT_EQ(children[5]->transform().GetSiblingIndex(), 2u);
  // Three children, three roots and the parent.
  EXPECT_EQ(engine.objectCount(), 7u);
}

// Destroys another object at once from its own OnDestroy, and notes whether a watched object
// read as gone by then.
struct TakesAlong : Component {
  Ref<GameObject> other;
  Ref<GameObject> watched;
  bool* watchedWasGone = nullptr;
  void OnDestroy() override {
    gCalls.push_back("along.OnDestroy");
    // Noted before anything else is destroyed here, so it tells what the running pass had done up
    // to this call.
    if (watchedWasGone != nullptr) *watchedWasGone = !watched.IsSet();
    // Null if `other` was left empty or is already gone, and then nothing more is destroyed.
    if (GameObject* go = other.Get()) Engine::Current().DestroyImmediate(*go);
  }
};

// The OnDestroy of `doomed` runs in the pass at the end of the frame and calls DestroyImmediate
// from there. The second case is the harder one: the parent it takes along still holds the object
// being destroyed.
TEST_F(LifecycleTest, DestroyImmediateFromOnDestroyJoinsThePassThatIsRunning) {
  struct Case {
    const char* what;
    bool otherIsParent;
  };
  for (const Case c : {Case{"another root", false}, Case{"its own parent", true}}) {
    SCOPED_TRACE(c.what);
    gCalls.clear();
    GameObject& parent = engine.CreateGameObject("Parent", &scene);
    parent.AddComponent<Probe>("parent");
    GameObject& sibling = engine.CreateGameObject("Sibling", &scene);
    sibling.transform().SetParent(&parent.transform());
    sibling.AddComponent<Probe>("sibling");
    GameObject& doomed = engine.CreateGameObject("Doomed", &scene);
    doomed.transform().SetParent(&parent.transform());
    // In the parent case this is a second name for `parent`, and no further object is made.
    GameObject& other = c.otherIsParent ? parent : engine.CreateGameObject("Other", &scene);
    if (!c.otherIsParent) other.AddComponent<Probe>("other");
    auto& along = doomed.AddComponent<TakesAlong>();
    along.other = Ref<GameObject>(other);
    gCalls.clear();
    engine.Destroy(doomed);
    engine.RunFrame();
    const std::string victimDestroyed = c.otherIsParent ? "parent.OnDestroy" : "other.OnDestroy";
    EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), victimDestroyed), gCalls.end());
    if (c.otherIsParent) {
      // Destroying the parent takes its whole tree, so the sibling goes too and the scene has no
      // root left.
      EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "sibling.OnDestroy"), gCalls.end());
      EXPECT_EQ(scene.rootCount(), 0u);
    } else {
      EXPECT_EQ(ChildNames(parent.transform()), (std::vector<std::string>{"Sibling"}));
      // The parent and the sibling are still alive in this case. They are removed so that the
      // count below is 0 and the next case starts from an empty scene.
      engine.DestroyImmediate(parent);
    }
    EXPECT_EQ(engine.objectCount(), 0u);
  }
}

// Both objects go in the same pass, in the order they were marked. When the second looks, the
// first has had its OnDestroy, and a Ref to it already reads as empty.
TEST_F(LifecycleTest, AnObjectReadsAsGoneOnceItsOnDestroyHasRun) {
  GameObject& first = engine.CreateGameObject("First", &scene);
  first.AddComponent<Probe>("first");
  GameObject& second = engine.CreateGameObject("Second", &scene);
  auto& along = second.AddComponent<TakesAlong>();
  bool firstWasGone = false;
  // `other` stays unset, so this component watches and destroys nothing.
  along.watched = Ref<GameObject>(first);
  along.watchedWasGone = &firstWasGone;
  engine.Destroy(first);
  engine.Destroy(second);
  engine.RunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"first.Awake", "first.OnEnable", "first.OnDisable",
                                              "first.OnDestroy", "along.OnDestroy"}));
  EXPECT_TRUE(firstWasGone);
  EXPECT_EQ(engine.objectCount(), 0u);
}

// The exception leaves RunFrame, but only after the failing object and its child are gone. The
// object marked after it is not lost: it stays whole for the rest of that frame and is destroyed
// in the next.
TEST_F(LifecycleTest, AnOnDestroyThatThrowsLeavesNothingHalfDestroyed) {
  struct Throws : Component {
    void OnDestroy() override { throw std::runtime_error("OnDestroy failed"); }
  };
  GameObject& bad = engine.CreateGameObject("Bad", &scene);
  bad.AddComponent<Throws>();
  GameObject& child = engine.CreateGameObject("Child", &scene);
  child.transform().SetParent(&bad.transform());
  GameObject& later = engine.CreateGameObject("Later", &scene);
  later.AddComponent<Probe>("later");
  GameObject& kept = engine.CreateGameObject("Kept", &scene);
  Ref<GameObject> badRef(bad), childRef(child), laterRef(later);
  engine.Destroy(bad);
  engine.Destroy(later);
  EXPECT_THROW(engine.RunFrame(), std::runtime_error);
  EXPECT_FALSE(badRef.IsSet());
  EXPECT_FALSE(childRef.IsSet());
  EXPECT_TRUE(laterRef.IsSet()) << "not reached; it goes next frame";
  // Cleared between the two frames, so the list below shows that both OnDisable and OnDestroy of
  // `later` come in the second frame.
  gCalls.clear();
  engine.RunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"later.OnDisable", "later.OnDestroy"}));
  EXPECT_FALSE(laterRef.IsSet());
  EXPECT_EQ(Names(scene.GetRootGameObjects()), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(engine.objectCount(), 1u);
  EXPECT_EQ(&kept, scene.GetRootGameObjects()[0]);
}

TEST_F(LifecycleTest, AChildGivenToADyingObjectDuringItsOnDestroySurvivesAsARoot) {
  struct Adopts : Component {
    Ref<GameObject> orphan;
    // Hangs a living object under one that is already being destroyed. It was not marked itself,
    // so it must not go down with its new parent.
    void OnDestroy() override { orphan->transform().SetParent(&transform()); }
  };
  GameObject& dying = engine.CreateGameObject("Dying", &scene);
  GameObject& orphan = engine.CreateGameObject("Orphan", &scene);
  orphan.AddComponent<Probe>("orphan");
  dying.AddComponent<Adopts>().orphan = Ref<GameObject>(orphan);
  Ref<GameObject> orphanRef(orphan);
  engine.Destroy(dying);
  engine.RunFrame();
  ASSERT_TRUE(orphanRef.IsSet());
  // The dying object gave the orphan up, and it is a root of the scene again, not the child of an
  // object that is gone.
  EXPECT_EQ(orphan.transform().parent(), nullptr);
  EXPECT_EQ(Names(scene.GetRootGameObjects()), (std::vector<std::string>{"Orphan"}));
  gCalls.clear();
  engine.RunFrame();
  // One Update and nothing else: the adoption left it active, without another OnEnable or Start.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"orphan.Update"}));
}

// Whether an object is active in the hierarchy is kept between changes: every (de)activation
// and reparenting up its chain shows at once, however deep, and in the frame's calls.
TEST_F(LifecycleTest, ActiveInHierarchyFollowsEveryActivationAndReparentingUpTheChain) {
  GameObject& root = engine.CreateGameObject("Root", &scene);
  GameObject& middle = engine.CreateGameObject("Middle", &scene);
  GameObject& leaf = engine.CreateGameObject("Leaf", &scene);
  GameObject& other = engine.CreateGameObject("Other", &scene);
  middle.transform().SetParent(&root.transform());
  leaf.transform().SetParent(&middle.transform());
  leaf.AddComponent<Probe>("leaf");
  ASSERT_TRUE(leaf.activeInHierarchy());  // known now, down the whole chain
  // One change and whether the leaf has to be active after it.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool leafActive;
  };
  // The steps build on one another, so their order matters. "other on" makes the leaf active
  // because the step before put middle under other; in the last step the leaf stays inactive under
  // an active root because middle's own switch is still off.
  const Step steps[] = {
      {"root off", [&] { root.SetActive(false); }, false},
      {"root on", [&] { root.SetActive(true); }, true},
      {"other off", [&] { other.SetActive(false); }, true},
      {"middle under the inactive other", [&] { middle.transform().SetParent(&other.transform()); },
       false},
      {"other on", [&] { other.SetActive(true); }, true},
      {"leaf to the root of the scene", [&] { leaf.transform().SetParent(nullptr); }, true},
      {"leaf under middle again", [&] { leaf.transform().SetParent(&middle.transform()); }, true},
      {"middle off", [&] { middle.SetActive(false); }, false},
      {"middle back under the root, still off",
       [&] { middle.transform().SetParent(&root.transform()); }, false},
  };
  for (const Step& step : steps) {
    step.change();
    // Read before the frame runs, so the state has to be right as soon as the change returns.
    EXPECT_EQ(leaf.activeInHierarchy(), step.leafActive) << step.what;
    gCalls.clear();
    engine.RunFrame();
    // Asks for exactly one Update, so a leaf that got two calls in a frame after all the moves
    // would fail as well.
    const bool updated = std::count(gCalls.begin(), gCalls.end(), "leaf.Update") == 1;
    EXPECT_EQ(updated, step.leafActive) << step.what;
  }
}

// Destroys at once, from one of its creation calls, its own object or its parent.
struct GoesAtOnce : Component {
  GoesAtOnce(std::string callName, bool takeParent)
      : when(std::move(callName)), parent(takeParent) {}
  std::string when;  // "Awake" or "OnEnable"
  bool parent;
  void Go() {
    gCalls.push_back("gone." + when);
    // Comes last, after the log entry that reads `when`: the call can destroy this very component,
    // so no member may be used after it.
    Engine::Current().DestroyImmediate(parent ? transform().parent()->gameObject() : gameObject());
  }
  void Awake() override {
    if (when == "Awake") Go();
  }
  void OnEnable() override {
    if (when == "OnEnable") Go();
  }
};

// An object destroyed at once from its own Awake or OnEnable is gone, and the objects switched
// on with it are told as usual: when it is made on its own, in a batch (a scene load), and when
// its parent is switched on.
TEST_F(LifecycleTest, AnObjectDestroyedAtOnceFromItsCreationCallsIsGoneAndTheRestGoOn) {
  enum class How { Alone, InABatch, ParentSwitchedOn };
  for (const How how : {How::Alone, How::InABatch, How::ParentSwitchedOn})
    for (const char* when : {"Awake", "OnEnable"})
      for (const bool parent : {false, true}) {
        SCOPED_TRACE(std::string(when) + (parent ? " destroys the parent" : " destroys itself") +
                     ", case " + std::to_string(static_cast<int>(how)));
        gCalls.clear();
        GameObject& root = engine.CreateGameObject("Root", &scene);
        // The parent may be destroyed during the test. A Ref can be asked about that afterwards,
        // where the plain reference could not.
        const Ref<GameObject> rootRef(root);
        // With the root off, the calls of both children wait until it is switched on below.
        if (how == How::ParentSwitchedOn) root.SetActive(false);
        {
          // Filled in one of the three cases only. It ends with this block, and the creation calls
          // held back until then run at that point.
          std::optional<Engine::LifecycleBatch> batch;
          if (how == How::InABatch) batch.emplace(engine);
          GameObject& sibling = engine.CreateGameObject("Sibling", &scene);
          sibling.transform().SetParent(&root.transform());
          sibling.AddComponent<Probe>("sibling");
          GameObject& doomed = engine.CreateGameObject("Doomed", &scene);
          doomed.transform().SetParent(&root.transform());
          // Sits on the doomed object ahead of the component that destroys it, to show that the
          // other components of the object are ended properly too.
          doomed.AddComponent<Probe>("after");
          doomed.AddComponent<GoesAtOnce>(when, parent);  // the last use of `doomed`
        }
        // Delivers the waiting Awake and OnEnable calls to both children, so the destruction
        // happens in the middle of switching on the tree.
        if (how == How::ParentSwitchedOn && rootRef.Get() != nullptr) root.SetActive(true);
        engine.RunFrame();
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), std::string("gone.") + when), 1);
        // The object was gone before its first frame, so Start must not reach it.
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "after.Start"), 0);
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "after.OnDestroy"), 1);
        // The sibling lives on and starts unless its parent went with the doomed object.
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "sibling.Start"), parent ? 0 : 1);
        if (parent) {
          EXPECT_EQ(rootRef.Get(), nullptr);
        } else {
          EXPECT_EQ(ChildNames(root.transform()), (std::vector<std::string>{"Sibling"}));
          // Takes the sibling along and leaves no object behind, so the next combination starts
          // from a count of 0.
          engine.DestroyImmediate(root);
        }
        EXPECT_EQ(engine.objectCount(), 0u);
      }
}

}  // namespace
}  // namespace platform
