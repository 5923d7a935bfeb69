// Renders one frame of the game's content off-screen and writes it as a PNG, for looking at
// the picture on a machine without a display.
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "game/init/GameInitializer.h"
#include "platform/animation/Animator.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderModule.h"
#include "platform/render/RenderTypes.h"
#include "platform/time/Clock.h"

namespace {

using platform::GameObject;
using platform::PrimitiveShape;

// Both users take the index modulo std::size, so colours can be added or removed without touching
// them. BuildDemo cycles through six shapes, so with six entries here each kind of shape also
// keeps one colour.
const glm::vec4 kPalette[] = {
    {0.98f, 0.36f, 0.32f, 1}, {1.0f, 0.72f, 0.20f, 1},  {0.36f, 0.80f, 0.42f, 1},
    {0.30f, 0.62f, 0.98f, 1}, {0.72f, 0.45f, 0.95f, 1}, {1.0f, 0.55f, 0.75f, 1},
};

// The colour depends on the name alone: objects with the same name match, and the order in which
// they are found plays no part. Different names can share an entry. std::hash is left to the
// standard library, so another toolchain may pick other colours.
glm::vec4 PaletteColor(const std::string& name) {
  return kPalette[std::hash<std::string>{}(name) % std::size(kPalette)];
}

// An existing renderer is returned untouched and `color` is ignored; only a renderer added here
// takes it. Content that already has its own look therefore keeps it.
platform::MeshRenderer& EnsureRenderer(GameObject& go, const glm::vec4& color) {
  if (auto* r = go.GetComponent<platform::MeshRenderer>()) return *r;
  auto& r = go.AddComponent<platform::MeshRenderer>();
  r.colors = {color};
  return r;
}

// A mesh for a collider shape, moved to the collider's centre.
std::shared_ptr<const platform::Mesh> Offset(platform::Mesh mesh, const glm::vec3& centre) {
  std::vector<glm::vec3> v = mesh.vertices();
  for (auto& p : v)
    p += centre;
  // The indices are copied out before the vertices are replaced and set again afterwards, so the
  // result does not depend on what SetVertices does to the triangles. Only submesh 0 is carried
  // over this way.
  const std::vector<int> t = mesh.GetTriangles(0);
  mesh.SetVertices(std::move(v));
  mesh.SetTriangles(t, 0);
  return std::make_shared<const platform::Mesh>(std::move(mesh));
}

// Content that has no renderers yet still shows: meshes get a renderer, colliders a shape of
// their own size, and the object named "Main Camera" a camera.
void AddStandIns(platform::Engine& engine) {
  // Meshes come before colliders: an object with a mesh gets the neutral grey here, and the
  // collider passes below then skip it because it has a MeshFilter.
  std::vector<platform::MeshFilter*> filters;
  engine.FindObjectsOfType(filters);
  for (auto* f : filters)
    if (f->mesh() != nullptr) EnsureRenderer(f->gameObject(), {0.56f, 0.62f, 0.74f, 1});

  // An object that has a MeshFilter is left alone, even if the filter holds no mesh. Since this
  // adds a filter itself, an object with several colliders shows only the first one reached, in
  // the order box, sphere, capsule.
  auto shapeFor = [&](platform::Collider& c, std::shared_ptr<const platform::Mesh> mesh) {
    GameObject& go = c.gameObject();
    if (go.GetComponent<platform::MeshFilter>() != nullptr) return;
    go.AddComponent<platform::MeshFilter>().SetMesh(std::move(mesh));
    EnsureRenderer(go, PaletteColor(go.name()));
  };
  // Triggers are skipped in all three passes, since they mark volumes rather than solid things and
  // would cover the scene with shapes.
  std::vector<platform::BoxCollider*> boxes;
  engine.FindObjectsOfType(boxes);
  for (auto* b : boxes)
    if (!b->isTrigger())
      shapeFor(*b, Offset(platform::primitives::RoundedBox(b->size(), 0.06f), b->center()));
  std::vector<platform::SphereCollider*> spheres;
  engine.FindObjectsOfType(spheres);
  for (auto* s : spheres)
    if (!s->isTrigger())
      shapeFor(*s, Offset(platform::primitives::Sphere(s->radius()), s->center()));
  std::vector<platform::CapsuleCollider*> capsules;
  engine.FindObjectsOfType(capsules);
  for (auto* c : capsules)
    if (!c->isTrigger())
      shapeFor(*c, Offset(platform::primitives::Capsule(c->radius(), c->height()), c->center()));

  // A camera is added only when the engine finds none, so one that came with the content is not
  // given a rival.
  if (engine.FindObjectOfType<platform::Camera>() == nullptr) {
    std::vector<platform::Transform*> all;
    engine.FindObjectsOfType(all);
    for (auto* t : all)
      if (t->gameObject().name() == "Main Camera") {
        t->gameObject().AddComponent<platform::Camera>();
        // Names need not be unique; the first match gets the camera and the rest stay as they are.
        break;
      }
  }
}

// A showcase of the renderer on its own: every primitive on a floor, a burst, a sun and a
// camera.
void BuildDemo(platform::Engine& engine) {
  platform::Scene& scene = engine.sceneManager().CreateScene("Demo");
  auto make = [&](const std::string& name, std::shared_ptr<const platform::Mesh> mesh,
                  const glm::vec3& position, const glm::vec4& color) -> GameObject& {
    GameObject& go = engine.CreateGameObject(name, &scene);
    go.transform().SetPosition(position);
    go.AddComponent<platform::MeshFilter>().SetMesh(std::move(mesh));
    go.AddComponent<platform::MeshRenderer>().colors = {color};
    return go;
  };
  // The box is 0.2 high and centred at y = -0.1, which puts its top at y = 0, the level the shapes
  // below are placed from.
  make("Floor", platform::primitives::Shared(PrimitiveShape::Box, {8, 0.2f, 60}, 0), {0, -0.1f, 25},
       {0.52f, 0.58f, 0.68f, 1})
      .GetComponent<platform::MeshRenderer>()
      ->castShadows = false;
  const PrimitiveShape shapes[] = {PrimitiveShape::Box,      PrimitiveShape::Sphere,
                                   PrimitiveShape::Cylinder, PrimitiveShape::Cone,
                                   PrimitiveShape::Capsule,  PrimitiveShape::RoundedBox};
  // Fills six rows of three, so each of the six shapes appears three times. For i = 5: a rounded
  // box in column 2 (x = 2.2) and row 1 (z = 7), lifted by 1.2 because 5 % 4 is 1, so its centre
  // is at y = 0.5 + 1.2 = 1.7. The row relies on i / 3 being an integer division before the cast.
  for (int i = 0; i < 18; ++i) {
    const PrimitiveShape shape = shapes[i % 6];
    const glm::vec3 size =
        shape == PrimitiveShape::Capsule ? glm::vec3(0.8f, 1.6f, 0.8f) : glm::vec3(1.0f);
    // Every fourth shape, starting with the second, floats above the floor; the others rest on it,
    // since half their height is added to y.
    const float lift = i % 4 == 1 ? 1.2f : 0.0f;
    make("Shape", platform::primitives::Shared(shape, size, 0.15f),
         {static_cast<float>(i % 3) * 2.2f - 2.2f, size.y * 0.5f + lift,
          4.0f + static_cast<float>(i / 3) * 3.0f},
         kPalette[i % std::size(kPalette)]);
  }
  GameObject& burst = engine.CreateGameObject("Burst", &scene);
  burst.transform().SetPosition({-1.1f, 1.6f, 9.5f});
  auto& effect = burst.AddComponent<platform::ParticleEffect>();
  effect.startColor = {1.0f, 0.62f, 0.25f, 1.0f};
  effect.startSize = 1.2f;
  // Started after its colour and size are set. The frames that main runs after BuildDemo give the
  // burst time to develop before the capture.
  effect.Play();
  GameObject& sun = engine.CreateGameObject("Sun", &scene);
  sun.transform().SetRotation(platform::math::Euler({50, -30, 0}));
  sun.AddComponent<platform::DirectionalLight>();
  GameObject& cam = engine.CreateGameObject("Main Camera", &scene);
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 4.5f, -4});
  cam.transform().SetRotation(platform::math::Euler({24, 0, 0}));
  cam.AddComponent<platform::Camera>();
}

