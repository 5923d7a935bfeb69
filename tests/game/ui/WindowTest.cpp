/*
 * Drives a window's panel stack by hand, then checks that a broken panel template stops the
 * interface from being built. The stack tests open and close probe panels on an engine that never
 * runs a frame, and compare the stack with the hook calls the probes recorded. The template tests
 * let PanelWorld copy the game's content, spoil one file before Boot, and run frames until the
 * build throws an error that names the template.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commons/ui/Panel.h"
#include "game/ui/HomePanel.h"
#include "game/ui/UITypes.h"
#include "game/ui/Window.h"
#include "platform/content/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/RectTransform.h"
#include "tests/game/ui/PanelWorld.h"

namespace tarvo::testing {
namespace {

using Commons::UI::Panel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Vantor::UI::Window;

// Records the hooks the window calls on it.
class StackProbe final : public Panel {
 public:
  // Records the object's name because every probe has the same type, so only the name tells which
  // panel closed.
  void OnSubPanelClosed(Panel& panel) override {
    calls.push_back("sub closed " + panel.gameObject().name());
  }
  void OnBackButtonPressed() override { calls.push_back("back"); }
  std::vector<std::string> calls;
};

class WindowStack : public ::testing::Test {
 protected:
  WindowStack() {
    Vantor::UI::RegisterUITypes();
    // The log tests expect this registered name in parentheses after the object's name.
    platform::content::TypeRegistry::Global().Register<StackProbe>("tarvo.Testing.StackProbe");
    // Never run a frame: the window would build its panels from content.
    window = &engine.CreateGameObject("Window").AddComponent<Window>();
  }
  StackProbe& MakePanel(const std::string& name) {
    auto& object = engine.CreateGameObject(name);
    object.AddComponent<platform::ui::RectTransform>();
    auto& panel = object.AddComponent<StackProbe>();
    // Ties the panel to the window under test, so it must come before Open or Close for those to
    // reach this stack.
    panel.Initialize(nullptr, window);
    return panel;
  }
  // Lists the stack bottom first, as plain pointers, so the matchers compare panel identity and a
  // panel pushed twice shows up twice.
  std::vector<Panel*> Stack() const {
    std::vector<Panel*> out;
    for (const auto& p : window->PanelStack())
      out.push_back(p.Get());
    return out;
  }

  platform::Engine engine;
  Window* window = nullptr;
};

TEST_F(WindowStack, ClosingTheTopPopsItAndTellsTheNewTop) {
  StackProbe& home = MakePanel("Home");
  StackProbe& success = MakePanel("Success");
  home.Open();
  success.Open();
  EXPECT_THAT(Stack(), ElementsAre(&home, &success));
  success.Close();
  EXPECT_THAT(Stack(), ElementsAre(&home));
  EXPECT_THAT(home.calls, ElementsAre("sub closed Success"));
  home.Close();
  EXPECT_THAT(Stack(), IsEmpty());
  EXPECT_THAT(success.calls, IsEmpty()) << "no new top to tell";
}

TEST_F(WindowStack, ClosingAPanelThatIsNotOnTopOnlyLogsIt) {
  StackProbe& home = MakePanel("Home");
  StackProbe& success = MakePanel("Success");
  home.Open();
  success.Open();
  platform::log::Capture log;
  // Home lies under Success here, so the window leaves both entries in place and a closed panel
  // stays on the stack.
  home.Close();
  EXPECT_THAT(Stack(), ElementsAre(&home, &success));
  EXPECT_TRUE(log.Contains(platform::log::Level::Info, "Home (tarvo.Testing.StackProbe)"));
  EXPECT_FALSE(home.IsOpen()) << "the panel itself closed";
  EXPECT_THAT(success.calls, IsEmpty());
}

TEST_F(WindowStack, ClosingOnAnEmptyStackOnlyLogs) {
  StackProbe& home = MakePanel("Home");
  platform::log::Capture log;
  home.Close();
  EXPECT_THAT(Stack(), IsEmpty());
  EXPECT_TRUE(log.Contains(platform::log::Level::Info, "Home (tarvo.Testing.StackProbe)"));
}

TEST_F(WindowStack, HidingAndShowingNeverTouchesTheStack) {
  StackProbe& home = MakePanel("Home");
  home.Open();
  home.SetHidden(true);
  home.SetHidden(false);
  home.SetHidden(true);
  EXPECT_THAT(Stack(), ElementsAre(&home));
}

TEST_F(WindowStack, EveryOpenPushesAgain) {
  StackProbe& home = MakePanel("Home");
  home.Open();
  home.Open();
  EXPECT_THAT(Stack(), ElementsAre(&home, &home));
  // One close removes one entry of the two, so the new top is Home itself and it is told of its
  // own closing.
  home.Close();
  EXPECT_THAT(Stack(), ElementsAre(&home));
  EXPECT_THAT(home.calls, ElementsAre("sub closed Home"));
}

// A template that leaves out a field the panel needs stops the build of the interface with an
// error naming the template's file and the field, and keeps nothing of it.
struct MissingField {
  const char* templateName;
  // GoogleTest finds this through argument-dependent lookup and prints a case as, say,
  // HomePanel.versionText. The body can use the field declared below it because member function
  // bodies see the complete class.
  friend void PrintTo(const MissingField& c, std::ostream* os) {
    *os << c.templateName << "." << c.field;
  }
  const char* field;
};

class PanelTemplateMissingAField : public ::testing::TestWithParam<MissingField> {};

TEST_P(PanelTemplateMissingAField, StopsTheBuildNamingTheFile) {
  const MissingField c = GetParam();
  PanelWorld world;
  const auto path = world.root() / "templates" / (std::string(c.templateName) + ".json");
  std::ifstream in(path);
  auto json = nlohmann::json::parse(in);
  in.close();
  bool cleared = false;
  // Only the components of the template's root object are searched. The key stays in the file with
  // a null value, and the assertion below stops the test if no component had it.
  for (auto& component : json["components"])
    if (component.contains("fields") && component["fields"].contains(c.field)) {
      component["fields"][c.field] = nullptr;
      cleared = true;
    }
  ASSERT_TRUE(cleared) << c.field << " not found in " << path;
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // Boot.
  std::ofstream(path) << json.dump(2);
  world.Boot();
  try {
    // The condition never holds, so frames run for up to four seconds of game time, past the main
    // scene's load at about two. Returning normally means nothing was thrown.
    world.RunUntil([] { return false; }, 4.0);
    FAIL() << "the window was built";
  } catch (const platform::content::ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("templates/" + std::string(c.templateName) + ".json"));
    // With the quotes, a longer field name that merely contains this one does not match.
    const std::string quoted = fmt::format("'{}'", c.field);
    EXPECT_THAT(e.what(), HasSubstr(quoted));
  }
  std::vector<Panel*> panels;
  // Passing true includes inactive panels, so a hidden leftover would be found too.
  world.engine().FindObjectsOfType<Panel>(panels, true);
  for (Panel* p : panels)
    EXPECT_NE(p->ShortTypeName(), c.templateName) << "the spoilt panel was kept";
}

INSTANTIATE_TEST_SUITE_P(Fields, PanelTemplateMissingAField,
                         ::testing::Values(MissingField{"HomePanel", "versionText"},
                                           MissingField{"HomePanel", "startButton"},
                                           MissingField{"LevelPanel", "levelIndex"},
                                           MissingField{"LevelPanel", "resetButton"}),
                         [](const auto& info) {
                           // Joins the parts with an underscore, as in LevelPanel_resetButton,
                           // because a dot is not allowed in a GoogleTest name.
                           return std::string(info.param.templateName) + "_" + info.param.field;
                         });

TEST(PanelTemplates, ATemplateWithoutItsPanelComponentStopsTheBuildNamingTheFile) {
  PanelWorld world;
  // This is valid JSON with no components, so parsing succeeds and the error has to come from the
  // absent panel component, whose type it must name.
  world.Write("templates/LevelSuccessPanel.json", R"({ "name": "LevelSuccessPanel" })");
  world.Boot();
  try {
    world.RunUntil([] { return false; }, 4.0);
    FAIL() << "the window was built";
  } catch (const platform::content::ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("templates/LevelSuccessPanel.json"));
    EXPECT_THAT(e.what(), HasSubstr("tarvo.Vantor.UI.LevelSuccessPanel"));
  }
}

TEST(PanelTemplates, AMissingTemplateStopsTheBuildNamingTheFile) {
  PanelWorld world;
  std::filesystem::remove(world.root() / "templates" / "TutorialPanel.json");
  world.Boot();
  try {
    world.RunUntil([] { return false; }, 4.0);
    // Reached only if four seconds pass without an exception. The handler below accepts any
    // standard exception, not just a ContentError, as long as its text names the template.
    FAIL() << "the window was built";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("TutorialPanel"));
  }
}

}  // namespace
}  // namespace tarvo::testing
