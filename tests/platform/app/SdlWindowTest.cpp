/*
 * Opens real SDL windows on a private X server and checks the events and pictures that come out.
 * Tests push made-up events into SDL's queue; PumpEvents takes them out, reports pause, focus,
 * close and the screenshot key through the handlers, and offers events to the input source, which
 * holds pointer and back-key events until Poll stamps them with a time. The picture tests add an
 * engine whose render module receives the window's GL context, and read back frames that were
 * asked for before drawing.
 */
#include "platform/app/SdlWindow.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/SdlGlContext.h"
#include "platform/core/Engine.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderModule.h"
#include "tests/platform/app/XvfbDisplay.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

using input::InputEvent;
using input::InputEventKind;

// A 200 x 300 window on an X server of the test's own, its input source, and what its
// handlers saw.
class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without a
    // display.
    ASSERT_TRUE(display.ok()) << display.error();
    WindowSettings settings;
    settings.size = {200, 300};
    settings.vsync = false;
    window = std::make_unique<SdlWindow>(settings);
    source = std::make_unique<input::SdlInputSource>(window->handle(), false);
    handlers.closeRequested = [this] { seen.push_back("close"); };
    handlers.paused = [this](bool p) { seen.push_back(p ? "pause" : "resume"); };
    handlers.focused = [this](bool f) { seen.push_back(f ? "focus" : "blur"); };
    handlers.screenshotKey = [this] { seen.push_back("screenshot"); };
    handlers.input = [this](const SDL_Event& e) { return source->HandleEvent(e); };
    // What the server says about the new window (shown, focused) is not part of a case.
    window->PumpEvents(handlers);
    seen.clear();
  }

  // Zeroes the whole event, so fields that a helper does not set have a known value.
  SDL_Event Base(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  }
  // SDL copies the event into its queue, so passing the address of a local is enough. A result of
  // 1 means queued; 0 means an event filter dropped it.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Motion and button events use different members of the SDL_Event union, so the coordinates must
  // go into the one that matches the type. Positions are in window points from the top left.
  void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e = Base(type);
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(window->handle());
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = SDL_GetWindowID(window->handle());
      e.button.which = which;
      e.button.button = button;
      e.button.x = x;
      e.button.y = y;
    }
    Push(e);
  }
  // SDL gives finger positions as fractions of the window from the top left: (0.25, 0.1) in 200 x
  // 300 becomes (50, 270) counted from the bottom.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e = Base(type);
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }
  void Key(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e = Base(SDL_KEYDOWN);
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    Push(e);
  }
  void WindowEvent(Uint8 what) {
    SDL_Event e = Base(SDL_WINDOWEVENT);
    e.window.windowID = SDL_GetWindowID(window->handle());
    e.window.event = what;
    Push(e);
  }
  // Pumping must come first, since it moves the queued SDL events into the source. Poll then
  // drains the source and gives everything the same time, so a second call without new events
  // returns nothing.
  std::vector<InputEvent> Poll(double time) {
    window->PumpEvents(handlers);
    std::vector<InputEvent> out;
    source->Poll(time, out);
    return out;
  }
  // The tests expect -1 as the id for the mouse and numbers from 0 for fingers.
  static InputEvent Pointer(double time, InputEventKind kind, int id, float x, float y) {
    InputEvent e;
    e.time = time;
    e.kind = kind;
    e.pointerId = id;
    e.position = {x, y};
    return e;
  }
  static InputEvent Back(double time) {
    InputEvent e;
    e.time = time;
    e.kind = InputEventKind::Key;
    return e;
  }

  // Members are destroyed in reverse order: the source goes before the window it was made for, and
  // the window before the X server it lives on. Keep this order.
  vantor::test::XvfbDisplay display;
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<input::SdlInputSource> source;
  WindowHandlers handlers;
  std::vector<std::string> seen;
};

