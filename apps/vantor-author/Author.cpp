/*
 * Runs the command line of the track tool: one subcommand per call edits, queries, meshes or draws
 * a spline, builds levels, or renders sounds. Main binds the options to local variables, parses
 * them and then branches on the subcommand that was seen. Spline commands open a SplineDocument
 * and build a Workspace from its data, whose BezierSpline does the geometry; edits go back through
 * Store, which saves the document. The query commands and the picture call UpdateSpline before
 * they read lengths or frames. Problems travel up as exceptions, and Main turns them into a
 * message on the error stream and an exit code.
 */
#include "apps/vantor-author/Author.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "apps/vantor-author/SoundAssets.h"
#include "apps/vantor-author/SplineDocument.h"
#include "apps/vantor-author/TrackPicture.h"
#include "game/levels/LevelBuilder.h"
#include "game/levels/LevelGenerator.h"
#include "game/levels/TrackMeshes.h"
#include "game/mesh_generation/MeshAssetStore.h"
#include "game/mesh_generation/SplineColliderSurfaceGenerator.h"
#include "game/mesh_generation/SplineMeshGenerator.h"
#include "game/mesh_generation/SplineRailMeshGenerator.h"
#include "game/mesh_generation/SplineTubeMeshGenerator.h"
#include "game/spline/BezierSpline.h"
#include "platform/content/Json.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/Glb.h"

namespace vantor::author {
namespace {

using tarvo::Vantor::Gameplay::BezierControlPointMode;
using tarvo::Vantor::Gameplay::BezierSpline;
using Space = BezierSpline::Space;

// JSON has no NaN or infinity, so such a value becomes null and the output still parses. Nine
// significant digits are enough to read the same float back: 0.1f prints as 0.100000001.
std::string Num(float v) {
  if (!std::isfinite(v)) return "null";
  return fmt::format("{:.9g}", v);
}

std::string Vec(const glm::vec3& v) {
  return "[" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + "]";
}

// Keeps the spline's authoring throttle on while the tool runs.
class AuthoringScope {
 public:
  // The flag is static state of BezierSpline, so the value found here is kept and put back by the
  // destructor. Scopes may therefore nest, and a caller in the same process gets its own setting
  // back.
  AuthoringScope() : previous_(BezierSpline::IsContentAuthoring()) {
    BezierSpline::SetContentAuthoring(true);
  }
  ~AuthoringScope() { BezierSpline::SetContentAuthoring(previous_); }

