/*
 * Turns a level scene and a sampled track into a top-view SVG string. ReadPlacedThings walks the
 * scene's object tree and gives a flat list of things in document order; TrackPictureSvg draws
 * that list over the road. SVG paints later elements over earlier ones, so the order of appends is
 * the stacking order: background, road pieces from low to high, distance marks, start, things,
 * legend. The two halves are tied by the kind strings, which the scene walk writes and the drawing
 * code compares.
 */
#include "apps/vantor-author/TrackPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

namespace vantor::author {
namespace {

// The one scale for road, things and margins of the road: a stretch 100 m long takes 400 pixels.
constexpr float kPixelsPerMetre = 4.0f;
// Road pieces within this many metres of height are drawn as one layer: edges, then surface.
constexpr float kLayerHeight = 1.0f;
constexpr float kPad = 24.0f;     // picture pixels around the track
constexpr float kLegend = 64.0f;  // picture pixels below it
constexpr float kTitle = 28.0f;   // picture pixels above it

// Built on the first call and kept for later ones. Template names must match a key exactly, folder
// part included. A kind added here also needs a branch in TrackPictureSvg, or the thing is
// collected and not drawn.
const std::map<std::string, std::string>& KindByTemplate() {
  static const std::map<std::string, std::string> kinds = {
      {"Rocket", "rocket"},
      {"PhaseChanger", "zone"},
      {"Obstacles/Stone", "stone"},
      {"Obstacles/BarrelTNT", "barrel"},
      {"Obstacles/Container", "container"},
      {"Obstacles/PhaseGate", "gate"},
      {"Obstacles/Tank", "tank"},
  };
  return kinds;
}

// Anything but an array of three reads as zero, so a malformed position adds no offset. A string
// among the three elements makes get throw.
glm::vec3 Vec3(const nlohmann::ordered_json& v) {
  if (!v.is_array() || v.size() != 3) return glm::vec3(0.0f);
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Degrees from +z towards +x of a rotation's forward axis: Euler degrees (applied z, x, y) or
// a quaternion {"x", "y", "z", "w"}.
float Heading(const nlohmann::ordered_json& rotation) {
  // Rotates +z by the quaternion and keeps the x and z parts, which holds for unit length. With y
  // = w = 0.7071, fx is 1 and fz is 0, so the heading is 90 degrees. Absent keys fall back to the
  // identity rotation.
  if (rotation.is_object()) {
    const float x = rotation.value("x", 0.0f), y = rotation.value("y", 0.0f);
    const float z = rotation.value("z", 0.0f), w = rotation.value("w", 1.0f);
    const float fx = 2.0f * (x * z + w * y), fz = 1.0f - 2.0f * (x * x + y * y);
    return glm::degrees(std::atan2(fx, fz));
  }
  // The turn about y is applied last, so it is the heading by itself: the z turn leaves the
  // forward axis alone and an x tilt below 90 degrees just raises or lowers it.
  if (rotation.is_array() && rotation.size() == 3) return rotation[1].get<float>();
  return 0.0f;
}

// Depth-first walk that adds up positions from the root: a parent at (10, 0, 0) with a child at
// (1, 0, 2) puts the child at (11, 0, 2). The heading comes from the object's own rotation.
void Walk(const nlohmann::ordered_json& object, const glm::vec3& parent,
          std::vector<PlacedThing>& out) {
  if (!object.is_object()) return;
  glm::vec3 position = parent;
  float heading = 0.0f;
  if (const auto t = object.find("transform"); t != object.end() && t->is_object()) {
    if (const auto p = t->find("position"); p != t->end()) position += Vec3(*p);
    if (const auto r = t->find("rotation"); r != t->end()) heading = Heading(*r);
  }
  const std::string name = object.value("name", std::string());
  std::string kind;
  // A template takes precedence over the name, so an object called Finish that also has a template
  // string is not taken as the finish marker.
  if (const auto tpl = object.find("template"); tpl != object.end() && tpl->is_string()) {
    const auto k = KindByTemplate().find(tpl->get<std::string>());
    if (k != KindByTemplate().end()) kind = k->second;
  } else if (name == "Finish") {
    kind = "finish";
  }
  // A recognised thing is one entry and ends the descent, so its own children are not listed.
  // Objects of no known kind act as groups and are searched further down.
  if (!kind.empty()) {
    out.push_back({kind, name, position, heading});
    return;
  }
  if (const auto children = object.find("children");
      children != object.end() && children->is_array())
    for (const auto& child : *children)
      Walk(child, position, out);
}

// Goes through the input once, character by character, so the ampersands it writes are not escaped
// again. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Road colour by height: low roads darker, high ones lighter.
std::string RoadColour(float t) {
  // Expects t from 0 to 1, which keeps each channel within two hex digits. At t = 0.5 red is 200 +
  // 51 * 0.5 = 225.5, rounded to 226, and the whole colour is e289a5.
  const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return fmt::format("#{:02x}{:02x}{:02x}", mix(0xc8, 0xfb), mix(0x62, 0xb0), mix(0x8a, 0xc0));
}

}  // namespace

// A scene without an objects array gives an empty list. The order of the result matters later, as
// things further on in the list are drawn over earlier ones.
std::vector<PlacedThing> ReadPlacedThings(const nlohmann::ordered_json& scene) {
  std::vector<PlacedThing> things;
  if (const auto objects = scene.find("objects"); objects != scene.end() && objects->is_array())
    for (const auto& object : *objects)
      Walk(object, glm::vec3(0.0f), things);
  return things;
}

std::string TrackPictureSvg(const std::vector<TrackSample>& samples,
                            const std::vector<PlacedThing>& things, const std::string& title,
                            float roadHalfWidth) {
  // The bounds start inside out, so the first sample replaces them all. Only x and z are widened
  // by the road's half width, as low and high serve the shading and the caption.
  float minX = std::numeric_limits<float>::max(), maxX = -minX;
  float minZ = minX, maxZ = -minX, low = minX, high = -minX;
  for (const TrackSample& s : samples) {
    minX = std::min(minX, s.point.x - roadHalfWidth);
    maxX = std::max(maxX, s.point.x + roadHalfWidth);
    minZ = std::min(minZ, s.point.z - roadHalfWidth);
    maxZ = std::max(maxZ, s.point.z + roadHalfWidth);
    low = std::min(low, s.point.y);
    high = std::max(high, s.point.y);
  }
  // Without samples the inside-out bounds would give a meaningless size. Zeros give a picture of
  // 320 by 140 pixels instead.
  if (samples.empty()) minX = maxX = minZ = maxZ = low = high = 0.0f;
  // A narrow track is centred in the minimum width: 20 m across needs 80 + 48 = 128 pixels, so the
  // width becomes 320 and left becomes 24 + 0.5 * (320 - 48 - 80) = 120. From 320 upwards left is
  // just kPad.
  const float width = std::max(320.0f, (maxX - minX) * kPixelsPerMetre + 2.0f * kPad);
  const float height = (maxZ - minZ) * kPixelsPerMetre + 2.0f * kPad + kLegend + kTitle;
  // World x to the right, world z up the picture, centred across.
  const float left = kPad + 0.5f * (width - 2.0f * kPad - (maxX - minX) * kPixelsPerMetre);
  // These two are the only way from world to picture. SVG's y grows downwards, so z is measured
  // back from maxZ: a point at maxZ lands at y = 28 + 24 = 52.
  auto px = [&](const glm::vec3& p) { return left + (p.x - minX) * kPixelsPerMetre; };
  auto py = [&](const glm::vec3& p) { return kTitle + kPad + (maxZ - p.z) * kPixelsPerMetre; };

  std::string svg = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" "
      "viewBox=\"0 0 {0:.0f} {1:.0f}\" font-family=\"sans-serif\" font-size=\"11\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#f4f1ea\"/>\n"
      "<text x=\"{2:.1f}\" y=\"18\" font-size=\"14\" font-weight=\"bold\">{3}</text>\n",
      width, height, kPad, Escape(title));