// The rider template once in each animator state, side by side, close up: for looking at the
// poses. Each rider is shown with the trigger of its state fired, after `seconds` of posing.
void BuildRiders(platform::Engine& engine, double seconds) {
  // Matched by index with `animators`: rider i gets trigger i. Changing the number of entries
  // means changing both loops that count to 6.
  const char* triggers[] = {"Idle", "Run", "Surf", "SurfUnbalanced", "Celebrate", "Death"};
  auto& resources = platform::content::Resources::Get();
  platform::Scene& scene = engine.sceneManager().CreateScene("Riders");
  std::vector<platform::Animator*> animators;
  for (int i = 0; i < 6; ++i) {
    GameObject& rider = resources.Instantiate("PlayerDefault");
    // Instantiate is given no scene, so the rider is moved into this one explicitly.
    engine.sceneManager().MoveGameObjectToScene(rider, scene);
    // Two rows of three, 1.4 apart sideways and 1.8 in depth. Rider 4, "Celebrate", stands at x =
    // 0, z = 1.8, behind "Run".
    rider.transform().SetPosition(
        {static_cast<float>(i % 3) * 1.4f - 1.4f, 0.0f, static_cast<float>(i / 3) * 1.8f});
    // A null result is stored too, because skipping it would shift the later riders onto the wrong
    // triggers. The loop that fires the triggers checks for it.
    animators.push_back(rider.GetComponentInChildren<platform::Animator>());
  }
  auto make = [&](const char* name, PrimitiveShape shape, const glm::vec3& position,
                  const glm::vec3& size, const glm::vec4& color) {
    GameObject& go = engine.CreateGameObject(name, &scene);
    go.transform().SetPosition(position);
    go.AddComponent<platform::MeshFilter>().SetMesh(platform::primitives::Shared(shape, size, 0));
    go.AddComponent<platform::MeshRenderer>().colors = {color};
    go.GetComponent<platform::MeshRenderer>()->castShadows = false;
  };
  make("Floor", PrimitiveShape::Box, {0, -0.05f, 1}, {6, 0.1f, 6}, {1.0f, 0.7f, 0.8f, 1});
  GameObject& sun = engine.CreateGameObject("Sun", &scene);
  sun.transform().SetRotation(platform::math::Euler({50, -30, 0}));
  sun.AddComponent<platform::DirectionalLight>();
  GameObject& cam = engine.CreateGameObject("Close Camera", &scene);
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 2.6f, -3.6f});
  cam.transform().SetRotation(platform::math::Euler({26, 0, 0}));
  cam.AddComponent<platform::Camera>().fieldOfView = 50.0f;
  // The new riders go through one frame before their triggers are set.
  engine.RunFrame();
  for (int i = 0; i < 6; ++i)
    if (animators[static_cast<std::size_t>(i)] != nullptr)
      animators[static_cast<std::size_t>(i)]->SetTrigger(triggers[i]);
  // `seconds` is compared with the engine's game time, which includes the frame above. If that
  // frame already reaches it, no more frames run after the triggers are set.
  while (engine.time().time < seconds)
    engine.RunFrame();
}

