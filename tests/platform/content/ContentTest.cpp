/*
 * Checks how JSON content becomes live objects. The fixture gives each test its own content
 * directory and an engine with a Resources module reading from it; a test writes files, loads a
 * scene through the scene manager and inspects the objects or the reported error. The small
 * component and settings types at the top are registered by name, and the "type" keys in the JSON
 * pick them. The StrictJson tests call the parser directly, without an engine or files.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/content/Json.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace platform::content {
namespace {

// The values leave a gap, so a reader that took an enumerator's position for its value would turn
// Angry into 1 instead of 2.
enum class Mood { Calm = 0, Angry = 2 };

// A settings asset with a number, a list and an enum, so one file exercises three kinds of value.
// The enum field relies on Mood being registered under its names as well.
struct Tuning : SettingsAsset {
  float speed = 1.5f;
  std::vector<int> steps;
  Mood mood = Mood::Calm;
  static void Reflect(TypeBuilder<Tuning>& b) {
    b.Field("speed", &Tuning::speed).Field("steps", &Tuning::steps).Field("mood", &Tuning::mood);
  }
};

// Covers the three ways a field can point elsewhere: to an object, to a component and to a shared
// settings asset. In JSON the first two are local ids and the third is the asset's name.
struct Linked : Component {
  Ref<GameObject> target;
  Ref<Linked> peer;
  std::shared_ptr<Tuning> tuning;
  std::string label = "default";
  glm::vec3 offset{0};
  bool awakeSawPeer = false;
  // Keeps what Awake found, as by the time a test looks the reference would be set in any case.
  // The flag is not reflected, so content cannot set it.
  void Awake() override { awakeSawPeer = peer.IsSet(); }
  static void Reflect(TypeBuilder<Linked>& b) {
    b.Field("target", &Linked::target)
        .Field("peer", &Linked::peer)
        .Field("tuning", &Linked::tuning)
        .Field("label", &Linked::label)
        .Field("offset", &Linked::offset);
  }
};

class Hidden : public Component {
 public:
  int visible = 1;
  // Being a member, Reflect may take the address of the private field; NonPublic then marks it so
  // the registry can list it apart from the public one.
  static void Reflect(TypeBuilder<Hidden>& b) {
    b.Field("visible", &Hidden::visible).NonPublic("secret", &Hidden::secret);
  }

 private:
  float secret = 2.5f;
};

// Notes what it saw when content's load hook ran, and when Awake ran.
struct Preloaded : Component {
  Ref<GameObject> target;
  int loads = 0;
  bool loadSawTarget = false;
  bool awokenBeforeLoad = false;
  bool awoken = false;
  // Copies awoken as it stands during the call, since only then can the order of the two calls be
  // told. The count shows a hook that runs twice.
  void Loaded() {
    ++loads;
    loadSawTarget = target.IsSet();
    awokenBeforeLoad = awoken;
  }
  void Awake() override { awoken = true; }
  static void Reflect(TypeBuilder<Preloaded>& b) {
    b.Field("target", &Preloaded::target).OnLoaded(&Preloaded::Loaded);
  }
};

// Has no hook of its own: its base's runs.
struct PreloadedPart : Preloaded {
  // Base brings in the fields as well as the hook: the tests set "target" on this type though it
  // declares none.
  static void Reflect(TypeBuilder<PreloadedPart>& b) { b.Base<Preloaded>(); }
};

// Fields content must set or keep within bounds.
struct Guarded : Component {
  std::shared_ptr<Tuning> tuning;
  Ref<GameObject> target;
  int lane = 0;
  float speed = 1.0f;
  // The two Required fields start out unset, so leaving them out of a file is an error. The
  // defaults of lane and speed already meet their bounds, so those two may be left out.
  static void Reflect(TypeBuilder<Guarded>& b) {
    b.Field("tuning", &Guarded::tuning).Required();
    b.Field("target", &Guarded::target).Required();
    b.Field("lane", &Guarded::lane).Range(0, 31);
    b.Field("speed", &Guarded::speed).Positive();
  }
};

// The registry is global and every fixture constructor calls this, so the same names are
// registered again for each test in the process and the registry has to accept that.
void RegisterTestTypes() {
  auto& r = TypeRegistry::Global();
  r.RegisterEnum<Mood>("test.Mood", {{"Calm", 0}, {"Angry", 2}});
  r.Register<Tuning>("test.Tuning");
  r.Register<Linked>("test.Linked");
  r.Register<Hidden>("test.Hidden");
  r.Register<Preloaded>("test.Preloaded");
  r.Register<PreloadedPart>("test.PreloadedPart");
  r.Register<Guarded>("test.Guarded");
}

class ContentTest : public ::testing::Test {
 protected:
  ContentTest() {
    RegisterTestTypes();
    // The test's name keeps tests apart that run side by side. For a parameterised test the name
    // contains a slash, so the root lies one directory deeper, which create_directories copes
    // with.
    root = std::filesystem::temp_directory_path() /
           ("vantor-content-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run of the same test may have left, so that old files cannot be
    // loaded by mistake.
    std::filesystem::remove_all(root);
    for (const char* d : {"scenes", "templates", "settings"})
      std::filesystem::create_directories(root / d);
    resources = &engine.AddModule<Resources>(engine, root);
  }
  // The body runs before the members are destroyed, so the files are gone while the engine still
  // exists; nothing in its teardown may need them.
  ~ContentTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& relative, const std::string& text) {
    // Makes subdirectories on the way, as "templates/Units/Pair.json" needs. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the next
    // line of a test loads it.
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }
  // Loads a scene the way the game does and returns the error it reported, if any.
  std::string LoadScene(const std::string& name) {
    std::string error;
    // The handler holds a reference to the local error string, so it must be unsubscribed before
    // this method returns. An empty result means that no failure was reported.
    engine.sceneManager().sceneLoadFailed.Subscribe(
        this, [&](const std::string&, const std::string& e) { error = e; });
    engine.sceneManager().LoadSceneAsync(name);
    // LoadSceneAsync only starts the load. Callers look at the scene straight afterwards, so this
    // one frame has to finish it, whether it succeeds or fails.
    engine.RunFrame();
    engine.sceneManager().sceneLoadFailed.Unsubscribe(this);
    return error;
  }

  Engine engine;
  std::filesystem::path root;
  Resources* resources;
};

TEST_F(ContentTest, SceneBuildsObjectsWithFieldsReferencesAndSettings) {
  Write("settings/Tuning.json",
        R"({"type": "test.Tuning", "fields": {"speed": 4, "steps": [1, 2], "mood": "Angry"}})");
  // Local ids are shared by objects and components: 1 is object A, 2 its Linked, 3 object B and 4
  // the Linked on C. A refers to 3 and 4 before they appear in the file, so references can be
  // resolved only once the whole tree is built.
  Write("scenes/Level.json", R"({"objects": [
    {"name": "A", "id": 1, "tag": "Player", "layer": 9,
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0]},
     "components": [{"type": "test.Linked", "id": 2,
                     "fields": {"target": 3, "peer": 4, "tuning": "Tuning", "offset": [0, 1, 0]}}],
     "children": [{"name": "B", "id": 3, "active": false}]},
    {"name": "C", "components": [{"type": "test.Linked", "id": 4, "fields": {"peer": 2}}]}
  ]})");
  ASSERT_EQ(LoadScene("Level"), "");
  Scene* scene = engine.sceneManager().GetSceneByName("Level");
  ASSERT_NE(scene, nullptr);
  auto roots = scene->GetRootGameObjects();
  ASSERT_EQ(roots.size(), 2u);
  auto* a = roots[0]->GetComponent<Linked>();
  auto* c = roots[1]->GetComponent<Linked>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(roots[0]->tag(), "Player");
  EXPECT_EQ(roots[0]->layer(), 9);
  EXPECT_NEAR(roots[0]->transform().position().y, 2.0f, 1e-6f);
  // Compares addresses: the reference must lead to the very child built under A, here an inactive
  // one.
  EXPECT_EQ(a->target.Get(), &roots[0]->transform().GetChild(0).gameObject());
  EXPECT_FALSE(a->target->activeSelf());
  EXPECT_EQ(a->peer.Get(), c);
  EXPECT_EQ(c->peer.Get(), a);
  EXPECT_TRUE(a->awakeSawPeer) << "references are set before Awake";
  ASSERT_NE(a->tuning, nullptr);
  EXPECT_FLOAT_EQ(a->tuning->speed, 4.0f);
  EXPECT_EQ(a->tuning->steps, (std::vector<int>{1, 2}));
  EXPECT_EQ(a->tuning->mood, Mood::Angry);
  EXPECT_EQ(a->label, "default") << "fields not in the file keep their constructor default";
  // Asking again by name must return the same asset and not a second copy read from the file.
  EXPECT_EQ(resources->LoadSettings("Tuning").get(), a->tuning.get()) << "settings are shared";
}

// The load hook runs once per built component, with every reference of the tree set (also one to
// an object declared after it), before Awake, and on inactive objects too, which get no Awake
// until they are switched on; templates instantiated later get it as well.
TEST_F(ContentTest, LoadHooksRunOnceFieldsAreSetBeforeAwakeAlsoWhenInactive) {
  // Target 1 is the template's own root, so the hook can find it set without any help from a
  // scene.
  Write("templates/Part.json", R"({"name": "Part", "id": 1,
    "components": [{"type": "test.PreloadedPart", "fields": {"target": 1}}]})");
  // Shown refers to id 2, declared later and under an inactive parent. Both the order in the file
  // and the inactive state could leave the reference unset when the hook runs.
  Write("scenes/Level.json", R"({"objects": [
    {"name": "Shown", "components": [{"type": "test.Preloaded", "fields": {"target": 2}}]},
    {"name": "Stored", "active": false, "children": [
      {"name": "Piece", "id": 2, "components": [{"type": "test.PreloadedPart",
                                                 "fields": {"target": 2}}]}]}
  ]})");
  ASSERT_EQ(LoadScene("Level"), "");
  std::vector<Preloaded*> built;
  // The true asks for inactive objects too; without it Piece would be missing. The search by base
  // type also finds the PreloadedPart.
  engine.FindObjectsOfType(built, true);
  ASSERT_EQ(built.size(), 2u);
  for (const Preloaded* p : built) {
    SCOPED_TRACE(p->gameObject().name());
    EXPECT_EQ(p->loads, 1);
    EXPECT_TRUE(p->loadSawTarget);
    EXPECT_FALSE(p->awokenBeforeLoad);
  }
  // Counts on objects being found in file order; the check on the name below guards that
  // assumption.
  Preloaded& shown = *built[0];
  Preloaded& piece = *built[1];
  ASSERT_EQ(piece.gameObject().name(), "Piece");
  EXPECT_TRUE(shown.awoken);
  EXPECT_FALSE(piece.awoken);
  // Piece is itself active and only held back by its parent, so switching on the parent is what
  // triggers its Awake.
  piece.transform().parent()->gameObject().SetActive(true);
  EXPECT_TRUE(piece.awoken);
  EXPECT_EQ(piece.loads, 1) << "switching on is not loading";

  auto* part = resources->Instantiate("Part").GetComponent<PreloadedPart>();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->loads, 1);
  EXPECT_TRUE(part->loadSawTarget);
  EXPECT_FALSE(part->awokenBeforeLoad);
}

TEST_F(ContentTest, TemplatesInstantiateWithRemappedReferencesAndOverrides) {
  // Ids are local to a file. Target 2 means Inner here, and stays so in a scene that has no id 2
  // and uses id 1 for itself.
  Write("templates/Units/Pair.json", R"({"name": "Pair", "id": 1,
    "components": [{"type": "test.Linked", "fields": {"target": 2, "label": "template"}}],
    "children": [{"name": "Inner", "id": 2}]})");
  // The component listed beside "template" has the type of one the template already has, so its
  // fields are laid over that one: label is replaced, peer is added, and target keeps the
  // template's value. Peer 7 is an id of the scene, not of the template.
  Write("scenes/WithTemplate.json", R"({"objects": [
    {"template": "Units/Pair", "name": "First", "id": 1,
     "components": [{"type": "test.Linked", "fields": {"label": "override", "peer": 7}}]},
    {"name": "Other", "components": [{"type": "test.Linked", "id": 7}]}
  ]})");
  ASSERT_EQ(LoadScene("WithTemplate"), "");
  auto roots = engine.sceneManager().GetSceneByName("WithTemplate")->GetRootGameObjects();
  auto* first = roots[0]->GetComponent<Linked>();
  EXPECT_EQ(roots[0]->name(), "First");
  EXPECT_EQ(first->label, "override");
  EXPECT_EQ(first->target.Get(), &roots[0]->transform().GetChild(0).gameObject());
  EXPECT_EQ(first->peer.Get(), roots[1]->GetComponent<Linked>());

  // Each copy must refer to its own child. Were ids resolved once for the template, both copies
  // would share one target.
  GameObject& a = resources->Instantiate("Units/Pair");
  GameObject& b = resources->Instantiate("Units/Pair");
  EXPECT_EQ(a.GetComponent<Linked>()->target.Get(), &a.transform().GetChild(0).gameObject());
  EXPECT_EQ(b.GetComponent<Linked>()->target.Get(), &b.transform().GetChild(0).gameObject());
  // The scene's override applied to its own copy only; the template still gives its own label.
  EXPECT_EQ(a.GetComponent<Linked>()->label, "template");
}

// One broken scene and a part of the error it must give. The name also becomes the end of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct BadCase {
  const char* name;
  // GoogleTest finds this through the argument's type; without it, a parameter is printed as raw
  // bytes.
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
  const char* scene;
  const char* expected;  // the error must contain this
};

class ContentErrors : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

// Tuning.json is broken on purpose for the one case that refers to it. Good.json sets no fields
// and loads with its defaults, so a case for Guarded can fill in the required asset and leave just
// the fault under test. After any of these errors no half-built scene may remain.
TEST_P(ContentErrors, NameFileObjectComponentAndField) {
  Write("settings/Tuning.json", R"({"type": "test.Tuning", "fields": {"speed": "fast"}})");
  Write("settings/Good.json", R"({"type": "test.Tuning"})");
  Write("scenes/Bad.json", GetParam().scene);
  const std::string error = LoadScene("Bad");
  EXPECT_THAT(error, ::testing::HasSubstr(GetParam().expected));
  EXPECT_EQ(engine.sceneManager().GetSceneByName("Bad"), nullptr);
}

// Similar cases fail at different stages. 8e99999 is too large even for a double and fails while
// the JSON is parsed; 1e39 parses, but exceeds a float's maximum of about 3.4e38 and fails at its
// field. A required field counts as unset both when it is null and when it is left out. For nested
// objects the error gives the path from the root, as in 'A/B'.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentErrors,
    ::testing::Values(
        BadCase{"UnknownType",
                R"({"objects": [{"name": "A", "components": [{"type": "no.Such"}]}]})",
                "scenes/Bad.json: object 'A': component no.Such: unknown type"},
        BadCase{
            "UnknownField",
            R"({"objects": [{"name": "A", "children": [{"name": "B",
                   "components": [{"type": "test.Linked", "fields": {"lable": "x"}}]}]}]})",
            "scenes/Bad.json: object 'A/B': component test.Linked: field 'lable': unknown field"},
        BadCase{"WrongValueType",
                R"({"objects": [{"name": "A", "components": [{"type": "test.Linked",
                   "fields": {"offset": [1, 2]}}]}]})",
                "field 'offset': expected an array of 3 numbers"},
        BadCase{"DanglingReference",
                R"({"objects": [{"name": "A", "components": [{"type": "test.Linked",
                   "fields": {"peer": 99}}]}]})",
                "field 'peer': no object or component has the local id 99"},
        BadCase{"BadSettingsAsset",
                R"({"objects": [{"name": "A", "components": [{"type": "test.Linked",
                   "fields": {"tuning": "Tuning"}}]}]})",
                "settings/Tuning.json: component test.Tuning: field 'speed': expected a number"},
        BadCase{"DuplicateKey", R"({"objects": [{"name": "A", "name": "B"}]})",
                "scenes/Bad.json: duplicate key \"name\""},
        BadCase{"Syntax", "{\"objects\": [\n  {\"name\": }]}", "scenes/Bad.json: line 2"},
        BadCase{"NumberTooLarge", R"({"objects": [{"name": "A", "layer": 8e99999}]})",
                "scenes/Bad.json: invalid JSON: number overflow"},
        BadCase{"UnknownObjectKey", R"({"objects": [{"name": "A", "colour": 1}]})",
                "object 'A': unknown key \"colour\""},
        BadCase{"PathEscape", R"({"objects": [{"template": "../secrets"}]})",
                "is not a valid resource path"},
        BadCase{"DuplicateId", R"({"objects": [{"name": "A", "id": 1}, {"name": "B", "id": 1}]})",
                "local id 1 is used twice"},
        BadCase{"NumberBeyondAFloat",
                R"({"objects": [{"name": "A", "transform": {"position": [0, 1e39, 0]}}]})",
                "object 'A': component Transform: field 'position': number 1e+39 is out of range"},
        BadCase{"ZeroQuaternion",
                R"({"objects": [{"name": "A", "transform": {"rotation":
                   {"x": 0, "y": 0, "z": 0, "w": 0}}}]})",
                "field 'rotation': a rotation quaternion cannot be zero"},
        BadCase{
            "RequiredSettingsNull",
            R"({"objects": [{"name": "A", "id": 1, "children": [{"name": "B",
                   "components": [{"type": "test.Guarded", "fields": {"target": 1,
                   "tuning": null}}]}]}]})",
            "scenes/Bad.json: object 'A/B': component test.Guarded: field 'tuning': must be set"},
        BadCase{"RequiredReferenceLeftOut",
                R"({"objects": [{"name": "A", "components": [{"type": "test.Guarded",
                   "fields": {"tuning": "Good"}}]}]})",
                "object 'A': component test.Guarded: field 'target': must be set"},
        BadCase{"OutOfRange",
                R"({"objects": [{"name": "A", "id": 1, "components": [{"type": "test.Guarded",
                   "fields": {"tuning": "Good", "target": 1, "lane": 40}}]}]})",
                "field 'lane': must be within 0..31, got 40"},
        BadCase{"NotPositive",
                R"({"objects": [{"name": "A", "id": 1, "components": [{"type": "test.Guarded",
                   "fields": {"tuning": "Good", "target": 1, "speed": -0.5}}]}]})",
                "field 'speed': must be more than 0, got -0.5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The strict parser builds its document itself, so the plain library parse serves as the
// reference. The samples include 18446744073709551615, the largest 64-bit unsigned integer, which
// must not turn into a rounded floating-point number, as well as empty containers and documents
// that are a single value.
TEST(StrictJson, BuildsTheSameDocumentAsTheLibrary) {
  const char* const documents[] = {
      R"({"objects": [{"name": "A", "children": [{"name": "B", "layer": 3}]}, {"name": "C"}]})",
      R"([1, -2, 3.5, 18446744073709551615, true, false, null, "t\u00e9xt", [], {}, [[1], [2, [3]]]])",
      R"({"a": {"b": {"c": [{"d": 1}, {"d": 2}]}}, "e": [{}, {"f": null}]})",
      R"("just a text")",
      "  42  ",
  };
  for (const char* text : documents)
    EXPECT_EQ(ParseJsonStrict(text, "doc.json"), nlohmann::json::parse(text)) << text;
}

TEST(StrictJson, DuplicateKeysAreFoundAtAnyDepthAndSyntaxErrorsComeFirst) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Keys clash only within one object: in the fourth text the "x" of the first element and the one
  // nested in an array are fine, while the second "x" of the second element is not. In the third,
  // the outer "a" repeats before the inner "b" does and is the one named. The last has a duplicate
  // on its first line, yet the syntax error on the second is what gets reported.
  const Case cases[] = {
      {R"({"a": 1, "a": 2})", "doc.json: duplicate key \"a\""},
      {R"({"a": {"b": 1, "c": 2, "b": 3, "d": [4]}})", "doc.json: duplicate key \"b\""},
      {R"({"a": 1, "a": {"b": 1, "b": 2, "c": {"d": 3}}, "e": [1]})",
       "doc.json: duplicate key \"a\""},
      {R"([{"x": 1}, {"x": 1, "y": 2, "x": [1, {"x": 3}]}])", "doc.json: duplicate key \"x\""},
      {"{\"a\": 1, \"a\": 2,\n \"b\": }", "doc.json: line 2, column 8: invalid JSON"},
  };
  for (const Case& c : cases)
    EXPECT_THAT([&] { ParseJsonStrict(c.text, "doc.json"); },
                ::testing::ThrowsMessage<ContentError>(::testing::HasSubstr(c.expected)))
        << c.text;
}

// The flag is passed by address and is atomic, so another thread can set it during a parse. Here
// it is set beforehand, which must stop even a tiny document; once cleared, the same call
// succeeds.
TEST(StrictJson, StopsOnceCancelled) {
  std::atomic<bool> cancel{true};
  EXPECT_THAT([&] { ParseJsonStrict(R"({"objects": []})", "doc.json", &cancel); },
              ::testing::ThrowsMessage<ContentError>(
                  ::testing::HasSubstr("doc.json: reading was cancelled")));
  cancel = false;
  EXPECT_EQ(ParseJsonStrict(R"({"objects": []})", "doc.json", &cancel)["objects"].size(), 0u);
}

TEST_F(ContentTest, MissingSceneNamesIt) {
  EXPECT_THAT(LoadScene("Level_7"), ::testing::HasSubstr("scene 'Level_7' does not exist"));
}

// Documents nested beyond what content reads are refused where they go too deep: a field value,
// a chain of children, objects nested through templates, templates inside templates and
// settings inside settings. Each used to recurse once per level and overflow the stack.
TEST_F(ContentTest, NestingBeyondTheBoundsIsAnErrorNotACrash) {
  // Puts n copies of open before inner and n of close after it: "[", "", "]" and 2 give "[[]]".
  auto nested = [](const std::string& open, const std::string& inner, const std::string& close,
                   int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += open;
    text += inner;
    for (int i = 0; i < n; ++i)
      text += close;
    return text;
  };
  Write("scenes/DeepField.json",
        R"({"objects": [{"name": "A", "components": [{"type": "test.Linked", "fields":
           {"label": )" +
            nested("[", "", "]", 200000) + "}}]}]}");
  EXPECT_THAT(LoadScene("DeepField"),
              ::testing::HasSubstr("scenes/DeepField.json: line 2, column 116: arrays and "
                                   "objects nest deeper than 100 levels"));
  // Each child adds two JSON levels, its object and the array around it, so the limit on JSON
  // nesting stops this before objects are counted.
  Write("scenes/DeepChildren.json",
        R"({"objects": [)" +
            nested(R"({"name": "A", "children": [)", R"({"name": "B"})", "]}", 100000) + "]}");
  EXPECT_THAT(LoadScene("DeepChildren"), ::testing::HasSubstr("nest deeper than 100 levels"));

  // 40 objects deep in a template, placed 20 deep in a scene: 59 levels.
  Write("templates/Tall.json",
        nested(R"({"name": "T", "children": [)", R"({"name": "Top"})", "]}", 39));
  // Neither file breaks the limit of 100 JSON levels: the template reaches 79 and the scene 41.
  // Only a count that carries on from the scene into the template finds the 59 objects.
  Write("scenes/Tall.json",
        R"({"objects": [)" +
            nested(R"({"name": "A", "children": [)", R"({"template": "Tall"})", "]}", 19) + "]}");
  EXPECT_THAT(LoadScene("Tall"),
              ::testing::HasSubstr("objects nest deeper than 48 levels, counting those of "
                                   "template 'Tall'"));
  Write("scenes/TallEnough.json", R"({"objects": [{"template": "Tall"}]})");
  EXPECT_EQ(LoadScene("TallEnough"), "") << "40 levels are within the bound";

  // Every file here is a single flat object, so neither of the other bounds applies. The chain
  // ends at Chain20 and is no cycle, but its 20 links exceed the 16 allowed.
  for (int i = 0; i < 20; ++i)
    Write("templates/Chain" + std::to_string(i) + ".json",
          R"({"template": "Chain)" + std::to_string(i + 1) + R"("})");
  Write("templates/Chain20.json", R"({"name": "End"})");
  Write("scenes/Chained.json", R"({"objects": [{"template": "Chain0"}]})");
  EXPECT_THAT(LoadScene("Chained"),
              ::testing::HasSubstr("templates contain each other more than 16 deep"));

  // Two levels are open before the brackets, so the 99th bracket is level 101; after 44 characters
  // of text it stands at column 143.
  Write("settings/Deep.json",
        R"({"type": "test.Tuning", "fields": {"steps": )" + nested("[", "", "]", 1000000) + "}}");
  // Called directly, LoadSettings throws to its caller, whereas a scene's failure arrives through
  // the sceneLoadFailed event.
  EXPECT_THAT([&] { resources->LoadSettings("Deep"); },
              ::testing::ThrowsMessage<ContentError>(::testing::HasSubstr(
                  "settings/Deep.json: line 1, column 143: arrays and objects nest deeper")));
}

// A content path that names a directory, a FIFO (which would block the loader thread, and the
// main thread waiting for it) or a file beyond the size bound is refused at once, by name.
TEST_F(ContentTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  std::filesystem::create_directories(root / "scenes" / "Folder.json");
  EXPECT_THAT(LoadScene("Folder"),
              ::testing::HasSubstr("scenes/Folder.json: cannot read '" +
                                   (root / "scenes" / "Folder.json").string() +
                                   "': it is a directory, not a regular file"));
  // Nothing ever opens the other end of this pipe, so a plain open for reading would wait for ever
  // and hang the test.
  ASSERT_EQ(::mkfifo((root / "scenes" / "Pipe.json").c_str(), 0600), 0);
  EXPECT_THAT(LoadScene("Pipe"), ::testing::HasSubstr("it is a FIFO, not a regular file"));
  // Settings take another route than scenes, so the check has to hold there as well.
  ASSERT_EQ(::mkfifo((root / "settings" / "Pipe.json").c_str(), 0600), 0);
  EXPECT_THAT([&] { resources->LoadSettings("Pipe"); },
              ::testing::ThrowsMessage<ContentError>(
                  ::testing::HasSubstr("settings/Pipe.json: cannot read")));

  // The text is 15 bytes long. A bound of 8 passed as the third argument refuses it, and the same
  // file is read whole when the default bound applies. That way the test needs no huge file.
  Write("scenes/Big.json", R"({"objects": []})");
  EXPECT_THAT([&] { ReadContentFile(root / "scenes" / "Big.json", "scenes/Big.json", 8); },
              ::testing::ThrowsMessage<ContentError>(::testing::HasSubstr(
                  "scenes/Big.json: cannot read '" + (root / "scenes" / "Big.json").string() +
                  "': it is larger than 8 bytes")));
  EXPECT_EQ(ReadContentFile(root / "scenes" / "Big.json", "scenes/Big.json").size(), 15u);
  EXPECT_THAT([&] { ReadContentFile(root / "scenes" / "None.json", "scenes/None.json"); },
              ::testing::ThrowsMessage<ContentError>(
                  ::testing::HasSubstr("scenes/None.json: cannot open: no such file")));
}

TEST_F(ContentTest, RegistryCreatesByNameAndListsNonPublicFields) {
  auto& r = TypeRegistry::Global();
  // An unknown name gives null here and no exception; turning it into an error that names the file
  // and object is left to the scene loading.
  EXPECT_EQ(r.CreateComponent("no.Such"), nullptr);
  auto component = r.CreateComponent("test.Hidden");
  ASSERT_NE(component, nullptr);
  const auto values = r.NonPublicFieldValues(*component);
  // The public field must not be in the list, so one entry is expected although Hidden reflects
  // two fields.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].first, "secret");
  // The value is held as a std::any, and the cast works only for the field's exact type; asking
  // for a double would throw.
  EXPECT_FLOAT_EQ(std::any_cast<float>(values[0].second), 2.5f);
  EXPECT_EQ(r.Find("test.Hidden")->shortName, "Hidden");
  EXPECT_EQ(r.Find("test.Hidden")->FindField("visible")->visibility, Visibility::Public);
}

}  // namespace
}  // namespace platform::content
