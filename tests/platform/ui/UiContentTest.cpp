/*
 * Writes a JSON panel template to a temporary content folder, instantiates it through Resources
 * and checks the outcome: layout, button clicks, opening without allocations, and errors for bad
 * references. ContentWorld prepares the types, the button action, the font and the canvas, all of
 * which must be in place before a template is instantiated. Tests that need a different panel edit
 * the template's text before writing it.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTypes.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempContent.h"

namespace platform::ui {
namespace {

// The target of the template's button. It has to be registered under its type name, and Clicked as
// an action, before the JSON can refer to either.
class Clicker final : public Component {
 public:
  void Clicked() { ++clicks; }
  int clicks = 0;
};

// The button's target 1 is the Clicker with id 1 on the root. The grid has one column, so Label
// comes first and Watched below it. Some tests replace exact pieces of this text with fixed
// lengths, so changing the spacing or values here means changing those too; a piece that isn't
// found makes std::string::replace throw.
constexpr const char* kPanel = R"({
  "name": "Panel",
  "components": [
    {"type": "platform.ui.RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
      "offsetMin": [10, 10], "offsetMax": [-10, -10]}},
    {"type": "platform.ui.Image", "fields": {"color": [0, 0, 0, 0.8], "raycastTarget": true}},
    {"type": "platform.ui.GridLayoutGroup", "fields": {"cellSize": [1060, 380], "spacing": [10, 10],
      "childAlignment": "MiddleCenter", "constraint": "FixedColumnCount", "constraintCount": 1,
      "padding": {"left": 0, "right": 0, "top": 0, "bottom": 0}}},
    {"type": "test.ui.Clicker", "id": 1}
  ],
  "children": [
    {"name": "Label", "components": [
      {"type": "platform.ui.RectTransform"},
      {"type": "platform.ui.Text", "fields": {"text": "Rewarded Video", "fontSize": 32,
        "alignment": "MiddleCenter", "horizontalOverflow": "Overflow"}},
      {"type": "platform.ui.LayoutElement"}
    ]},
    {"name": "Watched", "components": [
      {"type": "platform.ui.RectTransform"},
      {"type": "platform.ui.Image", "fields": {"cornerRadius": 24}},
      {"type": "platform.ui.Button", "fields": {"onClickCalls": [{"target": 1, "method": "Clicked"}]}}
    ]}
  ]
})";

// `content` is declared before `world`, so the folder is created first and outlives the engine
// whose Resources reads from it. The two pointers refer to objects that live in the engine.
struct ContentWorld {
  ContentWorld() : content("vantor-ui-content") {
    // These registrations run again for each ContentWorld in the same process, so registering a
    // name twice has to be accepted.
    RegisterUiTypes();
    content::TypeRegistry::Global().Register<Clicker>("test.ui.Clicker");
    RegisterButtonAction<Clicker>("test.ui.Clicker", "Clicked", &Clicker::Clicked);
    // The folders must exist before the font is copied and templates are written. The label names
    // no font, so it needs the default one under this root.
    std::filesystem::create_directories(content.root() / "templates");
    std::filesystem::create_directories(content.root() / "fonts");
    std::filesystem::copy_file(
        std::filesystem::path(VANTOR_SOURCE_DIR) / "assets" / kDefaultFontPath,
        content.root() / kDefaultFontPath);
    resources = &world.engine.AddModule<content::Resources>(world.engine, content.root());
    canvas = &world.MakeCanvas("Canvas", 0, 1.0f);
  }
  vantor::test::TempContent content;
  testing::UiWorld world;
  content::Resources* resources = nullptr;
  Canvas* canvas = nullptr;
};

TEST(UiContentTest, APanelTemplateLaysOutAndItsButtonCallsTheNamedOperation) {
  ContentWorld w;
  w.content.Write("templates/Panel.json", kPanel);
  GameObject& panel = w.resources->Instantiate("Panel", &w.canvas->transform());
  // Brings the rects up to date without running a frame; they are read right after.
  Canvas::ForceUpdateCanvases();
  const auto* rt = panel.GetComponent<RectTransform>();
  // The canvas is 1080 × 1920 and the panel is inset by 10 on each side, leaving 1060 × 1900.
  EXPECT_EQ(Rect({{10, 10}, {1060, 1900}}), rt->rect());
  Transform* watched = panel.transform().Find("Watched");
  ASSERT_NE(nullptr, watched);
  const Rect button = watched->gameObject().GetComponent<RectTransform>()->rect();
  EXPECT_EQ(glm::vec2(1060, 380), button.size);
  // Two cells of 380 and a gap of 10 in 1900: 565 free above and below; the button is second.
  EXPECT_NEAR(10 + 565, button.position.y, 1e-3f);
  ASSERT_NE(nullptr,
            panel.transform().Find("Label")->gameObject().GetComponent<Text>()->fontData());

  auto* clicker = panel.GetComponent<Clicker>();
  const glm::vec2 centre = button.center();
  w.world.Down(0, centre.x, centre.y);
  w.world.Up(0, centre.x, centre.y);
  // The panel's backdrop catches the press beside the button.
  w.world.Down(0, 540, 1800);
  w.world.Up(0, 540, 1800);
  // The presses are only queued until here; this one frame delivers both, in order.
  w.world.Frame();
  EXPECT_EQ(1, clicker->clicks);
  // Both presses landed on UI, so neither may reach the full-screen receiver behind it.
  EXPECT_EQ("", w.world.fullScreen->kinds);
}

// A panel stored switched off, as panels are until they open.
std::string InactivePanel(std::string text) {
  // The 16 characters are the whole matched text, comma included. Only the first match changes,
  // which is the root, so the children keep their own active state.
  text.replace(text.find("\"name\": \"Panel\","), 16, "\"name\": \"Panel\", \"active\": false,");
  return text;
}

// Panels open in the middle of a level: their fonts are read and their buttons checked when they
// are loaded, so opening one allocates nothing.
TEST(UiContentTest, AStoredPanelIsReadyWhenLoadedAndOpensWithoutAllocating) {
  ContentWorld w;
  w.content.Write("templates/Panel.json", InactivePanel(kPanel));
  GameObject& panel = w.resources->Instantiate("Panel", &w.canvas->transform());
  ASSERT_FALSE(panel.activeSelf());
  const Text* label = panel.transform().Find("Label")->gameObject().GetComponent<Text>();
  EXPECT_NE(nullptr, label->fontData()) << "read at load, before the panel first opens";
  // The count is read directly around SetActive, so allocations made by the checks and by loading
  // stay out of the difference.
  const std::size_t before = vantor::testing::AllocationCount();
  panel.SetActive(true);
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  EXPECT_TRUE(panel.activeInHierarchy());
}

TEST(UiContentTest, AButtonCallOfAnOperationNobodyRegisteredIsAnErrorWhenLoaded) {
  // A stored panel must fail at load as well, not when it is first opened.
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "an open panel" : "a stored panel");
    ContentWorld w;
    std::string text = kPanel;
    // The nine characters include the quotes, so the Clicker type names are left alone and only
    // the method name changes.
    text.replace(text.find("\"Clicked\""), 9, "\"Clickd\"");
    w.content.Write("templates/Panel.json", active ? text : InactivePanel(text));
    try {
      w.resources->Instantiate("Panel", &w.canvas->transform());
      ADD_FAILURE() << "instantiated";
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(std::string::npos, what.find("Clickd")) << what;
      EXPECT_NE(std::string::npos, what.find("test.ui.Clicker")) << what;
    }
  }
}

TEST(UiContentTest, AMissingSpriteIsAnErrorNamingTheFile) {
  ContentWorld w;
  std::string text = kPanel;
  // Swaps the 18 characters of the corner radius for a sprite path that is never written to the
  // content folder.
  text.replace(text.find("\"cornerRadius\": 24"), 18, "\"sprite\": \"ui/Nothing.png\"");
  w.content.Write("templates/Panel.json", text);
  try {
    w.resources->Instantiate("Panel", &w.canvas->transform());
    ADD_FAILURE() << "instantiated";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("ui/Nothing.png")) << e.what();
  }
}

}  // namespace
}  // namespace platform::ui