// Every obstacle template and a rocket in a row on a floor, for looking at the props.
void BuildProps(platform::Engine& engine) {
  auto& resources = platform::content::Resources::Get();
  platform::Scene& scene = engine.sceneManager().CreateScene("Props");
  const char* templates[] = {"Rocket",          "Obstacles/BarrelTNT",
                             "Obstacles/Stone", "Obstacles/Container",
                             "Obstacles/Tank",  "Obstacles/PhaseGate"};
  // Matched by index with `templates`. The loop below is bounded by `templates`, so this array
  // must have at least as many entries.
  const glm::vec3 places[] = {{-2.2f, 0.5f, 2}, {-0.6f, 0, 2},   {1.2f, 0, 2},
                              {-2.0f, 0, 6},    {2.2f, 0, 6.5f}, {0, 0, 11}};
  for (std::size_t i = 0; i < std::size(templates); ++i) {
    GameObject& prop = resources.Instantiate(templates[i]);
    engine.sceneManager().MoveGameObjectToScene(prop, scene);
    prop.transform().SetPosition(places[i]);
  }
  GameObject& floor = engine.CreateGameObject("Floor", &scene);
  floor.transform().SetPosition({0, -0.05f, 6});
  floor.AddComponent<platform::MeshFilter>().SetMesh(
      platform::primitives::Shared(PrimitiveShape::Box, {8, 0.1f, 16}, 0));
  floor.AddComponent<platform::MeshRenderer>().colors = {{1.0f, 0.7f, 0.8f, 1}};
  GameObject& sun = engine.CreateGameObject("Sun", &scene);
  sun.transform().SetRotation(platform::math::Euler({50, -30, 0}));
  sun.AddComponent<platform::DirectionalLight>();
  GameObject& cam = engine.CreateGameObject("Close Camera", &scene);
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 4.5f, -5});
  cam.transform().SetRotation(platform::math::Euler({24, 0, 0}));
  cam.AddComponent<platform::Camera>().fieldOfView = 55.0f;
  // Unlike the riders, the props run a fixed number of frames, so --at has no effect on them.
  engine.RunFrames(3);
}

}  // namespace