 private:
  bool previous_;
};

using Workspace = tarvo::Vantor::Levels::SplineWorkspace;

// Valid indices run from 0 to one below the point count, so a one-curve spline with 4 points takes
// 0..3. It counts the points in the document, so call it before the spline is edited. A bad index
// is a wrong argument and exits with 2.
void CheckIndex(const SplineDocument& doc, int index) {
  const int count = static_cast<int>(doc.data().points.size());
  if (index < 0 || index >= count)
    throw AuthorError(2, doc.displayName() + ": control point index " + std::to_string(index) +
                             " is outside 0.." + std::to_string(count - 1));
}

// Points and modes have to be replaced together, because Save refuses a mode count that does not
// fit the point count. Poses and object name stay as they were loaded. Save checks the model
// before it touches the disk, so a refused edit leaves the file alone.
void Store(SplineDocument& doc, const BezierSpline& spline) {
  doc.data().points = spline.Points();
  doc.data().modes = spline.Modes();
  doc.data().loop = spline.Loop();
  doc.Save();
}

// Returns five JSON members without the enclosing braces, so a caller can put its own members in
// front, as the samples command does with the distance. Callers run UpdateSpline first.
std::string Frame(BezierSpline& s, float distance, Space space) {
  return "\"point\": " + Vec(s.GetPointAtDistance(distance, space)) +
         ", \"tangent\": " + Vec(s.GetTangentsAtDistance(distance, space)) +
         ", \"normal\": " + Vec(s.GetStandardNormalAtDistance(distance, space)) +
         ", \"radial\": " + Vec(s.GetStandardRadialAtDistance(distance, space)) +
         ", \"velocity\": " + Vec(s.GetVelocityAtDistance(distance, space));
}

// One set of options serves all four kinds. The values here are the defaults, since parsing
// overwrites only the options that were given. CheckMeshOptions looks at those of the chosen kind
// alone, so a negative --width is ignored for a tube.
struct MeshOptions {
  std::string kind;
  std::string out;
  // Left empty, the asset root is derived from the place of the document.
  std::string assets;
  bool keepSaved = false;
  // road
  float stepLength = 1.0f, width = 2.0f, height = 0.5f;
  int uvStepSuperSteps = 1;
  bool zeroHeightBase = false;
  // tube and rail
  float radiusX = 0.4f, radiusY = 0.4f, lengthResolution = 2.0f, uvTileDistance = 1.0f;
  float binormalUpAngleAllowance = 10.0f;
  int radialResolution = 6;
  float railWidth = 4.0f;
  // collider boxes
  float colliderHeight = 1.0f, colliderStepLength = 0.3f, boxWidth = 4.8f, verticalOffset = 0.4f;
};

// For error messages, not JSON: unlike Num it shows nan and inf as they are, so the user sees
// which value was refused.
std::string Printed(float v) {
  return fmt::format("{}", v);
}

// Sizes, distances and rates of the generators: zero, negative or non-finite values give
// degenerate meshes or NaN coordinates, so they are refused before any work.
void RequirePositive(float value, const char* option) {
  if (!(std::isfinite(value) && value > 0.0f))
    throw AuthorError(
        2, std::string("mesh: ") + option + " must be a positive number, got " + Printed(value));
}

void RequireFinite(float value, const char* option) {
  if (!std::isfinite(value))
    throw AuthorError(
        2, std::string("mesh: ") + option + " must be a finite number, got " + Printed(value));
}

// Main calls this before it opens the document. A road returns early, while a rail falls through
// three blocks: the tube checks, its own width, and the collider sizes it shares with the collider
// kind.
void CheckMeshOptions(const MeshOptions& o) {
  if (o.kind == "road") {
    RequirePositive(o.stepLength, "--step-length");
    RequirePositive(o.width, "--width");
    RequirePositive(o.height, "--height");
    if (o.uvStepSuperSteps < 1 || o.uvStepSuperSteps > 512)
      throw AuthorError(2, "mesh: --uv-step-super-steps must lie in 1..512, got " +
                               std::to_string(o.uvStepSuperSteps));
    return;
  }
  if (o.kind == "tube" || o.kind == "rail") {
    RequirePositive(o.radiusX, "--radius-x");
    RequirePositive(o.radiusY, "--radius-y");
    RequirePositive(o.lengthResolution, "--length-resolution");
    RequirePositive(o.uvTileDistance, "--uv-tile-distance");
    // Zero turns the reuse of the previous side direction off.
    RequireFinite(o.binormalUpAngleAllowance, "--binormal-up-angle-allowance");
    if (o.binormalUpAngleAllowance < 0.0f)
      throw AuthorError(2, "mesh: --binormal-up-angle-allowance must not be negative, got " +
                               Printed(o.binormalUpAngleAllowance));
    // Fewer than three points around the tube enclose no area.
    if (o.radialResolution < 3)
      throw AuthorError(2, "mesh: --radial-resolution must be at least 3, got " +
                               std::to_string(o.radialResolution));
  }
  if (o.kind == "rail") RequirePositive(o.railWidth, "--rail-width");
  if (o.kind == "rail" || o.kind == "collider") {
    RequirePositive(o.colliderHeight, "--collider-height");
    RequirePositive(o.colliderStepLength, "--collider-step-length");
  }
  if (o.kind == "collider") {
    RequirePositive(o.boxWidth, "--box-width");
    // The top may lie below the centre line.
    RequireFinite(o.verticalOffset, "--vertical-offset");
  }
}

// Builds the mesh of the chosen kind, writes it to the output file and only then prints its
// counts. Options that a generator refuses exit with 2; file errors and a missing mesh exit with
// 1. The workspace lives until the end of the function, so the engine and scene that hold the
// generator outlast the writing.
void Mesh(SplineDocument& doc, const MeshOptions& o, std::ostream& out) {
  Workspace w(doc.data());
  std::shared_ptr<const platform::Mesh> mesh;
  try {
    if (o.kind == "road") {
      mesh = tarvo::Vantor::Levels::MakeRoadMesh(
          w, {o.stepLength, o.width, o.height, o.uvStepSuperSteps, o.zeroHeightBase});
    } else if (o.kind == "tube" || o.kind == "rail") {
      // This branch hands the spline straight to a generator component, so its samples are brought
      // up to date first.
      w.spline().UpdateSpline();
      auto& meshObject = w.engine().CreateGameObject(doc.data().objectName, &w.scene());
      auto& filter = meshObject.AddComponent<platform::MeshFilter>();
      // The rail generator derives from the tube generator. Rail settings are made while the
      // concrete type is at hand, then the settings common to both go through this pointer.
      tarvo::Vantor::Gameplay::SplineTubeMeshGenerator* g = nullptr;
      if (o.kind == "rail") {
        auto& rail = meshObject.AddComponent<tarvo::Vantor::Gameplay::SplineRailMeshGenerator>();
        rail.railWidth = o.railWidth;
        // The option is the inverse of the field: without --keep-saved, stored meshes are
        // overwritten.
        rail.overwriteSavedMesh = !o.keepSaved;
        rail.colliderSettings.height = o.colliderHeight;
        rail.colliderSettings.stepLength = o.colliderStepLength;
        // An explicit --assets wins over the root derived from the document. For
        // assets/scenes/A.json the derived root is the assets folder, and the store lies in its
        // meshes subfolder.
        const std::filesystem::path root =
            o.assets.empty() ? doc.AssetRoot() : std::filesystem::path(o.assets);
        // The root is empty when --assets is not given and the document is not a scene in a folder
        // named scenes. No store is set then.
        if (!root.empty())
          rail.SetMeshStore(
              std::make_shared<tarvo::Vantor::Gameplay::MeshAssetStore>(root / "meshes"));
        g = &rail;
      } else {
        g = &meshObject.AddComponent<tarvo::Vantor::Gameplay::SplineTubeMeshGenerator>();
      }
      // Spline, filter and sizes all have to be in place before CreateMesh runs, and the result is
      // picked up from the filter afterwards.
      g->spline = &w.spline();
      g->meshFilter = &filter;
      g->radiusX = o.radiusX;
      g->radiusY = o.radiusY;
      g->radialResolution = o.radialResolution;
      g->lengthResolution = o.lengthResolution;
      g->uvTileDistance = o.uvTileDistance;
      g->binormalUpAngleAllowance = o.binormalUpAngleAllowance;
      g->CreateMesh();
      mesh = filter.mesh();
    } else {
      mesh = tarvo::Vantor::Levels::MakeColliderMesh(
          w, {o.colliderHeight, o.colliderStepLength, o.boxWidth, o.verticalOffset});
    }
  } catch (const std::invalid_argument& e) {
    // An invalid argument is put down to the options given, hence 2, while a mesh file that fails
    // is a file problem and exits with 1.
    throw AuthorError(2, doc.displayName() + ": " + e.what());
  } catch (const platform::MeshFileError& e) {
    throw AuthorError(1, e.what());
  }
  // All kinds meet here: no mesh means that the spline gave the generator too little length to
  // work with, and nothing is written.
  if (mesh == nullptr)
    throw AuthorError(1, doc.displayName() + ": the spline is too short for a " + o.kind + " mesh");
  try {
    platform::WriteGlb(*mesh, o.out);
  } catch (const platform::MeshFileError& e) {
    throw AuthorError(1, e.what());
  }
  out << "{\"vertices\": " << mesh->vertexCount() << ", \"indices\": " << mesh->indexCount()
      << ", \"submeshes\": " << mesh->subMeshCount() << "}\n";
}

// The top view of a track and, for a spline inside a scene, of what the scene places on it.
void Picture(SplineDocument& doc, const std::string& target, const std::string& outFile,
             std::string title, float roadHalfWidth) {
  // Checked here and not in Main, because level builds draw pictures through this function as
  // well.
  if (!(std::isfinite(roadHalfWidth) && roadHalfWidth > 0.0f))
    throw AuthorError(
        2, "svg: --road-half-width must be a positive number, got " + Printed(roadHalfWidth));
  Workspace w(doc.data());
  BezierSpline& s = w.spline();
  s.UpdateSpline();
  std::vector<TrackSample> samples;
  const float length = s.Length();
  // Takes a sample at every whole unit and one exactly at the end. A length of 2.5 gives 0, 1, 2
  // and 2.5; a length of 3 gives 0, 1, 2 and 3 without a repeated end; a length of 0 gives a
  // single sample.
  for (float d = 0.0f;; d += 1.0f) {
    const float at = std::min(d, length);
    samples.push_back({at, s.GetPointAtDistance(at, Space::World)});
    if (at >= length) break;
  }
  std::vector<PlacedThing> things;
  // Without a '#' the search returns npos, and substr then yields the whole target, which is right
  // for a standalone file.
  const std::string file = target.substr(0, target.find('#'));
  if (doc.isScene()) {
    nlohmann::ordered_json scene;
    try {
      const auto bytes = platform::content::ReadContentFile(file, file);
      const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // Runs before the parser, so a text nested too deeply is refused before a tree is built from
      // it.
      platform::content::CheckJsonNesting(text, file);
      // With exceptions turned off the parser returns a discarded value for bad JSON, which is why
      // is_discarded is tested below.
      scene = nlohmann::ordered_json::parse(text, nullptr, false);
    } catch (const platform::content::ContentError& e) {
      throw AuthorError(1, e.what());
    }
    if (scene.is_discarded()) throw AuthorError(1, file + ": not a JSON scene");
    things = ReadPlacedThings(scene);
  }
  // The stem drops just the last extension: Hill.json gives Hill, but Hill.spline.json gives
  // Hill.spline.
  if (title.empty()) title = std::filesystem::path(file).stem().string();
  const std::string svg = TrackPictureSvg(samples, things, title, roadHalfWidth);
  // The file is truncated only once the whole picture exists as text, so an earlier failure leaves
  // an existing picture as it was.
  std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
  out << svg;
  // Closing flushes the buffered text. The stream is tested after that, so a write that fails
  // late, on a full disk for example, is reported too.
  out.close();
  if (!out) throw AuthorError(1, outFile + ": cannot be written");
}

// Triangles must be identical and in the same order, submesh by submesh; positions, normals and
// texture coordinates may each differ by up to the tolerance. The same shape with its vertices in
// another order counts as different.
bool SameMesh(const platform::Mesh& a, const platform::Mesh& b, float tolerance) {
  const auto close = [tolerance](const auto& x, const auto& y) {
    if (x.size() != y.size()) return false;
    // The comparison is written as a negated "at most", so a NaN on either side makes the meshes
    // differ, where a plain "greater than" would let it pass.
    for (std::size_t i = 0; i < x.size(); ++i)
      for (int k = 0; k < x[i].length(); ++k)
        if (!(std::abs(x[i][k] - y[i][k]) <= tolerance)) return false;
    return true;
  };
  if (a.subMeshCount() != b.subMeshCount()) return false;
  for (int i = 0; i < a.subMeshCount(); ++i)
    if (a.GetTriangles(i) != b.GetTriangles(i)) return false;
  return close(a.vertices(), b.vertices()) && close(a.normals(), b.normals()) &&
         close(a.uv(), b.uv());
}

std::string FileText(const std::filesystem::path& file) {
  const auto bytes = platform::content::ReadContentFile(file, file.string());
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Scenes must match exactly. Meshes may differ in the last bits of their coordinates between
// compilers, so their numbers are compared to a millimetre.
bool MatchesCommitted(const tarvo::Vantor::Levels::BuiltLevel& level,
                      const std::filesystem::path& assets, std::size_t index,
                      const std::filesystem::path& scratch) {
  // The index follows the order of level.Files(): 0 is the scene, 1 the road mesh and 2 the
  // collider mesh.
  const auto file = assets / level.Files()[index];
  // A file that does not exist counts as out of date, not as an error.
  if (!std::filesystem::is_regular_file(file)) return false;
  if (index == 0) return FileText(file) == level.sceneText;
  const platform::Mesh& built = index == 1 ? *level.road : *level.collider;
  const auto written = scratch / level.Files()[index];
  platform::WriteGlb(built, written);
  // Equal bytes settle the matter without parsing. Only when they differ is the stored mesh read
  // back and compared by value: 12.0004 against 12 passes, 12.002 against 12 does not.
  if (FileText(file) == FileText(written)) return true;
  try {
    return SameMesh(platform::ReadGlb(file), built, 1e-3f);
  } catch (const platform::MeshFileError&) {
    // A stored mesh that cannot be read is reported as out of date, and the check goes on with the
    // remaining files.
    return false;
  }
}

// An empty pictures folder means that no pictures are drawn. With check set, the build returns
// before the drawing step, so pictures has no effect.
struct LevelBuildOptions {
  std::vector<std::string> descriptions;
  std::string assets = "assets";
  bool check = false;
  std::string pictures;
};

// Everything is built in memory first, so a description that fails leaves the content as it
// was.
int BuildLevels(const LevelBuildOptions& o, std::ostream& out, std::ostream& err) {
  namespace levels = tarvo::Vantor::Levels;
  // Each track's render time would be a line per spline; the tool's own lines say enough.
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  // The description is kept beside its level, because the title and the road's half-width are
  // needed again when the picture is drawn.
  std::vector<std::pair<levels::LevelDescription, levels::BuiltLevel>> built;
  for (const auto& path : o.descriptions) {
    auto description = levels::ReadLevelDescription(path, path);
    auto level = levels::BuildLevel(description);
    built.emplace_back(std::move(description), std::move(level));
  }
  const std::filesystem::path assets(o.assets);
  if (o.check) {
    // The process id in the name keeps checks that run at the same time out of each other's files.
    const auto scratch =
        std::filesystem::temp_directory_path() / fmt::format("vantor-levels-{}", ::getpid());
    std::size_t stale = 0;
    // Goes through all three files of every level without stopping at the first difference, so one
    // run lists everything that has to be rebuilt.
    for (const auto& [description, level] : built)
      for (std::size_t i = 0; i < 3; ++i)
        if (!MatchesCommitted(level, assets, i, scratch)) {
          err << (assets / level.Files()[i]).string()
              << " is not what its description builds; run python3 tools/levels/build_levels.py\n";
          ++stale;
        }
    // With an error code passed in, a failed clean-up neither throws nor changes the result of the
    // check.
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (stale == 0) out << built.size() << " level scenes match their descriptions\n";
    // Exit code 1 for any stale file lets a script or build step fail on it.
    return stale == 0 ? 0 : 1;
  }
  for (const auto& [description, level] : built) {
    levels::WriteBuiltLevel(level, assets);
    std::string files;
    for (const auto& f : level.Files())
      files += (files.empty() ? "" : ", ") + f.string();
    out << fmt::format("{}: track {:.1f} m, wrote {}\n", level.scene, level.length, files);
    if (o.pictures.empty()) continue;
    std::filesystem::create_directories(o.pictures);
    std::string title = level.scene;
    // Scene names use underscores where the title wants spaces: Hill_Road with the title Dawn is
    // drawn as "Hill Road: Dawn".
    std::replace(title.begin(), title.end(), '_', ' ');
    if (!description.title.empty()) title += ": " + description.title;
    // The picture is drawn from the scene file as it now lies on disk, through its object Track,
    // so this must come after WriteBuiltLevel.
    const std::string target = (assets / level.Files()[0]).string() + "#Track";
    const auto picture = std::filesystem::path(o.pictures) / (level.scene + ".svg");
    // Opening the written scene also puts it through the document's own checks, so a scene whose
    // spline the tool could not edit fails here.
    SplineDocument doc = SplineDocument::Open(target);
    Picture(doc, target, picture.string(), title,
            static_cast<float>(description.roadHalfWidth.value_or(2.6)));
    out << level.scene << ": drew " << picture.string() << "\n";
  }
  return 0;
}

}  // namespace

// The order of the branches matters. Sounds, levels and new splines are dealt with before
// SplineDocument::Open, since they need no existing spline; everything after Open works on the
// target.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Declared first and so destroyed last: the earlier setting comes back on every return below.
  AuthoringScope authoring;
  CLI::App app{"Track authoring: edit splines, query them and generate their meshes.",
               "vantor-author"};
  // Exactly one subcommand is required, which is what lets several of them share the variables
  // declared next.
  app.require_subcommand(1);
  std::string target;
  bool force = false;
  int index = 0;
  float x = 0, y = 0, z = 0;
  bool world = false;
  std::string mode, onOff, space = "world";
  float distance = 0.0f;
  MeshOptions mesh;

