/*
 * Checks how UIFactory registers itself, makes panels from content templates and refuses templates
 * it cannot use. The fixture registers the component types and writes scenes and templates into a
 * temporary content directory. A test then loads a scene, runs frames until the factory is up, and
 * reaches it through the static UIFactory::Instance(). Refusals are judged by the text of the
 * ContentError and, in the parameterised test, by the canvas having gained no child.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "commons/ui/Panel.h"
#include "commons/ui/UIFactory.h"
#include "commons/ui/UITypes.h"
#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiTypes.h"
#include "tests/support/TempContent.h"

namespace tarvo::testing {
namespace {

using Commons::UI::Panel;
using Commons::UI::UIFactory;
using ::testing::HasSubstr;

class NotePanel final : public Panel {
 public:
  // Binds the "note" entry of a template's "fields" object to the member, which is how "hello" in
  // Note.json reaches panel.note. The string here must match the key used in the templates.
  static void Reflect(platform::content::TypeBuilder<NotePanel>& b) {
    b.Base<Panel>();
    b.Field("note", &NotePanel::note);
  }
  // Null means the panel is complete. The returned name ends up in the error text, so an empty
  // note yields "field 'note' is not set" for the Blank template.
  const char* MissingRequiredField() const override { return note.empty() ? "note" : nullptr; }
  std::string note;
};

// Registered like NotePanel but used by no template, so asking for it from "Note" has to fail on
// the class and not on the file.
class OtherPanel final : public Panel {};

// Content with a scene holding a canvas and its factory, and templates of panels.
class Factory : public ::testing::Test {
 protected:
  // The types are registered before any scene is loaded, because the JSON refers to them by these
  // registered names.
  Factory() : content("vantor-uifactory") {
    platform::ui::RegisterUiTypes();
    Commons::UI::RegisterUITypes();
    auto& registry = platform::content::TypeRegistry::Global();
    registry.Register<NotePanel>("tarvo.Testing.NotePanel");
    registry.Register<OtherPanel>("tarvo.Testing.OtherPanel");
    std::filesystem::create_directories(content.root() / "templates");
    content.Write("scenes/Menu.json", MenuScene("Canvas"));
    content.Write("scenes/Later.json", MenuScene("Second Canvas"));
    content.Write("scenes/Empty.json", R"({ "objects": [ { "name": "Nothing" } ] })");
    content.Write("templates/Note.json", R"({
      "name": "Note",
      "components": [
        { "type": "platform.ui.RectTransform" },
        { "type": "tarvo.Testing.NotePanel", "fields": { "note": "hello" } }
      ]
    })");
    // Has no "fields" entry, so note keeps its empty default and MissingRequiredField() names it.
    content.Write("templates/Blank.json", R"({
      "name": "Blank",
      "components": [ { "type": "tarvo.Testing.NotePanel" } ]
    })");
    resources = &engine.AddModule<platform::content::Resources>(engine, content.root());
  }

  // The factory's canvas field holds 1, the id of the very object that carries both components, so
  // the factory points at the Canvas beside it. Only the object's name differs between scenes,
  // which lets a test tell whose factory it holds.
  static std::string MenuScene(const std::string& name) {
    return R"({ "objects": [ { "name": ")" + name + R"(", "id": 1, "components": [
      { "type": "platform.ui.Canvas" },
      { "type": "tarvo.Commons.UI.UIFactory", "fields": { "canvas": 1 } } ] } ] })";
  }
  // Loading is asynchronous: the call only requests the scene, and the frames run here let it
  // finish before the caller looks at the result.
  void Load(const std::string& scene) {
    engine.sceneManager().LoadSceneAsync(scene);
    engine.RunFrames(3);
  }

  // Declared before the engine, so it is destroyed after it, and the content directory outlasts
  // the modules that were given its path.
  vantor::test::TempContent content;
  platform::Engine engine;
  platform::content::Resources* resources = nullptr;
};

TEST_F(Factory, TheFirstFactoryRegistersAndOutlivesItsScene) {
  // The instance is static, so this also shows that no factory from an earlier test in the same
  // process is still registered.
  EXPECT_EQ(UIFactory::Instance(), nullptr);
  Load("Menu");
  UIFactory* factory = UIFactory::Instance();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->gameObject().name(), "Canvas");
  EXPECT_NE(factory->Canvas(), nullptr);
  engine.sceneManager().UnloadSceneAsync("Menu");
  engine.RunFrames(3);
  EXPECT_EQ(UIFactory::Instance(), factory) << "it survives the unloading of its scene";
}

TEST_F(Factory, ALaterFactoryDestroysItselfAndTheFirstStaysRegistered) {
  Load("Menu");
  UIFactory* first = UIFactory::Instance();
  Load("Later");
  EXPECT_EQ(UIFactory::Instance(), first);
  std::vector<UIFactory*> factories;
  // Counting the objects as well as comparing Instance() catches a second factory that stays alive
  // without being registered.
  engine.FindObjectsOfType<UIFactory>(factories, true);
  EXPECT_EQ(factories.size(), 1u);
  std::vector<platform::ui::Canvas*> canvases;
  engine.FindObjectsOfType<platform::ui::Canvas>(canvases, true);
  EXPECT_EQ(canvases.size(), 1u) << "the second factory's object is gone with it";
}

TEST_F(Factory, GetPanelMakesThePanelUnderTheCanvas) {
  Load("Menu");
  UIFactory& factory = *UIFactory::Instance();
  NotePanel& panel = factory.GetPanel<NotePanel>("Note");
  EXPECT_EQ(panel.note, "hello");
  EXPECT_EQ(panel.transform().parent(), &factory.Canvas()->transform());
  NotePanel& second = factory.GetPanel<NotePanel>("Note");
  EXPECT_NE(&second, &panel) << "each call makes a new copy";
  EXPECT_EQ(factory.Canvas()->transform().childCount(), 2u);
}

// One refused request. The name serves both as the suffix of the test's name and as the switch
// that picks the panel class, so renaming "OtherClass" means changing the test body too.
struct BadPanel {
  const char* name;
  friend void PrintTo(const BadPanel& c, std::ostream* os) { *os << c.name; }
  const char* path;
  const char* expected;  // in the message, besides the file
};

class FactoryRefuses : public Factory, public ::testing::WithParamInterface<BadPanel> {};

TEST_P(FactoryRefuses, NamingTheFileAndKeepingNothing) {
  const BadPanel c = GetParam();
  Load("Menu");
  UIFactory& factory = *UIFactory::Instance();
  try {
    // The panel class is a template argument fixed at compile time, so it cannot be carried in
    // BadPanel and is chosen by a branch.
    if (std::string(c.name) == "OtherClass")
      factory.GetPanel<OtherPanel>(c.path);
    else
      factory.GetPanel<NotePanel>(c.path);
    // Reached only if GetPanel returned. FAIL() records the failure and leaves the test, so the
    // child count below is not checked in that case.
    FAIL() << "made a panel";
  } catch (const platform::content::ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("templates/" + std::string(c.path) + ".json"));
    EXPECT_THAT(e.what(), HasSubstr(c.expected));
  }
  // UnsetField fails only on the panel's own data, so this guards against a copy being left under
  // the canvas after the throw.
  EXPECT_EQ(factory.Canvas()->transform().childCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, FactoryRefuses,
    ::testing::Values(BadPanel{"Missing", "Nowhere", "Nowhere"},
                      BadPanel{"OtherClass", "Note", "tarvo.Testing.OtherPanel"},
                      BadPanel{"UnsetField", "Blank", "field 'note' is not set"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing canvas does not stop the factory from registering. The error comes on the first
// GetPanel, and names the field to set.
TEST_F(Factory, AFactoryWithoutACanvasSaysSo) {
  content.Write("scenes/NoCanvas.json", R"({ "objects": [ { "name": "Factory", "components": [
      { "type": "tarvo.Commons.UI.UIFactory" } ] } ] })");
  Load("NoCanvas");
  ASSERT_NE(UIFactory::Instance(), nullptr);
  try {
    UIFactory::Instance()->GetPanel<NotePanel>("Note");
    FAIL() << "made a panel";
  } catch (const platform::content::ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'canvas'"));
  }
}

}  // namespace
}  // namespace tarvo::testing
