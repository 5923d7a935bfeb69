/*
 * Loads, checks and saves a spline's control points, joint modes and loop flag, held either in a
 * file of their own or in a component of a scene object. Open keeps both the checked model and the
 * whole JSON document; Save writes the model into a copy of that document, so fields it does not
 * own survive. Reading and saving go through the same checks, which exit with 1 for a bad file and
 * 2 for a bad edit. Create starts with no points, so a caller has to fill them in before Save
 * accepts the model.
 */
#include "apps/vantor-author/SplineDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "game/spline/Bezier.h"
#include "game/spline/BezierSpline.h"
#include "platform/content/Json.h"
#include "platform/core/MathUtil.h"

namespace vantor::author {
namespace {

using tarvo::Vantor::Gameplay::Bezier;
using tarvo::Vantor::Gameplay::BezierControlPointMode;
using tarvo::Vantor::Gameplay::BezierSpline;
using Json = nlohmann::ordered_json;

// Indexed by the numeric value of BezierControlPointMode for writing and searched for reading, so
// the order must stay that of the enum.
constexpr const char* kModeNames[] = {"Free", "Aligned", "Mirrored"};

// Since it never returns, callers may use a value right after their check, and ParseText can end
// on it without a return.
[[noreturn]] void Fail(const std::string& display, const std::string& what, int exitCode = 1) {
  throw AuthorError(exitCode, display + ": " + what);
}

double Number(const Json& v, const std::string& display, const std::string& what) {
  if (!v.is_number()) Fail(display, what + ": expected a number, got " + v.dump());
  const double d = v.get<double>();
  if (!std::isfinite(d)) Fail(display, what + ": not a finite number");
  return d;
}

// The range is tested on the double, before the cast, because a value too large for a float has no
// defined conversion.
glm::vec3 Vector(const Json& v, const std::string& display, const std::string& what) {
  if (!v.is_array() || v.size() != 3) Fail(display, what + ": expected [x, y, z]");
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) {
    const double d = Number(v[static_cast<std::size_t>(i)], display, what);
    if (std::abs(d) > 3.0e38) Fail(display, what + ": number out of range");
    out[i] = static_cast<float>(d);
  }
  return out;
}

// A null transform gives the default pose, and a field left out keeps its default. An unknown
// field is refused, so a misspelt name cannot pass unnoticed.
Pose ParsePose(const Json& t, const std::string& display, const std::string& what) {
  Pose pose;
  if (t.is_null()) return pose;
  if (!t.is_object()) Fail(display, what + ": expected an object");
  for (const auto& [key, value] : t.items()) {
    if (key == "position") {
      pose.position = Vector(value, display, what + ".position");
    } else if (key == "scale") {
      pose.scale = Vector(value, display, what + ".scale");
    } else if (key == "rotation") {
      if (value.is_array()) {
        pose.rotation = platform::math::Euler(Vector(value, display, what + ".rotation"));
      } else if (value.is_object() && value.size() == 4 && value.contains("x") &&
                 value.contains("y") && value.contains("z") && value.contains("w")) {
        // The quaternion's constructor takes w first, whatever the order in the file.
        const glm::quat q(static_cast<float>(Number(value["w"], display, what + ".rotation.w")),
                          static_cast<float>(Number(value["x"], display, what + ".rotation.x")),
                          static_cast<float>(Number(value["y"], display, what + ".rotation.y")),
                          static_cast<float>(Number(value["z"], display, what + ".rotation.z")));
        // A length near zero cannot be normalized into a rotation. Any other length is accepted:
        // x, y, z = 0 with w = 2 becomes w = 1.
        if (!(glm::length(q) > 1e-6f)) Fail(display, what + ".rotation: a zero quaternion");
        pose.rotation = glm::normalize(q);
      } else {
        Fail(display, what + ".rotation: expected Euler degrees [x, y, z] or {x, y, z, w}");
      }
    } else {
      Fail(display, what + ": unknown field '" + key + "'");
    }
  }
  return pose;
}

// The reader's rules for a model, shared with the writer so that a file the tool writes is
// always one it reads back. `exitCode` is what a broken rule exits with.
void CheckPointCount(std::size_t n, const std::string& display, const SplineLimits& limits,
                     int exitCode) {
  if (n > limits.maxControlPoints)
    Fail(display,
         "points: " + std::to_string(n) + " control points, at most " +
             std::to_string(limits.maxControlPoints),
         exitCode);
  // Neighbouring curves share an end point, so 4, 7 and 10 points are valid, and 6 are not, as 5
  // is no multiple of 3. The test for fewer than 4 comes first: it refuses 1 point, which the
  // division would let through, and 0, where the unsigned subtraction would wrap.
  if (n < 4 || (n - 1) % 3 != 0)
    Fail(display,
         "points: " + std::to_string(n) +
             " control points; a spline has 3 per curve plus 1, at least 4",
         exitCode);
}

void CheckPoints(const std::vector<glm::vec3>& points, const std::string& display,
                 const SplineLimits& limits, int exitCode) {
  for (std::size_t i = 0; i < points.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const float c = points[i][k];
      const std::string where = "points[" + std::to_string(i) + "]";
      // Must come before the limit test, since NaN compares false with everything and would slip
      // through it.
      if (!std::isfinite(c)) Fail(display, where + ": not a finite number", exitCode);
      if (std::abs(c) > limits.maxCoordinate)
        Fail(display,
             where + ": coordinates beyond ±" +
                 std::to_string(static_cast<long long>(limits.maxCoordinate)) +
                 " are not supported",
             exitCode);
    }
  // Uses the estimate, not the real sampling, so an overlong track is refused before the work of
  // sampling it is done.
  const double samples = EstimatedSamples(points);
  if (samples > static_cast<double>(limits.maxSamples))
    Fail(display,
         "the track is too long: " + std::to_string(static_cast<long long>(samples)) +
             " samples, at most " + std::to_string(limits.maxSamples) + " (one per " +
             fmt::format("{:g}", 1.0f / BezierSpline::ACCURACY) +
             " units of the curves' length estimates)",
         exitCode);
}

// Modes belong to the joints between curves and to both ends: 7 points make 2 curves and need 3
// modes. CheckPointCount has to pass first, or zero points would wrap in the subtraction.
void CheckModes(std::size_t modes, std::size_t points, const std::string& display, int exitCode) {
  const std::size_t curves = (points - 1) / 3;
  if (modes != curves + 1)
    Fail(display,
         "modes: expected an array of " + std::to_string(curves + 1) +
             " joint modes (one per curve plus one)",
         exitCode);
}

// Reads points, modes and loop out of an object holding them, checking the model's rules.
void ParseModel(const Json& fields, const std::string& display, const SplineLimits& limits,
                SplineData& out) {
  if (!fields.is_object()) Fail(display, "expected an object of spline fields");
  const auto points = fields.find("points");
  if (points == fields.end() || !points->is_array()) Fail(display, "points: expected an array");
  const std::size_t n = points->size();
  // The count is checked before memory is reserved and points are converted, so an oversized array
  // is turned away early.
  CheckPointCount(n, display, limits, 1);
  out.points.clear();
  out.points.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.points.push_back(Vector((*points)[i], display, "points[" + std::to_string(i) + "]"));
  CheckPoints(out.points, display, limits, 1);

  const auto modes = fields.find("modes");
  // Missing modes, or modes that are not an array, count as 0. A valid spline needs at least 2, so
  // this throws, and the loop below can rely on having an array.
  CheckModes(modes == fields.end() || !modes->is_array() ? 0 : modes->size(), n, display, 1);
  out.modes.clear();
  for (std::size_t i = 0; i < modes->size(); ++i) {
    const Json& m = (*modes)[i];
    // Stays at -1 unless the mode is recognised. Both the exact name and its number are accepted,
    // so "Aligned" and 1 mean the same; "aligned" and 3 are refused.
    int value = -1;
    if (m.is_string()) {
      for (int k = 0; k < 3; ++k)
        if (m.get<std::string>() == kModeNames[k]) value = k;
    } else if (m.is_number_integer()) {
      const auto v = m.get<long long>();
      if (v >= 0 && v <= 2) value = static_cast<int>(v);
    }
    if (value < 0)
      Fail(display,
           "modes[" + std::to_string(i) + "]: expected Free, Aligned or Mirrored, got " + m.dump());
    out.modes.push_back(static_cast<BezierControlPointMode>(value));
  }
  const auto loop = fields.find("loop");
  if (loop == fields.end()) {
    out.loop = false;
  } else {
    if (!loop->is_boolean()) Fail(display, "loop: expected true or false");
    out.loop = loop->get<bool>();
  }
}

// Turns both kinds of failure into an AuthorError with exit code 1. The nesting check is given the
// display name itself, so its message is passed on unchanged.
Json ParseText(const std::string& text, const std::string& display) {
  try {
    // Writing the document back and copying parts of it recurse through its nesting.
    platform::content::CheckJsonNesting(text, display);
    return Json::parse(text);
  } catch (const platform::content::ContentError& e) {
    throw AuthorError(1, e.what());
  } catch (const nlohmann::json::exception& e) {
    Fail(display, std::string("not valid JSON: ") + e.what());
  }
}

// The shortest decimal that reads back as the same float.
Json FloatJson(float f) {
  // For 0.1f the text is "0.1", and the double stored is 0.1. Converting the float directly would
  // put 0.10000000149011612 into the file.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), f);
  return Json(std::strtod(std::string(buffer, result.ptr).c_str(), nullptr));
}

// Sets three keys and leaves the others alone. The JSON type keeps insertion order, so a key that
// exists stays in its place and a saved file differs little from the one loaded.
void WriteModel(const SplineData& data, Json& fields) {
  Json points = Json::array();
  for (const auto& p : data.points)
    points.push_back(Json::array({FloatJson(p.x), FloatJson(p.y), FloatJson(p.z)}));
  Json modes = Json::array();
  for (const auto m : data.modes)
    modes.push_back(kModeNames[static_cast<int>(m)]);
  fields["points"] = std::move(points);
  fields["modes"] = std::move(modes);
  fields["loop"] = data.loop;
}

// Two-space indented JSON with arrays of plain values on one line, so a control point reads
// [x, y, z].
void Print(const Json& v, int depth, std::string& out) {
  // The first indent is for the closing bracket, the second for the children: 2 and 4 spaces at
  // depth 1.
  const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  if (v.is_object() && !v.empty()) {
    out += "{\n";
    bool first = true;
    for (const auto& [key, value] : v.items()) {
      // Dumping the key as a JSON string gives it its quotes and escapes.
      out += (first ? "" : ",\n") + inner + Json(key).dump() + ": ";
      Print(value, depth + 1, out);
      first = false;
    }
    out += "\n" + pad + "}";
  } else if (v.is_array() && !v.empty()) {
    // Empty arrays and objects count as plain values. A point's three numbers therefore share a
    // line, while the list of points, whose elements are filled arrays, is broken into one line
    // per point.
    const bool flat = std::none_of(v.begin(), v.end(),
                                   [](const Json& e) { return e.is_structured() && !e.empty(); });
    if (flat) {
      out += "[";
      for (std::size_t i = 0; i < v.size(); ++i)
        out += (i ? ", " : "") + v[i].dump();
      out += "]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < v.size(); ++i) {
      out += (i ? ",\n" : "") + inner;
      Print(v[i], depth + 1, out);
    }
    out += "\n" + pad + "]";
  } else {
    // Takes scalars as well as empty objects and arrays, which print as {} and [].
    out += v.dump();
  }
}

// Only a regular file of bounded size, without blocking on a FIFO, as the game reads content.
std::string ReadFile(const std::filesystem::path& file, const std::string& display) {
  try {
    const auto bytes = platform::content::ReadContentFile(file, display);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const platform::content::ContentError& e) {
    throw AuthorError(1, e.what());
  }
}

// The name must be longer than the suffix, so ".spline.json" by itself does not count.
bool IsStandalone(const std::string& target) {
  const std::string suffix = ".spline.json";
  return target.size() > suffix.size() &&
         target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Hill.spline.json gives Hill. The path must already have passed IsStandalone, otherwise the
// length could wrap below zero.
std::string StandaloneName(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  return name.substr(0, name.size() - std::string(".spline.json").size());
}

}  // namespace

double EstimatedSamples(const std::vector<glm::vec3>& points) {
  double samples = 1.0;
  // Steps by 3 because the last point of one curve is the first of the next: 7 points give curves
  // at 0 and 3. Each curve adds its steps rounded up plus one, so a single curve of 12.3 steps
  // gives 1 + 13 + 1 = 15 samples.
  for (std::size_t i = 0; i + 3 < points.size(); i += 3) {
    const double steps = std::ceil(static_cast<double>(Bezier::GetLengthEstimation(
                                       points[i], points[i + 1], points[i + 2], points[i + 3])) *
                                   BezierSpline::ACCURACY);
    // The sampler takes a curve whose estimate is not a number for an empty one.
    samples += (std::isnan(steps) ? 0.0 : steps) + 1.0;
  }
  return samples;
}

SplineData ParseSplineFile(const std::string& text, const std::string& displayName,
                           const SplineLimits& limits) {
  const Json document = ParseText(text, displayName);
  if (!document.is_object()) Fail(displayName, "expected an object");
  // Unknown fields are refused at the top level, so a misspelt "loop" is an error and not an open
  // spline.
  for (const auto& [key, value] : document.items())
    if (key != "transform" && key != "points" && key != "modes" && key != "loop")
      Fail(displayName, "unknown field '" + key + "'");
  SplineData data;
  // Without a transform the list of poses stays empty; a standalone file has at most one.
  if (document.contains("transform"))
    data.poses.push_back(ParsePose(document["transform"], displayName, "transform"));
  ParseModel(document, displayName, limits, data);
  return data;
}

namespace {

// An empty object path marks a standalone file; otherwise the names lead from a root object down
// to the one with the spline.
struct Split {
  std::filesystem::path file;
  std::vector<std::string> objectPath;
};

// A.json#Root/Track gives the file A.json and the path Root, Track. A target with neither a '#'
// nor the standalone suffix is a wrong argument, as is one with nothing after the '#'.
Split SplitTarget(const std::string& target) {
  const auto hash = target.find('#');
  if (IsStandalone(target) && hash == std::string::npos) return {target, {}};
  if (hash == std::string::npos || hash + 1 >= target.size())
    throw AuthorError(2, target + ": expected NAME.spline.json or SCENE.json#OBJECT as the target");
  Split s{target.substr(0, hash), {}};
  std::string rest = target.substr(hash + 1);
  std::size_t start = 0;
  // The bound includes the end of the string, so a trailing slash leads to one more round with an
  // empty name, and "Root/" is refused.
  while (start <= rest.size()) {
    const auto slash = rest.find('/', start);
    const std::string part =
        rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty()) throw AuthorError(2, target + ": empty object name in the path");
    s.objectPath.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return s;
}

// The scene object at a path of names, and the poses from the root down to it.
Json* FindObject(Json& document, const std::vector<std::string>& path, const std::string& display,
                 std::vector<Pose>& poses) {
  if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
    Fail(display, "not a scene file: no \"objects\" array");
  // The search walks pointers into the caller's document. The result is valid only as long as that
  // document lives and its arrays are not changed.
  Json* list = &document["objects"];
  Json* found = nullptr;
  std::string walked;
  for (const auto& name : path) {
    walked += (walked.empty() ? "" : "/") + name;
    // Cleared for each name, so that a miss on a deeper level does not return the parent. Among
    // siblings with the same name the first one wins.
    found = nullptr;
    if (list != nullptr && list->is_array())
      for (auto& object : *list)
        if (object.is_object() && object.contains("name") && object["name"] == name) {
          found = &object;
          break;
        }
    if (found == nullptr) Fail(display, "no object '" + walked + "'");
    // Adds one pose per name, the default one where an object has no transform, so the poses match
    // the path one to one.
    poses.push_back(found->contains("transform")
                        ? ParsePose((*found)["transform"], display, walked + ".transform")
                        : Pose{});
    // Without children the list is null, and a further name in the path then fails as not found.
    list = found->contains("children") ? &(*found)["children"] : nullptr;
  }
  return found;
}

// Returns the first spline component, or null when there is none or the object has no components
// array.
Json* FindSplineComponent(Json& object) {
  if (!object.contains("components") || !object["components"].is_array()) return nullptr;
  for (auto& c : object["components"])
    if (c.is_object() && c.contains("type") && c["type"] == SplineDocument::kSplineType) return &c;
  return nullptr;
}

}  // namespace

SplineDocument SplineDocument::Open(const std::string& target, const SplineLimits& limits) {
  const Split split = SplitTarget(target);
  SplineDocument doc;
  doc.file_ = split.file;
  doc.display_ = split.file.string();
  doc.objectPath_ = split.objectPath;
  doc.limits_ = limits;
  const std::string text = ReadFile(doc.file_, doc.display_);
  if (split.objectPath.empty()) {
    doc.data_ = ParseSplineFile(text, doc.display_, limits);
    doc.data_.objectName = StandaloneName(doc.file_);
    // The text is parsed a second time because ParseSplineFile returns only the model, while Save
    // needs the full document to write into.
    doc.document_ = ParseText(text, doc.display_);
    return doc;
  }
  doc.scene_ = true;
  doc.document_ = ParseText(text, doc.display_);
  Json* object = FindObject(doc.document_, split.objectPath, doc.display_, doc.data_.poses);
  Json* component = FindSplineComponent(*object);
  // Model errors name the object as well as the file, since a scene may hold several splines.
  const std::string where = doc.display_ + "#" + target.substr(target.find('#') + 1);
  if (component == nullptr) Fail(where, "the object has no BezierSpline component");
  if (!component->contains("fields")) Fail(where, "the BezierSpline component has no fields");
  ParseModel((*component)["fields"], where, limits, doc.data_);
  doc.data_.objectName = split.objectPath.back();
  return doc;
}

// Changes nothing on disk; it prepares a document for Save. A standalone target may be new, but a
// scene and the object in it must already exist. Without force, an existing file or spline
// component is refused.
SplineDocument SplineDocument::Create(const std::string& target, bool force) {
  const Split split = SplitTarget(target);
  SplineDocument doc;
  doc.file_ = split.file;
  doc.display_ = split.file.string();
  doc.objectPath_ = split.objectPath;
  if (split.objectPath.empty()) {
    if (std::filesystem::exists(doc.file_) && !force)
      throw AuthorError(2, doc.display_ + ": already exists (use --force to replace it)");
    doc.document_ = Json::object();
    // Each inner pair starts with a string, so the braces become a JSON object. The default pose
    // is written out, which gives the user fields to edit.
    doc.document_["transform"] =
        Json{{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}};
    doc.data_.objectName = StandaloneName(doc.file_);
    return doc;
  }
  doc.scene_ = true;
  doc.document_ = ParseText(ReadFile(doc.file_, doc.display_), doc.display_);
  Json* object = FindObject(doc.document_, split.objectPath, doc.display_, doc.data_.poses);
  if (FindSplineComponent(*object) != nullptr && !force)
    throw AuthorError(2, target + ": the object already has a spline (use --force to reset it)");
  doc.data_.objectName = split.objectPath.back();
  return doc;
}

// A scene at assets/scenes/A.json gives the assets folder; any other place gives an empty path,
// which callers have to test for. The path is made absolute first, because a bare file name has no
// parent folder.
std::filesystem::path SplineDocument::AssetRoot() const {
  const auto folder = std::filesystem::absolute(file_).parent_path();
  if (scene_ && folder.filename() == "scenes") return folder.parent_path();
  return {};
}

void SplineDocument::Save() const {
  const std::string refused = display_ + " (nothing written)";
  // All checks run before the disk is touched. The count goes first, as the mode check relies on
  // it, and the code is 2 because the edit is at fault, not the file.
  CheckPointCount(data_.points.size(), refused, limits_, 2);
  CheckPoints(data_.points, refused, limits_, 2);
  CheckModes(data_.modes.size(), data_.points.size(), refused, 2);
  // Works on a copy, so the loaded document stays as it was even if a later step throws.
  Json document = document_;
  if (scene_) {
    std::vector<Pose> poses;
    // The object is looked up again so that the pointers lead into the copy. The poses collected
    // on the way are not needed here.
    Json* object = FindObject(document, objectPath_, display_, poses);
    Json* component = FindSplineComponent(*object);
    if (component == nullptr) {
      if (!object->contains("components")) (*object)["components"] = Json::array();
      (*object)["components"].push_back(Json{{"type", kSplineType}, {"fields", Json::object()}});
      // Taken only after the push, since growing the array may move its elements.
      component = &(*object)["components"].back();
    }
    if (!component->contains("fields") || !(*component)["fields"].is_object())
      (*component)["fields"] = Json::object();
    WriteModel(data_, (*component)["fields"]);
  } else {
    WriteModel(data_, document);
  }
  // Written beside the target, so the rename stays within one file system and replaces the old
  // file in a single step. Until then the old content remains whole.
  const std::filesystem::path temporary = file_.string() + ".tmp";
  {
    // The enclosing block ends the stream before the rename, so the text is flushed and the file
    // closed by the time it takes its final name.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::string text;
    Print(document, 0, text);
    out << text << '\n';
    if (!out) Fail(display_, "cannot write the file");
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file_, ec);
  if (ec) Fail(display_, "cannot write the file: " + ec.message());
}

}  // namespace vantor::author