TEST_F(SdlWindowTest, MouseIsThePrimaryPointerInDrawablePixelsFromTheBottomLeft) {
  EXPECT_EQ(source->ScreenSize(), glm::ivec2(200, 300));
  EXPECT_FALSE(source->SupportsTouch());
  Mouse(SDL_MOUSEMOTION, 5, 5);  // not pressed: no drag
  Mouse(SDL_MOUSEBUTTONDOWN, 20, 30);
  Mouse(SDL_MOUSEMOTION, 25, 40);
  Mouse(SDL_MOUSEMOTION, 25, 40);  // no move: nothing
  Mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT);
  Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);  // a touch's copy
  const std::vector<InputEvent> first = Poll(0.5);
  // Six events go in and two come out. The y axis is flipped against the height of 300, so 30
  // becomes 270 and 40 becomes 260.
  EXPECT_EQ(first, (std::vector<InputEvent>{Pointer(0.5, InputEventKind::Down, -1, 20, 270),
                                            Pointer(0.5, InputEventKind::Drag, -1, 25, 260)}));
  Mouse(SDL_MOUSEBUTTONUP, 199, 299);
  Mouse(SDL_MOUSEBUTTONUP, 199, 299);  // released already
  EXPECT_EQ(Poll(0.75), std::vector<InputEvent>{Pointer(0.75, InputEventKind::Up, -1, 199, 1)});
  EXPECT_TRUE(Poll(1.0).empty());
}

TEST(SdlInputSource, WindowPointsBecomeDrawablePixelsFromTheBottomLeft) {
  struct Case {
    const char* name;
    // The point is scaled by drawable over window size, then y is flipped against the drawable's
    // height. In the uneven case the scale is 1.5, so (100, 100) becomes (150, 150) from the top
    // and 450 - 150 = 300 from the bottom.
    glm::ivec2 point, window, drawable;
    glm::vec2 screen;
  };
  const Case cases[] = {
      {"one pixel a point", {20, 30}, {200, 300}, {200, 300}, {20, 270}},
      {"top left corner", {0, 0}, {200, 300}, {200, 300}, {0, 300}},
      {"HiDPI: two pixels a point", {20, 30}, {200, 300}, {400, 600}, {40, 540}},
      {"HiDPI, uneven", {100, 100}, {200, 300}, {300, 450}, {150, 300}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(input::SdlInputSource::WindowPointToScreen(c.point, c.window, c.drawable), c.screen)
        << c.name;
}

TEST_F(SdlWindowTest, FingersAreSmallNumbersReusedFromTheLowestFree) {
  // SDL's ids are arbitrary, so 9001 becomes pointer 0 and 42 becomes pointer 1. Lifting 9001
  // frees 0, which finger 7 then takes while 42 keeps 1.
  Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.1f);
  Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f);
  Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f);  // already down
  Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.1f);
  Finger(SDL_FINGERUP, 9001, 0.5f, 0.1f);
  Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);  // never went down
  Finger(SDL_FINGERDOWN, 7, 1.0f, 1.0f);    // takes the freed 0
  EXPECT_EQ(Poll(2.0), (std::vector<InputEvent>{Pointer(2.0, InputEventKind::Down, 0, 50, 270),
                                                Pointer(2.0, InputEventKind::Down, 1, 100, 150),
                                                Pointer(2.0, InputEventKind::Drag, 0, 100, 270),
                                                Pointer(2.0, InputEventKind::Up, 0, 100, 270),
                                                Pointer(2.0, InputEventKind::Down, 0, 200, 0)}));
  // Whatever is held is let go where it last was.
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  // Drains the mouse press, so that the next Poll returns nothing but the releases.
  Poll(2.5);
  source->ReleaseAll();
  // Still held are the mouse and pointers 0 and 1. Their releases come in that order, each at its
  // last known position.
  EXPECT_EQ(Poll(3.0), (std::vector<InputEvent>{Pointer(3.0, InputEventKind::Up, -1, 10, 290),
                                                Pointer(3.0, InputEventKind::Up, 0, 200, 0),
                                                Pointer(3.0, InputEventKind::Up, 1, 100, 150)}));
}

TEST_F(SdlWindowTest, EscAndAndroidBackAreTheBackKeyAndF12AsksForAScreenshot) {
  Key(SDLK_ESCAPE);
  Key(SDLK_ESCAPE, 1);  // held: the repeats are not presses
  Key(SDLK_AC_BACK);
  Key(SDLK_F12);
  Key(SDLK_F12, 1);
  Key(SDLK_a);
  EXPECT_EQ(Poll(1.0), (std::vector<InputEvent>{Back(1.0), Back(1.0)}));
  EXPECT_EQ(seen, std::vector<std::string>{"screenshot"});
}

