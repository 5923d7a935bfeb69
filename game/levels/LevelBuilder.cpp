/*
 * Turns a parsed level description into a scene file's text and two meshes, then writes them to
 * disk. BuildLevel runs the steps: LayTrack makes the spline's stored points, fresh workspaces
 * over those points yield the length, road and collider, and distances along the track become
 * frames that Placement turns into positions and rotations. The scene is gathered as ordered JSON
 * and laid out by CompactJson. Numbers are rounded at fixed steps on the way, so changing a
 * rounding or the order of edits can change the generated files.
 */
#include "game/levels/LevelBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/levels/CompactJson.h"
#include "game/levels/LevelKinds.h"
#include "game/levels/SplineWorkspace.h"
#include "game/levels/TrackMeshes.h"
#include "platform/io/OutputFile.h"
#include "platform/render/Glb.h"

namespace tarvo::Vantor::Levels {
namespace {

using Json = nlohmann::ordered_json;
using Gameplay::BezierSpline;
using glm::dvec3;

// Values travel between the steps of a build as decimal text: a double as its shortest
// round-trip form, read into the spline as a float; a spline's float as nine significant
// digits, read back as a double. The shipped scenes were made that way, bit for bit.
float SplineFloat(double v) {
  return static_cast<float>(std::strtold(fmt::format("{}", v).c_str(), nullptr));
}

// Nine digits tell any two floats apart, yet the double read back is the decimal's, not the
// float's exact value: 0.1f becomes 0.100000001 instead of 0.10000000149.
double FromSpline(float v) {
  return std::strtod(fmt::format("{:.9g}", v).c_str(), nullptr);
}

dvec3 FromSpline(const glm::vec3& v) {
  return {FromSpline(v.x), FromSpline(v.y), FromSpline(v.z)};
}

// Rounds half-even on the exact binary value, to `digits` decimals.
double Round(double v, int digits) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, v);
  return std::strtod(buffer, nullptr);
}

// Tiny values are written as 0 rather than -0.0 or 1e-07.
double Rounded(double v, int digits) {
  // The cut comes before rounding, so with 4 digits 0.00007 becomes 0 although rounding would give
  // 0.0001.
  return std::abs(v) < std::pow(10.0, -digits) ? 0.0 : Round(v, digits);
}