// Parses the options, builds one kind of content, runs it to the wanted moment, and only then adds
// the renderer and writes the picture. Returns 0 on success, 1 for a general failure, 2 for a bad
// --size and 3 when off-screen rendering is unavailable; CLI11 supplies the code for other
// argument errors.
int main(int argc, char** argv) {
  CLI::App app{"Renders one frame of the game's content off-screen into a PNG file."};
  std::string out, size = "540x960", scene = "Init";
  std::string content = VANTOR_DEFAULT_CONTENT;
  double at = 2.0;
  int repeat = 0;
  // If several are given, demo wins over riders and riders over props; --scene and --start-level
  // count only when none of the three is set.
  bool demo = false, standIns = false, startLevel = false, riders = false, props = false;
  app.add_option("out", out, "PNG file to write")->required();
  app.add_option("--size", size, "picture size, WxH pixels");
  app.add_option("--at", at, "game time to capture at, seconds");
  app.add_option("--content", content, "content root");
  app.add_option("--scene", scene, "first scene to load");
  app.add_flag("--start-level", startLevel, "start the first level when it is created");
  app.add_flag("--stand-ins", standIns, "colour content that has no renderers yet");
  app.add_flag("--demo", demo, "draw the renderer's showcase instead of content");
  app.add_flag("--riders", riders, "draw the rider in each animator state, close up");
  app.add_flag("--props", props, "draw the rocket and every obstacle template, close up");
  app.add_option("--repeat", repeat, "draw the frame this many more times and print the cost");
  // The macro returns from main by itself on a parse error or on --help.
  CLI11_PARSE(app, argc, argv);
  int width = 0, height = 0;
  // Both numbers must be read and be positive: "540x960" passes, while "540" yields one number and
  // "0x960" a zero width, and both are refused before an engine is built.
  if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "--size: expected WxH, got '%s'\n", size.c_str());
    return 2;
  }

  try {
    // Types are registered before the engine exists, and so before any scene or template is
    // loaded.
    tarvo::Vantor::Init::RegisterAllTypes();
    platform::RegisterRenderTypes();
    platform::Engine engine(std::make_unique<platform::VirtualClock>());
    if (demo) {
      BuildDemo(engine);
      engine.RunFrames(15);
    } else if (riders) {
      tarvo::Vantor::Init::AddGameModules(engine, content);
      BuildRiders(engine, at);
    } else if (props) {
      tarvo::Vantor::Init::AddGameModules(engine, content);
      BuildProps(engine);
    } else {
      tarvo::Vantor::Init::AddGameModules(engine, content);
      bool pressStart = false;
      // The handler only raises a flag. The level is started from the loop below, once RunFrame
      // has returned, rather than from inside the event.
      tarvo::Commons::Levels::LevelEvents::OnLevelCreated.Subscribe(&app, [&](int) {
        if (startLevel) pressStart = true;
      });
      engine.sceneManager().LoadSceneAsync(scene);
      while (engine.time().time < at) {
        engine.RunFrame();
        auto* levels = tarvo::Commons::Init::BaseGameSystems::LevelSystem();
        // While there is no level system yet, the flag stays up and is tried again after the next
        // frame.
        if (levels != nullptr && pressStart) {
          // Lowered before the call, so that a level created during StartLevel can raise it again
          // without being lost.
          pressStart = false;
          levels->StartLevel();
        }
      }
    }
    // Runs after the content has had its frames, so objects created along the way are covered as
    // well.
    if (standIns) AddStandIns(engine);
    // Added last, so the frames that bring the content to its moment run without this renderer.
    auto& renderer = engine.AddModule<platform::RenderModule>(
        engine, std::make_unique<platform::EglOffscreenContext>(glm::ivec2(width, height)));
    renderer.shadowSurfaces = platform::PhysicsShadowSurface();
    platform::CaptureFrame(engine, out, width, height);
    std::printf("wrote %s (%dx%d, game time %.2f s)\n", out.c_str(), width, height,
                engine.time().time);
    if (repeat > 0) {
      // Redraws the same moment, as no engine frames run in between. The clock starts after the
      // capture, so writing the PNG is not counted. The figure is the mean: 50 draws in 200 ms
      // print as 4.00 ms.
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < repeat; ++i)
        renderer.DrawFrame();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count() /
          repeat;
      const auto& stats = renderer.stats();
      std::printf(
          "%.2f ms a frame over %d frames; %d draw calls, %d batches, %d instances, %zu "
          "triangles\n",
          ms, repeat, stats.drawCalls, stats.batches, stats.meshInstances, stats.triangles);
    }
  } catch (const platform::GlUnavailable& e) {
    // Has its own exit code, so a script can tell a machine without off-screen rendering from a
    // capture that went wrong.
    std::fprintf(stderr, "cannot render off-screen: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capture failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