TEST_F(SdlWindowTest, WindowEventsBecomePauseFocusAndCloseOnChangesOnly) {
  // SetUp left the window focused and not paused, so this repeats the current state and must not
  // be reported.
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // focused from the start
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(SDL_WINDOWEVENT_HIDDEN);  // still paused
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  window->PumpEvents(handlers);
  EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus", "close"}));
  EXPECT_FALSE(window->paused());
  EXPECT_TRUE(window->focused());
  seen.clear();
  // Application-wide events, as mobile systems send them, lead to the same handlers as the window
  // events above, and SDL_QUIT asks for a close just as the window's close event does.
  Push(Base(SDL_APP_WILLENTERBACKGROUND));
  Push(Base(SDL_APP_DIDENTERFOREGROUND));
  Push(Base(SDL_QUIT));
  window->PumpEvents(handlers);
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "close"}));
}

TEST_F(SdlWindowTest, HandlingAFrameOfEventsAllocatesNothing) {
  std::vector<InputEvent> out;
  out.reserve(64);
  auto frame = [&](int i) {
    Mouse(SDL_MOUSEBUTTONDOWN, 10 + i, 10);
    Mouse(SDL_MOUSEMOTION, 20 + i, 15);
    Mouse(SDL_MOUSEBUTTONUP, 30 + i, 20);
    Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 5, 0.6f, 0.5f);
    Key(SDLK_ESCAPE);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    window->PumpEvents(handlers);
    out.clear();
    source->Poll(i, out);
  };
  // A warm-up frame outside the count, so that buffers which grow on first use have already done
  // so.
  frame(0);
  seen.clear();
  // Three counted frames add a blur and a focus each, six entries in all, which fit in 8 without
  // growing. The strings are short enough for the usual in-place storage of std::string.
  seen.reserve(8);
  const std::size_t before = vantor::testing::AllocationCount();
  for (int i = 1; i <= 3; ++i)
    frame(i);
  EXPECT_EQ(vantor::testing::AllocationCount(), before);
  // The last frame alone, as out is cleared each time: three mouse events, two finger events and
  // one back key. The focus changes go to the handlers instead.
  EXPECT_EQ(out.size(), 6u);
}

// A sphere straight ahead of the camera, drawn in the window.
class SdlWindowPictureTest : public SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    auto context = window->TakeContext();
    // The raw pointer is taken before ownership moves on in the next line, and stays usable while
    // the render module holds the context.
    glContext = static_cast<SdlGlContext*>(context.get());
    module = &engine.AddModule<RenderModule>(engine, std::move(context));
    auto& camera = engine.CreateGameObject("Camera", &scene).AddComponent<Camera>();
    camera.gameObject().SetTag("MainCamera");
    GameObject& ball = engine.CreateGameObject("Ball", &scene);
    ball.transform().SetPosition({0, 0, 6});
    ball.AddComponent<MeshFilter>().SetMesh(
        primitives::Shared(PrimitiveShape::Sphere, glm::vec3(1.0f), 0.1f));
    ball.AddComponent<MeshRenderer>().colors = {{1, 0, 0, 1}};
  }

  // The request has to come before the draw, because a frame drawn without one is not kept.
  Image Frame() {
    glContext->KeepNextFrame();
    module->DrawFrame();
    Image image;
    EXPECT_TRUE(glContext->TakeKeptFrame(image));
    return image;
  }
  // Width and height in pixels of the red area.
  static glm::ivec2 RedExtent(const Image& image) {
    // The bounds start inside out, so the first red pixel sets both corners. If none is found, hi
    // stays at -1 and the result is zero; otherwise 1 is added because both ends count: columns 10
    // to 14 are 5 wide.
    glm::ivec2 lo(image.width, image.height), hi(-1);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const glm::u8vec4 c = image.At(x, y);
        // The limits are loose because the sphere's red varies with the shading.
        if (c.r > 120 && c.g < 60 && c.b < 60) {
          lo = glm::min(lo, glm::ivec2(x, y));
          hi = glm::max(hi, glm::ivec2(x, y));
        }
      }
    return hi.x < 0 ? glm::ivec2(0) : hi - lo + 1;
  }

  // Belongs to the derived fixture, so it is destroyed before the window and display in the base,
  // and the GL context it took over goes with it.
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  SdlGlContext* glContext = nullptr;
  RenderModule* module = nullptr;
};

