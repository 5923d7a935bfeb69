/*
 * Reads a level description from JSON text, checks it, and can write one back as text.
 * ReadLevelDescription loads a file and passes it to ParseLevelDescription, which refuses unknown
 * fields, missing ones and values of the wrong kind, and gives ParseObject the entries of
 * `objects` one at a time. The first error found ends the parse with a LevelError whose message
 * says where it lies. Checks that need the track's length are left to BuildLevel.
 */
#include "game/levels/LevelDescription.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/levels/CompactJson.h"
#include "game/levels/LevelKinds.h"
#include "platform/content/ContentError.h"
#include "platform/content/Json.h"

namespace tarvo::Vantor::Levels {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void Fail(const std::string& message) {
  throw LevelError(message);
}

double Number(const Json& v, const std::string& where) {
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    Fail(where + ": expected a number, got " + v.dump());
  return v.get<double>();
}

glm::dvec3 Vector(const Json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 3) Fail(where + ": expected [x, y, z]");
  glm::dvec3 out;
  for (int i = 0; i < 3; ++i)
    out[i] = Number(v[static_cast<std::size_t>(i)], fmt::format("{}[{}]", where, i));
  return out;
}

// Refusing unknown names turns a slip into an error: "spaceing" fails here instead of leaving the
// spacing at 1.5. Presence is not checked; callers do that themselves.
void ExpectKeys(const Json& v, std::initializer_list<const char*> allowed,
                const std::string& where) {
  if (!v.is_object()) Fail(where + ": expected an object");
  for (const auto& item : v.items()) {
    const std::string& key = item.key();
    if (std::none_of(allowed.begin(), allowed.end(), [&key](const char* k) { return key == k; }))
      Fail(where + ": unknown field '" + key + "'");
  }
}

// Absent gives nullopt, but an explicit null is refused by Number, as it is not a number.
std::optional<double> Optional(const Json& v, const char* key, const std::string& where) {
  if (!v.contains(key)) return std::nullopt;
  return Number(v[key], where);
}

LevelObject ParseObject(const Json& o, const std::string& at) {
  ExpectKeys(o, {"kind", "at", "side", "name", "yaw", "lift", "count", "spacing", "from", "to"},
             at);
  LevelObject object;
  // A missing or non-text kind is not refused here but by the lookup below, whose message quotes
  // what was found.
  if (o.contains("kind") && o["kind"].is_string()) object.kind = o["kind"].get<std::string>();
  // A zone spans `from` to `to` and has its own return, so `at`, `side` and the like are not read
  // for it. Equal ends are refused, because the zone would have no length.
  if (object.kind == kAttackZone) {
    for (const char* key : {"from", "to"})
      if (!o.contains(key)) Fail(at + ": an attack zone needs '" + key + "'");
    object.from = Number(o["from"], at + ".from");
    object.to = Number(o["to"], at + ".to");
    if (object.to <= object.from) Fail(at + ": an attack zone must end after it starts");
    return object;
  }
  if (FindKind(object.kind) == nullptr) {
    std::string names;
    for (const auto& kind : kKinds)
      names += std::string(names.empty() ? "" : ", ") + kind.kind;
    Fail(at + ".kind: expected one of " + names + " or attackZone, got " +
         (o.contains("kind") ? o["kind"].dump() : std::string("null")));
  }
  if (!o.contains("at")) Fail(at + ": missing field 'at' (distance along the track)");
  object.at = Number(o["at"], at + ".at");
  object.side = Optional(o, "side", at + ".side").value_or(0.0);
  object.yaw = Optional(o, "yaw", at + ".yaw");
  object.lift = Optional(o, "lift", at + ".lift");
  object.spacing = Optional(o, "spacing", at + ".spacing").value_or(1.5);
  if (o.contains("count")) {
    const Json& c = o["count"];
    // The range is tested as long long before the narrowing to int. 2.0 is refused because it is
    // stored as a float, and 18446744073709551615 turns into -1 and fails the lower bound.
    if (!c.is_number_integer() || c.get<long long>() < 1 || c.get<long long>() > kMaxObjectCount)
      Fail(fmt::format("{}.count: expected a positive integer up to {}", at, kMaxObjectCount));
    object.count = c.get<int>();
  }
  if (o.contains("name")) {
    if (!o["name"].is_string()) Fail(at + ".name: expected a text");
    object.name = o["name"].get<std::string>();
  }
  return object;
}

}  // namespace

