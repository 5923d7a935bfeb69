// The floating joystick drawn off-screen while a finger holds it (skipped where no GLES 3
// context can be made). With VANTOR_DOCS_IMAGES set to a folder, the picture is also written
// there (docs/images).

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "commons/input/FloatingJoystickInput.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/ui/FloatingJoystick.h"
#include "platform/content/Resources.h"
#include "platform/input/InputModule.h"
#include "platform/render/Image.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiOverlay.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/InputTestSupport.h"

namespace tarvo::Vantor::UI {
namespace {

using platform::input::InputEventKind;

// Used for the GL context, the input's screen size and the captures alike, so a finger position in
// pixels is also a position in the picture.
constexpr glm::ivec2 kSize{540, 960};

// Stands in for the player's movement and keeps just the latest value, which is enough to check
// the direction after one drag.
class Steering final : public platform::Component, public Commons::Input::IJoystickInputHandler {
 public:
  glm::vec3 last{0.0f};
  void HandleInputDeactivated() override {}
  void HandleJoystickStart() override {}
  void HandleJoystickInput(const glm::vec3& v) override { last = v; }
  void HandleJoystickLift() override {}
};

TEST(FloatingJoystickPicture, TheBaseSitsWhereTheFingerWentDownAndTheKnobFollowsIt) {
  std::string whyNot;
  auto context = platform::testing::TryOffscreen(kSize, 4, whyNot);
  // The context comes first, so a machine without one skips before any engine or static event is
  // set up.
  if (context == nullptr) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << whyNot;
  platform::Engine engine;
  engine.AddModule<platform::content::Resources>(engine,
                                                 std::string(VANTOR_SOURCE_DIR) + "/assets");
  auto owned = std::make_unique<vantor::test::ManualInputSource>(true);
  // The input module takes ownership of the source below; this raw pointer stays for queueing
  // events and is valid while the engine lives.
  auto* finger = owned.get();
  platform::input::AddInput(engine, std::move(owned)).SetScreenSize(kSize.x, kSize.y);
  platform::input::InputModule::TryGet()->SetDragThreshold(0);
  engine.AddModule<platform::RenderModule>(engine, std::move(context));
  platform::ui::AddUiOverlay(engine);

  auto& canvasObject = engine.CreateGameObject("Canvas");
  canvasObject.AddComponent<platform::ui::RectTransform>();
  canvasObject.AddComponent<platform::ui::Canvas>();
  auto& base = engine.CreateGameObject("Joystick");
  auto& baseRect = base.AddComponent<platform::ui::RectTransform>();
  baseRect.sizeDelta = {220, 220};
  base.transform().SetParent(&canvasObject.transform(), false);
  auto& baseImage = base.AddComponent<platform::ui::Image>();
  baseImage.color = {1, 1, 1, 0.35f};
  // Half of the 220 side, which rounds the square into a circle of radius 110. The low alpha lets
  // the background show through.
  baseImage.cornerRadius = 110;
  auto& knob = engine.CreateGameObject("Knob");
  auto& knobRect = knob.AddComponent<platform::ui::RectTransform>();
  knobRect.sizeDelta = {100, 100};
  knob.transform().SetParent(&base.transform(), false);
  auto& knobImage = knob.AddComponent<platform::ui::Image>();
  knobImage.color = {1, 0.55f, 0.1f, 1};
  knobImage.cornerRadius = 50;
  auto& inputObject = engine.CreateGameObject("Input");
  inputObject.SetTag("Input");
  inputObject.AddComponent<Commons::Input::FloatingJoystickInput>();
  auto& player = engine.CreateGameObject("Player");
  player.SetTag("Player");
  auto& steering = player.AddComponent<Steering>();
  auto& joystick = base.AddComponent<FloatingJoystick>();
  // The expected knob centre below uses this same 80. With no scaler on the canvas, it is 80
  // pixels on the screen.
  joystick.movementRange = 80;
  joystick.stick = platform::Ref<platform::ui::RectTransform>(knobRect);
  // The layout is brought up to date before Initialize, and the level starts after it, before any
  // finger event is queued.
  engine.RunFrame();
  platform::ui::Canvas::ForceUpdateCanvases();
  joystick.Initialize();
  Commons::Levels::LevelEvents::TriggerLevelStarted(0);

  // Taken while the joystick is still hidden, as the background that the later pictures are
  // compared with.
  platform::Image blank;
  platform::CaptureImage(engine, kSize, blank);
  const glm::vec2 press(200, 330), drag(380, 400);
  finger->pending.push_back(
      vantor::test::PointerEvent(0, InputEventKind::Down, 0, press.x, press.y));
  // Down and Drag go into separate frames, so the press has been handled before the finger moves.
  engine.RunFrame();
  finger->pending.push_back(vantor::test::PointerEvent(0, InputEventKind::Drag, 0, drag.x, drag.y));
  engine.RunFrame();
  platform::Image held;
  platform::CaptureImage(engine, kSize, held);
  if (const char* folder = std::getenv("VANTOR_DOCS_IMAGES"))
    platform::WritePng(std::filesystem::path(folder) / "floating-joystick.png", held);

  // Screen points count y from the bottom and image rows from the top: y 330 is read from row 960
  // - 1 - 330 = 629. Channels come back as 0 to 1.
  const auto at = [](const platform::Image& image, glm::vec2 p) {
    const glm::u8vec4 c = image.At(static_cast<int>(p.x), kSize.y - 1 - static_cast<int>(p.y));
    return glm::vec3(c.r, c.g, c.b) / 255.0f;
  };
  // The knob sits at the range's edge toward the finger; the base lightens the screen where
  // the finger went down, beside the knob.
  const glm::vec2 knobCentre = press + glm::normalize(drag - press) * 80.0f;
  // The drag of (180, 70) is about 193 long, beyond the range of 80, so the knob stops near
  // (274.6, 359.0) instead of reaching the finger.
  const glm::vec3 knobColour = at(held, knobCentre);
  EXPECT_GT(knobColour.r, 0.8f);
  EXPECT_LT(knobColour.b, 0.3f);
  const glm::vec2 beside = press - glm::normalize(drag - press) * 60.0f;
  // 60 pixels away from the press on the side opposite the knob: inside the base's radius of 110,
  // but 140 from the knob's centre, so the knob cannot colour it. The test asks for a brighter red
  // than the background, not an exact blend.
  EXPECT_GT(at(held, beside).r, at(blank, beside).r + 0.03f);
  // A drag past the range gives a vector of length 1, whatever its direction.
  EXPECT_NEAR(1.0f, steering.last.x * steering.last.x + steering.last.y * steering.last.y, 1e-4f);

  finger->pending.push_back(vantor::test::PointerEvent(0, InputEventKind::Up, 0, drag.x, drag.y));
  engine.RunFrames(2);
  platform::Image lifted;
  platform::CaptureImage(engine, kSize, lifted);
  // This point lies under both the knob and the base, 80 from the base's centre, so a match with
  // the blank picture means both are gone.
  EXPECT_NEAR(at(blank, knobCentre).g, at(lifted, knobCentre).g, 0.02f) << "hidden once lifted";
  // These events are static and outlive the engine, so their subscribers are dropped here before
  // the next test.
  Commons::Levels::LevelEvents::ClearAll();
  Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
  Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
}

}  // namespace
}  // namespace tarvo::Vantor::UI