  // Zones: the stretches between alternating phase changers, in track order.
  std::vector<float> gates;
  // Compares in three dimensions, so where roads cross, the changer's height decides which road it
  // belongs to. On a tie the earlier sample wins, and without samples the result is 0.
  auto nearestDistance = [&](const glm::vec3& p) {
    float best = std::numeric_limits<float>::max(), at = 0.0f;
    for (const TrackSample& s : samples) {
      const float d = glm::distance(s.point, p);
      if (d < best) {
        best = d;
        at = s.distance;
      }
    }
    return at;
  };
  for (const PlacedThing& t : things)
    if (t.kind == "zone") gates.push_back(nearestDistance(t.position));
  // Scene order need not follow the track, and inZone pairs neighbours by index, so the distances
  // must be sorted first.
  std::sort(gates.begin(), gates.end());
  // Gates pair up as first and second, third and fourth. With gates at 100, 180 and 300, a
  // distance of 100 is inside, 180 is outside, and the unpaired 300 opens no zone.
  auto inZone = [&](float d) {
    for (std::size_t i = 0; i + 1 < gates.size(); i += 2)
      if (d >= gates[i] && d < gates[i + 1]) return true;
    return false;
  };

  // The road in short pieces, lowest first, so the upper road of a crossing is drawn over.
  std::vector<std::size_t> order;
  // Piece i joins samples i and i + 1. Writing the test as i + 1 keeps it from wrapping round on
  // an empty list, where size() - 1 would be huge.
  for (std::size_t i = 0; i + 1 < samples.size(); ++i)
    order.push_back(i);
  // Comparing sums of end heights is the same as comparing means. Stability keeps pieces of equal
  // height in track order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return samples[a].point.y + samples[a + 1].point.y <
           samples[b].point.y + samples[b + 1].point.y;
  });
  // The floor of 1 m avoids a division by zero on a flat track, which then gets t = 0 throughout,
  // and keeps small height differences from using the whole colour range.
  const float span = std::max(1.0f, high - low);
  // Draws one piece as a thick line. For a half width of 3 m the surface is 24 pixels wide and the
  // edge 27, so 1.5 pixels show on each side. A piece takes its zone colour from the distance at
  // its start.
  auto piece = [&](std::size_t i, bool edge) {
    const TrackSample &a = samples[i], &b = samples[i + 1];
    const float t = (0.5f * (a.point.y + b.point.y) - low) / span;
    const std::string colour = edge ? "#6b3050" : inZone(a.distance) ? "#f08a5d" : RoadColour(t);
    const float stroke = 2.0f * roadHalfWidth * kPixelsPerMetre + (edge ? 3.0f : 0.0f);
    svg += fmt::format(
        "<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"{}\" "
        "stroke-width=\"{:.1f}\" stroke-linecap=\"round\"/>\n",
        px(a.point), py(a.point), px(b.point), py(b.point), colour, stroke);
  };
  // Each layer draws all its edges before its surfaces, so an edge does not cut across the
  // neighbouring piece's surface, while a higher layer's edges still outline it over the road
  // below. With pieces starting at heights 0, 0.5, 0.9 and 1.2, the first three form a layer and
  // the fourth begins the next.
  for (std::size_t first = 0; first < order.size();) {
    const float layerTop = samples[order[first]].point.y + kLayerHeight;
    std::size_t end = first;
    while (end < order.size() && samples[order[end]].point.y < layerTop)
      ++end;
    for (std::size_t k = first; k < end; ++k)
      piece(order[k], true);
    for (std::size_t k = first; k < end; ++k)
      piece(order[k], false);
    first = end;
  }
  // Distance marks every 50 m, and the start.
  for (const TrackSample& s : samples) {
    // Rounds to the nearest multiple of 50 and labels the sample if it lies within 0.25 m of it:
    // 99.9 m gets the label 100, 99.5 m gets none. The mark at 0 is left to the start circle.
    const float mark = std::round(s.distance / 50.0f) * 50.0f;
    if (std::abs(s.distance - mark) > 0.25f || mark <= 0.0f) continue;
    svg +=
        fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#444\">{:.0f} m</text>\n",
                    px(s.point) + roadHalfWidth * kPixelsPerMetre + 3.0f, py(s.point) + 4.0f, mark);
  }
  if (!samples.empty())
    svg += fmt::format(
        "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"5\" fill=\"#2f9e44\" stroke=\"#fff\"/>\n",
        px(samples.front().point), py(samples.front().point));

  for (const PlacedThing& t : things) {
    const float x = px(t.position), y = py(t.position);
    // SVG turns clockwise with y down, which is a turn from +z towards +x seen from above.
    const std::string turn =
        fmt::format(" transform=\"rotate({:.1f} {:.1f} {:.1f})\"", t.heading, x, y);
    // Sizes are in metres, w across the heading and l along it. The rectangle is laid out upright
    // around the thing's centre and then rotated about that centre, so turning does not move it.
    auto box = [&](float w, float l, const char* fill) {
      svg += fmt::format(
          "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\" "
          "stroke=\"#222\" stroke-width=\"0.6\"{}/>\n",
          x - 0.5f * w * kPixelsPerMetre, y - 0.5f * l * kPixelsPerMetre, w * kPixelsPerMetre,
          l * kPixelsPerMetre, fill, turn);
    };
    // Round things ignore the heading. The rocket's radius is in pixels and stays the same if the
    // scale changes; the other sizes follow kPixelsPerMetre. An unlisted kind draws nothing.
    if (t.kind == "rocket")
      svg +=
          fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"1.6\" fill=\"#1c7ed6\"/>\n", x, y);
    else if (t.kind == "stone")
      svg += fmt::format(
          "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{:.1f}\" fill=\"#868e96\" stroke=\"#222\" "
          "stroke-width=\"0.6\"/>\n",
          x, y, 0.7f * kPixelsPerMetre);
    else if (t.kind == "barrel")
      svg += fmt::format(
          "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{:.1f}\" fill=\"#e03131\" stroke=\"#222\" "
          "stroke-width=\"0.6\"/>\n",
          x, y, 0.45f * kPixelsPerMetre);
    else if (t.kind == "container")
      box(3.4f, 1.8f, "#f59f00");
    else if (t.kind == "gate")
      box(5.6f, 0.8f, "#7048e8");
    else if (t.kind == "tank")
      box(2.4f, 3.4f, "#2b8a3e");
    else if (t.kind == "zone")
      box(6.4f, 0.5f, "#c92a2a");
    else if (t.kind == "finish")
      box(6.0f, 1.2f, "#212529");
  }

  const float legendY = height - kLegend + 18.0f;
  struct Key {
    const char* label;
    const char* colour;
  };
  // These colours repeat the fills used above and must be changed along with them. The attack zone
  // entry shows the road's colour inside a zone, not that of the changer's bar.
  const Key keys[] = {{"start", "#2f9e44"},  {"rocket", "#1c7ed6"},      {"stone", "#868e96"},
                      {"barrel", "#e03131"}, {"container", "#f59f00"},   {"phase gate", "#7048e8"},
                      {"tank", "#2b8a3e"},   {"attack zone", "#f08a5d"}, {"finish", "#212529"}};
  float kx = kPad;
  float ky = legendY;
  for (const Key& k : keys) {
    // Each entry takes a 90 pixel column. In a picture 500 wide five fit, ending at 474, and the
    // sixth starts a new row.
    if (kx + 90.0f > width) {
      kx = kPad;
      ky += 18.0f;
    }
    svg += fmt::format(
        "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"10\" height=\"10\" fill=\"{}\"/>"
        "<text x=\"{:.1f}\" y=\"{:.1f}\">{}</text>\n",
        kx, ky - 9.0f, k.colour, kx + 14.0f, ky, k.label);
    kx += 90.0f;
  }
  // Taken from the last sample, so the samples must come in track order.
  const float length = samples.empty() ? 0.0f : samples.back().distance;
  svg += fmt::format(
      "<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#444\">track {:.0f} m, height {:.1f} to {:.1f} m "
      "(lighter is higher), {:.0f} pixels to the metre</text>\n",
      kPad, ky + 20.0f, length, low, high, kPixelsPerMetre);
  svg += "</svg>\n";
  return svg;
}

}  // namespace vantor::author