double Length(const dvec3& a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// A vector too short to have a direction gives zero instead of a division by nearly nothing. In
// BezierPoints this happens at a waypoint where the track turns straight back: the two directions
// cancel, and both handles fall on the waypoint.
dvec3 Normalize(const dvec3& a) {
  const double length = Length(a);
  return length <= 1e-5 ? dvec3(0.0) : a / length;
}

dvec3 Cross(const dvec3& a, const dvec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Cubic Bezier control points through the waypoints, smooth at each one: a waypoint's
// tangent bisects the directions to its neighbours, and each handle reaches a third of the way
// along its own segment, so a curve never overshoots its segment. Collinear waypoints give a
// straight track.
std::vector<dvec3> BezierPoints(const std::vector<dvec3>& w) {
  // Needs two waypoints or more, which the parser ensures. n waypoints give 3(n - 1) + 1 points,
  // with the joints at the multiples of three: (0,0,0) and (0,0,30) give z = 0, 10, 20, 30.
  const std::size_t n = w.size();
  const auto direction = [&](std::size_t i) {
    if (i == 0) return Normalize(w[1] - w[0]);
    if (i == n - 1) return Normalize(w[n - 1] - w[n - 2]);
    return Normalize(Normalize(w[i + 1] - w[i]) + Normalize(w[i] - w[i - 1]));
  };
  std::vector<dvec3> points{w[0]};
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double third = Length(w[i + 1] - w[i]) / 3.0;
    points.push_back(w[i] + direction(i) * third);
    points.push_back(w[i + 1] - direction(i + 1) * third);
    points.push_back(w[i + 1]);
  }
  for (auto& p : points)
    for (int k = 0; k < 3; ++k)
      p[k] = Round(p[k], 4);
  return points;
}

// The engine's LookRotation as a quaternion (x, y, z, w): columns right, up, forward.
std::array<double, 4> LookRotation(const dvec3& forward, const dvec3& up) {
  // `up` may lean: right is taken from it and up is then rebuilt from forward and right, so the
  // three axes are at right angles. Forward (0,0,1) with up (0,1,0) gives the unit matrix, trace
  // 3, s = 4 and the quaternion (0, 0, 0, 1).
  const dvec3 f = Normalize(forward);
  const dvec3 r = Normalize(Cross(up, f));
  const dvec3 u = Cross(f, r);
  const double m00 = r.x, m01 = u.x, m02 = f.x;
  const double m10 = r.y, m11 = u.y, m12 = f.y;
  const double m20 = r.z, m21 = u.z, m22 = f.z;
  const double trace = m00 + m11 + m22;
  // The branches pick a component that is not small and divide by its root. After a half turn the
  // trace is -1 and w is 0, so this first formula would divide by zero.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  }
  if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    return {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  }
  if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    return {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  }
  const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
  return {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
}

std::array<double, 4> Multiply(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  const auto [ax, ay, az, aw] = a;
  const auto [bx, by, bz, bw] = b;
  return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
          aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}

std::array<double, 4> YawRotation(double degrees) {
  const double half = degrees * (std::numbers::pi / 180.0) / 2;
  return {0.0, std::sin(half), 0.0, std::cos(half)};
}

// The track at one distance, in world space; `normal` is the direction of lift.
struct Frame {
  dvec3 point, tangent, normal, radial;
};

Json Placement(const Frame& frame, double side, double lift, double yaw) {
  // The track's radial direction points to the rider's left; a positive side is to the right.
  Json position = Json::array();
  for (int i = 0; i < 3; ++i)
    position.push_back(
        Rounded(frame.point[i] - side * frame.radial[i] + lift * frame.normal[i], 4));
  auto rotation = LookRotation(frame.tangent, frame.normal);
  // The yaw stands on the right of the product, so it turns the object about the track's normal
  // and not about the world's vertical.
  if (yaw != 0.0) rotation = Multiply(rotation, YawRotation(yaw));
  Json q;
  q["x"] = Rounded(rotation[0], 6);
  q["y"] = Rounded(rotation[1], 6);
  q["z"] = Rounded(rotation[2], 6);
  q["w"] = Rounded(rotation[3], 6);
  return Json{{"position", std::move(position)}, {"rotation", std::move(q)}};
}

const Json kWhite = Json::array({0.98, 0.98, 0.98, 1});
const Json kDark = Json::array({0.16, 0.16, 0.2, 1});

Json Primitive(const std::string& name, const char* shape, Json position, Json scale,
               const Json& color, bool shadows = true) {
  Json renderer{{"colors", Json::array({color})}};
  if (!shadows) renderer["castShadows"] = false;
  return Json{{"name", name},
              {"transform", {{"position", std::move(position)}, {"scale", std::move(scale)}}},
              {"components",
               Json::array({Json{{"type", "platform.PrimitiveMesh"},
                                 {"fields", {{"shape", shape}, {"size", Json::array({1, 1, 1})}}}},
                            Json{{"type", "platform.MeshRenderer"}, {"fields", renderer}}})}};
}

// An arch of primitives where the ride ends: two posts, a chequered banner and a chequered line
// across the road. It has no collider; the rider passes under it.
Json FinishArch(Json transform) {
  constexpr int squares = 8;
  // The tiles are 5.6 / 8 = 0.7 wide and their centres run from -2.45 to 2.45, between the posts
  // at -3 and 3. Banner rows lie at heights 3.45 and 4.15, line rows at z -0.35 and 0.35.
  const double width = 5.6;
  const double side = width / squares;
  Json children = Json::array();
  children.push_back(Primitive("Post Left", "Cylinder", Json::array({-3.0, 1.9, 0}),
                               Json::array({0.3, 3.8, 0.3}), kWhite));
  children.push_back(Primitive("Post Right", "Cylinder", Json::array({3.0, 1.9, 0}),
                               Json::array({0.3, 3.8, 0.3}), kWhite));
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < squares; ++i) {
      const double x = Round(-width / 2 + side * (i + 0.5), 3);
      const Json& color = (i + row) % 2 ? kDark : kWhite;
      // A blob straight down from 3.5 m would lie on the line like a hole in the road.
      children.push_back(Primitive(fmt::format("Banner {} {}", row, i), "Box",
                                   Json::array({x, Round(3.45 + row * side, 3), 0}),
                                   Json::array({Round(side, 3), Round(side, 3), 0.12}), color,
                                   false));
      children.push_back(Primitive(fmt::format("Line {} {}", row, i), "Box",
                                   Json::array({x, 0.01, Round((row - 0.5) * side, 3)}),
                                   Json::array({Round(side, 3), 0.02, Round(side, 3)}), color,
                                   false));
    }
  }
  return Json{{"name", "Finish"}, {"transform", std::move(transform)}, {"children", children}};
}