// `file` is a label for messages and is kept in the result for BuildLevel's own; no file is opened
// here.
LevelDescription ParseLevelDescription(const std::string& text, const std::string& file) {
  const Json d = Json::parse(text, nullptr, false);
  if (d.is_discarded()) Fail(file + ": not valid JSON");
  ExpectKeys(d,
             {"scene", "title", "startingDistance", "distanceToEnd", "track", "objects", "route"},
             file);
  // These three are tested up front because operator[] on a const Json must not be given an absent
  // key.
  for (const char* key : {"scene", "track", "objects"})
    if (!d.contains(key)) Fail(file + ": missing field '" + key + "'");
  LevelDescription out;
  out.file = file;
  if (!d["scene"].is_string() || d["scene"].get<std::string>().empty())
    Fail(file + ": field 'scene': expected a scene name");
  out.scene = d["scene"].get<std::string>();
  // The scene name becomes a file name under scenes/ and meshes/.
  if (out.scene.find_first_of("/\\") != std::string::npos || out.scene == "." || out.scene == "..")
    Fail(file + ": field 'scene': a scene name must not name a folder, got " + d["scene"].dump());
  if (d.contains("title")) {
    if (!d["title"].is_string()) Fail(file + ": field 'title': expected a text");
    out.title = d["title"].get<std::string>();
  }

  const Json& track = d["track"];
  ExpectKeys(track, {"waypoints", "roadHalfWidth", "roadDepth", "colliderWidth"}, file + ": track");
  if (!track.contains("waypoints") || !track["waypoints"].is_array() ||
      track["waypoints"].size() < 2)
    Fail(file + ": track.waypoints: expected at least two [x, y, z] points");
  for (std::size_t i = 0; i < track["waypoints"].size(); ++i)
    out.waypoints.push_back(
        Vector(track["waypoints"][i], fmt::format("{}: track.waypoints[{}]", file, i)));
  // Zero is refused along with negatives. An absent field stays unset, so BuildLevel applies its
  // default, 2.6 for the half width.
  const auto positive = [&](const char* key) {
    const auto v = Optional(track, key, file + ": track." + key);
    if (v && *v <= 0.0) Fail(file + ": track." + key + ": must be positive");
    return v;
  };
  out.roadHalfWidth = positive("roadHalfWidth");
  out.roadDepth = positive("roadDepth");
  out.colliderWidth = positive("colliderWidth");
  // Checked here for being numbers alone; the track's length is not known before the spline is
  // laid.
  out.startingDistance = Optional(d, "startingDistance", file + ": startingDistance");
  out.distanceToEnd = Optional(d, "distanceToEnd", file + ": distanceToEnd");

  if (!d["objects"].is_array()) Fail(file + ": field 'objects': expected an array");
  for (std::size_t i = 0; i < d["objects"].size(); ++i)
    out.objects.push_back(ParseObject(d["objects"][i], fmt::format("{}: objects[{}]", file, i)));

  if (d.contains("route")) {
    if (!d["route"].is_array())
      Fail(file + ": field 'route': expected an array of [distance, side]");
    // Steps keep the order of the file, distance in x and side in y, as LevelDescriptionText
    // writes them back.
    for (std::size_t i = 0; i < d["route"].size(); ++i) {
      const Json& step = d["route"][i];
      const std::string where = fmt::format("{}: route[{}]", file, i);
      if (!step.is_array() || step.size() != 2) Fail(where + ": expected [distance, side]");
      out.route.push_back({Number(step[0], where + "[0]"), Number(step[1], where + "[1]")});
    }
  }
  return out;
}

// `path` is what gets opened and `file` is what messages call it. Content errors are turned into
// LevelError, so callers can catch them together with the parser's.
LevelDescription ReadLevelDescription(const std::string& path, const std::string& file) {
  try {
    const auto bytes = platform::content::ReadContentFile(path, file);
    return ParseLevelDescription(
        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
  } catch (const platform::content::ContentError& e) {
    throw LevelError(e.what());
  }
}

// Unset fields are left out and not written with their defaults, so a description read back still
// follows the defaults BuildLevel applies. Coordinates are doubles, so a waypoint given as 5 comes
// out as 5.0.
std::string LevelDescriptionText(const LevelDescription& d) {
  Json out;
  const auto vector = [](const glm::dvec3& v) { return Json::array({v.x, v.y, v.z}); };
  out["scene"] = d.scene;
  if (!d.title.empty()) out["title"] = d.title;
  if (d.startingDistance) out["startingDistance"] = *d.startingDistance;
  if (d.distanceToEnd) out["distanceToEnd"] = *d.distanceToEnd;
  Json track;
  track["waypoints"] = Json::array();
  for (const auto& p : d.waypoints)
    track["waypoints"].push_back(vector(p));
  if (d.roadHalfWidth) track["roadHalfWidth"] = *d.roadHalfWidth;
  if (d.roadDepth) track["roadDepth"] = *d.roadDepth;
  if (d.colliderWidth) track["colliderWidth"] = *d.colliderWidth;
  out["track"] = std::move(track);
  out["objects"] = Json::array();
  for (const auto& o : d.objects) {
    Json entry;
    entry["kind"] = o.kind;
    if (o.kind == kAttackZone) {
      entry["from"] = o.from;
      entry["to"] = o.to;
    } else {
      entry["at"] = o.at;
      entry["side"] = o.side;
      // Spacing has no effect on a single object, so it goes with the count; a lone object read
      // with spacing 3 comes back with the default 1.5.
      if (o.count != 1) {
        entry["count"] = o.count;
        entry["spacing"] = o.spacing;
      }
      if (o.yaw) entry["yaw"] = *o.yaw;
      if (o.lift) entry["lift"] = *o.lift;
      if (!o.name.empty()) entry["name"] = o.name;
    }
    out["objects"].push_back(std::move(entry));
  }
  if (!d.route.empty()) {
    out["route"] = Json::array();
    for (const auto& step : d.route)
      out["route"].push_back(Json::array({step.x, step.y}));
  }
  return CompactJson(out.dump()) + "\n";
}

}  // namespace tarvo::Vantor::Levels