  // Positional arguments are filled in the order in which they are added, so the place of this
  // call among the others decides where the target stands on the command line.
  const auto addTarget = [&target](CLI::App* c) {
    c->add_option("target", target, "NAME.spline.json or SCENE.json#OBJECT")->required();
  };
  auto* cNew = app.add_subcommand("new", "write the default one-curve spline");
  addTarget(cNew);
  cNew->add_flag("--force", force, "replace an existing spline");
  auto* cAdd = app.add_subcommand("add-curve", "append a curve at the end");
  addTarget(cAdd);
  auto* cSet = app.add_subcommand("set-point", "move a control point");
  addTarget(cSet);
  cSet->add_option("index", index)->required();
  cSet->add_option("x", x)->required();
  cSet->add_option("y", y)->required();
  cSet->add_option("z", z)->required();
  cSet->add_flag("--world", world, "the point is in world space (default: the spline's local)");
  auto* cMode = app.add_subcommand("set-mode", "set the mode of a control point's joint");
  addTarget(cMode);
  cMode->add_option("index", index)->required();
  cMode->add_option("mode", mode)
      ->required()
      ->check(CLI::IsMember({"free", "aligned", "mirrored"}));
  auto* cLoop = app.add_subcommand("loop", "close or open the chain");
  addTarget(cLoop);
  cLoop->add_option("state", onOff)->required()->check(CLI::IsMember({"on", "off"}));
  auto* cReverse = app.add_subcommand("reverse", "reverse the control point order");
  addTarget(cReverse);
  auto* cInfo = app.add_subcommand("info", "print counts and length as JSON");
  addTarget(cInfo);
  auto* cQuery = app.add_subcommand("query", "print the track frame at a distance as JSON");
  addTarget(cQuery);
  cQuery->add_option("--distance", distance)->required();
  cQuery->add_option("--space", space)->check(CLI::IsMember({"world", "local"}));
  auto* cSamples = app.add_subcommand("samples", "print every sample as one JSON line");
  addTarget(cSamples);
  cSamples->add_option("--space", space)->check(CLI::IsMember({"world", "local"}));
  auto* cMesh = app.add_subcommand("mesh", "generate a road, tube, rail or collider mesh (.glb)");
  cMesh->add_option("kind", mesh.kind)
      ->required()
      ->check(CLI::IsMember({"road", "tube", "rail", "collider"}));
  // Added after the kind, so the command reads "mesh road TARGET", unlike the other commands,
  // where the target comes first.
  addTarget(cMesh);
  cMesh->add_option("--out", mesh.out, "the .glb file to write")->required();
  cMesh->add_option("--step-length", mesh.stepLength, "road: distance between cross-sections");
  cMesh->add_option("--width", mesh.width, "road: half-width");
  cMesh->add_option("--height", mesh.height, "road: wall depth");
  cMesh->add_option("--uv-step-super-steps", mesh.uvStepSuperSteps, "road: 1..512");
  cMesh->add_flag("--zero-height-base", mesh.zeroHeightBase, "road: walls reach down to y = 0");
  cMesh->add_option("--radius-x", mesh.radiusX, "tube, rail");
  cMesh->add_option("--radius-y", mesh.radiusY, "tube, rail");
  cMesh->add_option("--radial-resolution", mesh.radialResolution, "tube, rail: at least 3");
  cMesh->add_option("--length-resolution", mesh.lengthResolution, "tube, rail: rings per unit");
  cMesh->add_option("--uv-tile-distance", mesh.uvTileDistance, "tube, rail");
  cMesh->add_option("--binormal-up-angle-allowance", mesh.binormalUpAngleAllowance,
                    "tube, rail: degrees");
  cMesh->add_option("--rail-width", mesh.railWidth, "rail: between the tube centre lines");
  cMesh->add_option("--collider-height", mesh.colliderHeight, "rail, collider: box thickness");
  cMesh->add_option("--collider-step-length", mesh.colliderStepLength,
                    "rail, collider: distance between box sections");
  cMesh->add_option("--box-width", mesh.boxWidth, "collider: full width");
  cMesh->add_option("--vertical-offset", mesh.verticalOffset, "collider: top above the line");
  cMesh->add_option("--assets", mesh.assets,
                    "rail: asset folder whose meshes/ keeps RailMeshes/ and RailColliders/");
  cMesh->add_flag("--keep-saved", mesh.keepSaved, "rail: reuse stored meshes instead of writing");