TEST_F(SdlWindowPictureTest, AResizedWindowKeepsThePictureUndistorted) {
  const Image tall = Frame();
  ASSERT_EQ(glm::ivec2(tall.width, tall.height), glm::ivec2(200, 300));
  EXPECT_EQ(tall.At(0, 0).a, 255);
  const glm::ivec2 a = RedExtent(tall);
  // Without this, a picture with no red at all would pass the roundness check below as 0 against
  // 0.
  ASSERT_GT(a.x, 10);
  EXPECT_NEAR(a.x, a.y, 2);
  // Wide now: the drawable follows, and the ball stays round at the same height on screen.
  SDL_SetWindowSize(window->handle(), 400, 200);
  // The X server reports the new size through events, which may need several pumps to arrive. The
  // loop gives up after 50, and the assertion after it decides.
  for (int i = 0; i < 50 && glContext->size() != glm::ivec2(400, 200); ++i)
    window->PumpEvents(handlers);
  ASSERT_EQ(glContext->size(), glm::ivec2(400, 200));
  const Image wide = Frame();
  ASSERT_EQ(glm::ivec2(wide.width, wide.height), glm::ivec2(400, 200));
  // A ball 60 pixels high in 300 rows should be 40 high in 200, since both are a fifth of the
  // height.
  const glm::ivec2 b = RedExtent(wide);
  EXPECT_NEAR(b.x, b.y, 2);
  // The vertical field of view holds: the ball spans the same share of the height.
  EXPECT_NEAR(static_cast<double>(b.y) / 200, static_cast<double>(a.y) / 300, 0.02);
  EXPECT_EQ(source->ScreenSize(), glm::ivec2(400, 200));
}

TEST_F(SdlWindowPictureTest, OnlyAFrameAskedForIsKept) {
  module->DrawFrame();
  Image image;
  EXPECT_FALSE(glContext->TakeKeptFrame(image));
  const Image kept = Frame();
  EXPECT_GT(RedExtent(kept).x, 0);
  EXPECT_FALSE(glContext->TakeKeptFrame(image));  // taken once
}

TEST(SdlWindowFullscreen, FillsTheDesktopEvenWithoutAWindowManager) {
  // The desktop is larger than the requested 200 x 300, so the size check below passes only if
  // fullscreen overrides the setting.
  vantor::test::XvfbDisplay display(360, 640);
  ASSERT_TRUE(display.ok()) << display.error();
  WindowSettings settings;
  settings.size = {200, 300};
  settings.fullscreen = true;
  settings.vsync = false;
  SdlWindow window(settings);
  EXPECT_EQ(window.drawableSize(), glm::ivec2(360, 640));
  // The sky covers every pixel the window really has; a window left at its first size would
  // leave the rest of the drawable SDL reports unpainted (black).
  Engine engine;
  auto context = window.TakeContext();
  auto& gl = static_cast<SdlGlContext&>(*context);
  // Nothing but this module is added to the engine, so the picture consists of the background
  // alone.
  auto& module = engine.AddModule<RenderModule>(engine, std::move(context));
  gl.KeepNextFrame();
  module.DrawFrame();
  Image frame;
  ASSERT_TRUE(gl.TakeKeptFrame(frame));
  ASSERT_EQ(glm::ivec2(frame.width, frame.height), glm::ivec2(360, 640));
  // The far corners are at size minus one. A 200 x 300 window could cover at most one of the four,
  // wherever it was placed.
  for (const glm::ivec2 corner :
       {glm::ivec2(0, 0), glm::ivec2(359, 0), glm::ivec2(0, 639), glm::ivec2(359, 639)}) {
    const glm::u8vec4 c = frame.At(corner.x, corner.y);
    // The 8-bit channels are promoted to int before adding, so the sum cannot wrap around at 255.
    EXPECT_GT(c.r + c.g + c.b, 150) << corner.x << ", " << corner.y;
  }
}

}  // namespace
}  // namespace platform