constexpr double kMaxCoordinate = 1e5;
constexpr std::size_t kMaxWaypoints = 10000;

// The track's spline, made as the spline tool's own edits make one: the default curve, a curve
// appended per segment, then the joints moved (each drags its handles along) before the
// handles.
SplineData LayTrack(const LevelDescription& d) {
  if (d.waypoints.size() > kMaxWaypoints)
    throw LevelError(fmt::format("{}: track.waypoints: at most {} points", d.file, kMaxWaypoints));
  for (std::size_t i = 0; i < d.waypoints.size(); ++i)
    for (int k = 0; k < 3; ++k)
      if (std::abs(d.waypoints[i][k]) > kMaxCoordinate)
        throw LevelError(fmt::format("{}: track.waypoints[{}][{}]: {} lies beyond ±{} m", d.file, i,
                                     k, d.waypoints[i][k], kMaxCoordinate));
  const std::vector<dvec3> points = BezierPoints(d.waypoints);
  SplineData data;
  data.objectName = "Track";
  data.poses = {Pose{}};
  SplineWorkspace w(data);
  BezierSpline& s = w.spline();
  s.Reset();
  s.SetLoop(false);
  // Each edit is stored and loaded again, so the next one starts from stored points and not from
  // the spline's working state. The last call also leaves `data` holding the final track.
  const auto reload = [&] {
    w.StoreInto(data);
    s.Load(data.points, data.modes, data.loop);
  };
  reload();
  // Reset has given the first curve, hence the start at 1: three waypoints make 7 points and 2
  // curves, so one curve is added.
  for (std::size_t c = 1; c < (points.size() - 1) / 3; ++c) {
    s.AddCurve();
    reload();
  }
  // For 7 points the order is 0, 3, 6, 1, 2, 4, 5. A handle set before its joint would be dragged
  // off its place when the joint moves.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < points.size(); i += 3)
    order.push_back(i);
  for (std::size_t i = 0; i < points.size(); ++i)
    if (i % 3) order.push_back(i);
  for (const std::size_t i : order) {
    const glm::vec3 p(SplineFloat(points[i].x), SplineFloat(points[i].y), SplineFloat(points[i].z));
    s.SetControlPoint(static_cast<int>(i), p, BezierSpline::Space::Local);
    reload();
  }
  return data;
}

// The object carries id 2, the number by which the level's properties in BuildLevel refer to this
// spline; change both together.
Json TrackObject(const SplineData& data, const std::string& scene) {
  Json points = Json::array();
  // The shortest decimal that reads back as the same float.
  const auto stored = [](float f) { return std::strtod(fmt::format("{}", f).c_str(), nullptr); };
  for (const auto& p : data.points)
    points.push_back(Json::array({stored(p.x), stored(p.y), stored(p.z)}));
  // Indexed by the mode's number, so the names must stay in the order of the spline's mode enum.
  constexpr const char* kModeNames[] = {"Free", "Aligned", "Mirrored"};
  Json modes = Json::array();
  for (const auto m : data.modes)
    modes.push_back(kModeNames[static_cast<int>(m)]);
  Json fields{{"points", std::move(points)}, {"modes", std::move(modes)}, {"loop", data.loop}};
  Json road = Json::array(
      {Json{{"type", "platform.MeshFilter"}, {"fields", {{"mesh", scene + "/Road.glb"}}}},
       Json{{"type", "platform.MeshRenderer"},
            {"fields",
             {{"colors",
               Json::array({Json::array({0.97, 0.64, 0.7, 1}), Json::array({0.78, 0.38, 0.55, 1}),
                            Json::array({0.78, 0.38, 0.55, 1})})},
              {"castShadows", false},
              // The road is open: its end plate stands beyond it and is seen from behind.
              {"doubleSided", true}}}}});
  return Json{
      {"name", "Track"},
      {"id", 2},
      {"components",
       Json::array({Json{{"type", "tarvo.Vantor.Gameplay.BezierSpline"}, {"fields", fields}}})},
      {"children",
       Json::array(
           {Json{{"name", "Road"}, {"components", std::move(road)}},
            Json{{"name", "Road Collider"},
                 {"components",
                  Json::array({Json{{"type", "platform.MeshCollider"},
                                    {"fields", {{"mesh", scene + "/Road_Collider.glb"}}}}})}}})}};
}

}  // namespace