  std::string svgOut, svgTitle;
  // The same default as the one BuildLevels uses when a description gives no half-width; change
  // both together to keep the pictures alike.
  float roadHalfWidth = 2.6f;
  auto* cSvg = app.add_subcommand(
      "svg", "draw a top view of the track and what its scene places on it (.svg)");
  addTarget(cSvg);
  cSvg->add_option("--out", svgOut, "the .svg file to write")->required();
  cSvg->add_option("--title", svgTitle, "the picture's title (default: the file's name)");
  cSvg->add_option("--road-half-width", roadHalfWidth, "metres from the centre line to the edge");

  LevelBuildOptions levelBuild;
  auto* cLevel = app.add_subcommand("level", "make level scenes from level descriptions");
  cLevel->require_subcommand(1);
  auto* cLevelBuild = cLevel->add_subcommand(
      "build", "write each description's scene and road meshes under the content root");
  cLevelBuild->add_option("descriptions", levelBuild.descriptions, "tools/levels/<Scene>.json")
      ->required();
  cLevelBuild->add_option("--assets", levelBuild.assets, "the content root (default: assets)");
  cLevelBuild->add_flag("--check", levelBuild.check,
                        "write nothing; report every file that differs from what is built");
  cLevelBuild->add_option("--pictures", levelBuild.pictures,
                          "also draw each level's top view as <Scene>.svg into this folder");