// WriteBuiltLevel picks the files by index, so the order is part of the contract. The mesh paths
// repeat those in TrackObject, which gives them without the meshes/ folder.
std::vector<std::filesystem::path> BuiltLevel::Files() const {
  return {std::filesystem::path("scenes") / (scene + ".json"),
          std::filesystem::path("meshes") / scene / "Road.glb",
          std::filesystem::path("meshes") / scene / "Road_Collider.glb"};
}

// The track must be laid before its length is known, and the length before an object's distance
// can be checked. Nothing is written to disk here, so a refused description leaves the existing
// files as they were.
BuiltLevel BuildLevel(const LevelDescription& d) {
  BuiltLevel out;
  out.scene = d.scene;
  const SplineData data = LayTrack(d);

  // The length, the meshes and the frames each come from a spline freshly loaded from the
  // stored points, so no state of the edits above leaks into them.
  SplineWorkspace queries(data);
  BezierSpline& s = queries.spline();
  s.UpdateSpline();
  if (!std::isfinite(s.Length()))
    throw LevelError(d.file + ": track.waypoints: the track's length is not a number");
  out.length = FromSpline(s.Length());

  // The collider is by default half a metre wider than the road on both sides: 2 * 2.6 + 1 = 6.2.
  // A given half width moves it too, 4 giving 9.
  const double halfWidth = d.roadHalfWidth.value_or(2.6);
  const double depth = d.roadDepth.value_or(0.5);
  const double colliderWidth = d.colliderWidth.value_or(2 * halfWidth + 1.0);
  try {
    SplineWorkspace roadSpace(data);
    out.road =
        MakeRoadMesh(roadSpace, {1.0f, SplineFloat(halfWidth), SplineFloat(depth), 1, false});
    SplineWorkspace colliderSpace(data);
    out.collider = MakeColliderMesh(colliderSpace, {1.0f, 2.0f, SplineFloat(colliderWidth), 0.0f});
  } catch (const std::invalid_argument& e) {
    throw LevelError(d.file + ": track: " + e.what());
  }
  if (out.road == nullptr || out.collider == nullptr)
    throw LevelError(d.file + ": track.waypoints: the track is too short for a road");

  // Frames are kept by exact distance, so objects at the same place query the spline once. The
  // references handed out stay valid while more are added, since std::map does not move its
  // elements.
  std::map<double, Frame> frames;
  const auto frame = [&](double distance, const std::string& where) -> const Frame& {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; both
    // ends of the track are allowed.
    if (!(distance >= 0 && distance <= out.length))
      throw LevelError(fmt::format("{}: distance {} lies outside the track (0..{})", where,
                                   fmt::format("{}", distance), out.length));
    auto found = frames.find(distance);
    if (found == frames.end()) {
      const float at = SplineFloat(distance);
      using Space = BezierSpline::Space;
      found =
          frames
              .emplace(distance, Frame{FromSpline(s.GetPointAtDistance(at, Space::World)),
                                       FromSpline(s.GetTangentsAtDistance(at, Space::World)),
                                       FromSpline(s.GetStandardNormalAtDistance(at, Space::World)),
                                       FromSpline(s.GetStandardRadialAtDistance(at, Space::World))})
              .first;
    }
    return found->second;
  };

  std::map<std::string, int> counters;
  Json rockets = Json::array(), obstacles = Json::array(), zones = Json::array();
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    const LevelObject& o = d.objects[i];
    const std::string where = fmt::format("{}: objects[{}]", d.file, i);
    if (o.kind == kAttackZone) {
      // A zone adds two entries, Enter and Exit, so with one zone stored the size is 2 and the
      // next is number 2.
      const std::size_t zone = zones.size() / 2 + 1;
      zones.push_back(Json{{"template", "PhaseChanger"},
                           {"name", fmt::format("Attack Zone {} Enter", zone)},
                           {"transform", Placement(frame(o.from, where), 0.0, 0.0, 0.0)}});
      zones.push_back(Json{{"template", "PhaseChanger"},
                           {"name", fmt::format("Attack Zone {} Exit", zone)},
                           {"transform", Placement(frame(o.to, where), 0.0, 0.0, 0.0)}});
      continue;
    }
    // The parser has refused unknown kinds, so the lookup finds one; a description put together in
    // code must keep to that.
    const LevelKind& kind = *FindKind(o.kind);
    for (int k = 0; k < o.count; ++k) {
      // At 20 with count 3 and spacing 1.5 the copies stand at 20, 21.5 and 23. They pass the
      // range check one by one, so a row running off the end is refused.
      const double distance = o.at + k * o.spacing;
      // The number is used up even by an object with its own name: after a named first rocket the
      // next unnamed one is number 2. A name given to a row of several is not used, which keeps
      // the copies' names apart.
      const int number = ++counters[o.kind];
      const std::string name =
          o.count == 1 && !o.name.empty() ? o.name : fmt::format("{} {}", kind.objectName, number);
      Json entry{{"template", kind.templateName},
                 {"name", name},
                 {"transform", Placement(frame(distance, where), o.side, o.lift.value_or(kind.lift),
                                         o.yaw.value_or(kind.yaw))}};
      (o.kind == "rocket" ? rockets : obstacles).push_back(std::move(entry));
    }
  }

  const double toEnd = d.distanceToEnd.value_or(10.0);
  const Json level{
      {"name", "Level"},
      {"components", Json::array({Json{{"type", "tarvo.Vantor.Gameplay.VantorLevelProperties"},
                                       {"fields",
                                        {{"startingDistance", d.startingDistance.value_or(0.0)},
                                         {"distanceToEnd", toEnd},
                                         {"spline", 2}}}}})}};
  // On an 8 m track with 10 m to the end the arch stands at the start. A negative toEnd gives a
  // distance past the end, which `frame` refuses.
  const double end = std::max(0.0, out.length - toEnd);
  Json objects =
      Json::array({level, TrackObject(data, d.scene),
                   FinishArch(Placement(frame(end, d.file + ": the finish"), 0.0, 0.0, 0.0))});
  // Empty groups leave no object behind. The name is found by the group's address, and the move
  // takes the group's content, so this comes after the last use of the three arrays.
  for (auto* group : {&rockets, &obstacles, &zones}) {
    if (group->empty()) continue;
    const char* name = group == &rockets     ? "Rockets"
                       : group == &obstacles ? "Obstacles"
                                             : "Attack Zones";
    objects.push_back(Json{{"name", name}, {"children", std::move(*group)}});
  }
  out.sceneText = CompactJson(Json{{"objects", std::move(objects)}}.dump()) + "\n";
  return out;
}

// Both meshes must be set, as BuildLevel leaves them. Folder errors go to `ec` and are not thrown,
// so a missing folder is left to the writes to report. The collider shares the road's folder,
// hence two folders for three files.
void WriteBuiltLevel(const BuiltLevel& level, const std::filesystem::path& assets) {
  const auto files = level.Files();
  std::error_code ec;
  std::filesystem::create_directories((assets / files[0]).parent_path(), ec);
  std::filesystem::create_directories((assets / files[1]).parent_path(), ec);
  try {
    platform::io::WriteOutputFile(assets / files[0], std::as_bytes(std::span(level.sceneText)));
    platform::WriteGlb(*level.road, assets / files[1]);
    platform::WriteGlb(*level.collider, assets / files[2]);
  } catch (const platform::io::IoError& e) {
    throw LevelError(e.what());
  } catch (const platform::MeshFileError& e) {
    throw LevelError(e.what());
  }
}

}  // namespace tarvo::Vantor::Levels