  std::uint64_t generateSeed = 1;
  int generateNumber = 21, generateAttempt = 0;
  auto* cLevelGenerate = cLevel->add_subcommand(
      "generate", "print the description of a generated level (the same for the same options)");
  cLevelGenerate->add_option("--seed", generateSeed, "the player's seed")->required();
  cLevelGenerate->add_option("--number", generateNumber, "the level's number as shown, 1 up")
      ->required()
      ->check(CLI::Range(1, 1'000'000'000));
  cLevelGenerate
      ->add_option("--attempt", generateAttempt, "another candidate for the same level (0 up)")
      ->check(CLI::Range(0, 1'000'000));

  std::string recipes, soundOut;
  bool soundCheck = false;
  auto* cSound = app.add_subcommand(
      "sound", "render the sounds of a recipe file into WAV assets (NAME.wav each)");
  cSound->add_option("recipes", recipes, "the recipe file (tools/sounds/Sounds.json)")->required();
  cSound->add_option("--out", soundOut, "the folder of the WAV files")->required();
  cSound->add_flag("--check", soundCheck,
                   "write nothing; name every file that differs from its recipe");

  try {
    // Help arrives as an exception derived from ParseError, so its handler has to stand first. In
    // the other order --help would be printed as an error and exit with 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "vantor-author: " << e.what() << "\n";
    return 2;
  }

  // Sounds have their own try block, because they have no spline target to name in the message. A
  // failure of any kind exits with 1.
  if (cSound->parsed()) {
    try {
      return RenderSoundAssets(recipes, soundOut, soundCheck, out, err);
    } catch (const std::exception& e) {
      err << "vantor-author: " << e.what() << "\n";
      return 1;
    }
  }

  try {
    if (cLevelBuild->parsed()) return BuildLevels(levelBuild, out, err);
    if (cLevelGenerate->parsed()) {
      out << tarvo::Vantor::Levels::LevelDescriptionText(
          tarvo::Vantor::Levels::GenerateLevel(generateSeed, generateNumber, generateAttempt));
      return 0;
    }
    if (cNew->parsed()) {
      // Create writes nothing and returns a model without points. Reset supplies the default
      // curve, and the file is first written by Store.
      SplineDocument doc = SplineDocument::Create(target, force);
      Workspace w(doc.data());
      w.spline().Reset();
      w.spline().SetLoop(false);
      Store(doc, w.spline());
      return 0;
    }
    // Options are checked before the target is opened, so a wrong number is reported even when the
    // file is missing or broken.
    if (cMesh->parsed()) CheckMeshOptions(mesh);
    // The names are paired with the values so that the message can say which coordinate was
    // refused. The check is needed because "nan" and "inf" parse as floats.
    const std::pair<const char*, float> coordinates[] = {{"x", x}, {"y", y}, {"z", z}};
    if (cSet->parsed())
      for (const auto& [name, value] : coordinates)
        if (!std::isfinite(value))
          throw AuthorError(2, std::string("set-point: ") + name +
                                   " must be a finite number, got " + Printed(value));
    SplineDocument doc = SplineDocument::Open(target);
    if (cMesh->parsed()) {
      // Meshes and pictures return before the workspace below is made, since each builds its own.
      Mesh(doc, mesh, out);
      return 0;
    }
    if (cSvg->parsed()) {
      Picture(doc, target, svgOut, svgTitle, roadHalfWidth);
      return 0;
    }
    Workspace w(doc.data());
    BezierSpline& s = w.spline();
    const Space querySpace = space == "local" ? Space::Local : Space::World;
    if (cAdd->parsed()) {
      s.AddCurve();
      Store(doc, s);
    } else if (cSet->parsed()) {
      CheckIndex(doc, index);
      // The point is local by default, while query and samples print world space by default. A
      // point copied from their output needs --world here.
      s.SetControlPoint(index, {x, y, z}, world ? Space::World : Space::Local);
      Store(doc, s);
    } else if (cMode->parsed()) {
      CheckIndex(doc, index);
      // Parsing admits just the three words, so whatever is neither free nor aligned is mirrored.
      const auto m = mode == "free"      ? BezierControlPointMode::Free
                     : mode == "aligned" ? BezierControlPointMode::Aligned
                                         : BezierControlPointMode::Mirrored;
      s.SetControlPointMode(index, m);
      Store(doc, s);
    } else if (cLoop->parsed()) {
      s.SetLoop(onOff == "on");
      Store(doc, s);
    } else if (cReverse->parsed()) {
      s.Reverse();
      Store(doc, s);
    } else if (cInfo->parsed()) {
      // Length and sample distances are results of this update, so it has to come before both are
      // printed.
      s.UpdateSpline();
      out << "{\"controlPoints\": " << s.ControlPointCount() << ", \"curves\": " << s.CurveCount()
          << ", \"loop\": " << (s.Loop() ? "true" : "false") << ", \"length\": " << Num(s.Length())
          << ", \"samples\": " << s.RenderedDistances().size() << "}\n";
    } else if (cQuery->parsed()) {
      s.UpdateSpline();
      out << "{" << Frame(s, distance, querySpace) << "}\n";
    } else if (cSamples->parsed()) {
      s.UpdateSpline();
      // Writes one complete JSON object per line, so a reader can take the samples one at a time.
      for (const float d : s.RenderedDistances())
        out << "{\"distance\": " << Num(d) << ", " << Frame(s, d, querySpace) << "}\n";
    }
    return 0;
  } catch (const AuthorError& e) {
    err << "vantor-author: " << e.what() << "\n";
    // The exit code was chosen where the error was thrown: 2 for a wrong argument, 1 for a bad
    // file.
    return e.exitCode();
  } catch (const tarvo::Vantor::Levels::LevelError& e) {
    err << "vantor-author: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    // Other exceptions need not name the file they concern, so the target is put in front of their
    // text.
    err << "vantor-author: " << target << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vantor::author
