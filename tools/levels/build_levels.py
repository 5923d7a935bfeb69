#!/usr/bin/env python3
"""Builds level scenes from short level descriptions.

A description (tools/levels/<Scene>.json) names the track's waypoints and places rockets,
obstacles and attack zones by distance along the track and sideways offset. This script asks
vantor-author to write the track's spline into the scene, to turn each (distance, offset)
into a world position and rotation, and to generate the road and road-collider meshes, then
writes assets/scenes/<Scene>.json and assets/meshes/<Scene>/.

    python3 tools/levels/build_levels.py [--author PATH] [--check] [--pictures [DIR]] [DESCRIPTION ...]

With no descriptions it builds every tools/levels/*.json. --check builds into a temporary
folder and reports every generated file that differs from the committed one (exit code 1).
--pictures also has vantor-author draw each level's top view (docs/images/levels/<Scene>.svg).
Only the standard library is used.
"""

import argparse
import filecmp
import glob
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

# Template and pivot height above the road surface of each placeable kind.
KINDS = {
    "rocket": ("Rocket", 0.3),
    "stone": ("Obstacles/Stone", 0.0),
    "barrel": ("Obstacles/BarrelTNT", 0.0),
    "container": ("Obstacles/Container", 0.0),
    "gate": ("Obstacles/PhaseGate", 0.0),
    "tank": ("Obstacles/Tank", 0.0),
}
KIND_NAMES = {
    "rocket": "Rocket",
    "stone": "Stone",
    "barrel": "Barrel TNT",
    "container": "Container",
    "gate": "Phase Gate",
    "tank": "Tank",
}
# Degrees about the track's up unless the description says otherwise: obstacles face along the
# track, the tank faces the oncoming rider.
DEFAULT_YAW = {"tank": 180.0}

DESCRIPTION_KEYS = {"scene", "title", "startingDistance", "distanceToEnd", "track", "objects",
                    "route"}
TRACK_KEYS = {"waypoints", "roadHalfWidth", "roadDepth", "colliderWidth"}
OBJECT_KEYS = {"kind", "at", "side", "name", "yaw", "lift", "count", "spacing", "from", "to"}

WIDTH = 110


class LevelError(Exception):
    pass


# The road mesh's submeshes: the surface, the side walls, the end caps.
ROAD_COLORS = [[0.97, 0.64, 0.7, 1], [0.78, 0.38, 0.55, 1], [0.78, 0.38, 0.55, 1]]

WHITE = [0.98, 0.98, 0.98, 1]
DARK = [0.16, 0.16, 0.2, 1]


def primitive(name, shape, position, scale, color, shadows=True):
    renderer = {"colors": [color]}
    if not shadows:
        renderer["castShadows"] = False
    return {"name": name, "transform": {"position": position, "scale": scale}, "components": [
        {"type": "platform.PrimitiveMesh", "fields": {"shape": shape, "size": [1, 1, 1]}},
        {"type": "platform.MeshRenderer", "fields": renderer}]}


def finish_arch(transform):
    """An arch of primitives where the ride ends: two posts, a chequered banner and a
    chequered line across the road. It has no collider; the rider passes under it."""
    squares = 8
    width = 5.6
    side = width / squares
    children = [primitive("Post Left", "Cylinder", [-3.0, 1.9, 0], [0.3, 3.8, 0.3], WHITE),
                primitive("Post Right", "Cylinder", [3.0, 1.9, 0], [0.3, 3.8, 0.3], WHITE)]
    for row in range(2):
        for i in range(squares):
            x = round(-width / 2 + side * (i + 0.5), 3)
            color = DARK if (i + row) % 2 else WHITE
            # A blob straight down from 3.5 m would lie on the line like a hole in the road.
            children.append(primitive(f"Banner {row} {i}", "Box", [x, round(3.45 + row * side, 3), 0],
                                      [round(side, 3), round(side, 3), 0.12], color, shadows=False))
            children.append(primitive(f"Line {row} {i}", "Box",
                                      [x, 0.01, round((row - 0.5) * side, 3)],
                                      [round(side, 3), 0.02, round(side, 3)], color, shadows=False))
    return {"name": "Finish", "transform": transform, "children": children}

def dumps(value, depth=0, column=0):
    """JSON with two-space indents; short values and arrays of plain values on one line."""
    one = json.dumps(value, separators=(", ", ": "), ensure_ascii=False)
    structured = isinstance(value, (dict, list)) and value
    flat = isinstance(value, list) and all(not isinstance(x, (dict, list)) for x in value)
    if not structured or flat or column + len(one) <= WIDTH:
        return one
    inner = "  " * (depth + 1)
    if isinstance(value, dict):
        parts = []
        for key, item in value.items():
            prefix = json.dumps(key) + ": "
            parts.append(inner + prefix + dumps(item, depth + 1, len(inner) + len(prefix)))
        return "{\n" + ",\n".join(parts) + "\n" + "  " * depth + "}"
    parts = [inner + dumps(item, depth + 1, len(inner)) for item in value]
    return "[\n" + ",\n".join(parts) + "\n" + "  " * depth + "]"


def number(value, where):
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise LevelError(f"{where}: expected a number, got {json.dumps(value)}")
    return float(value)


def vector(value, where):
    if not isinstance(value, list) or len(value) != 3:
        raise LevelError(f"{where}: expected [x, y, z]")
    return [number(v, f"{where}[{i}]") for i, v in enumerate(value)]


def expect_keys(obj, allowed, where):
    if not isinstance(obj, dict):
        raise LevelError(f"{where}: expected an object")
    for key in obj:
        if key not in allowed:
            raise LevelError(f"{where}: unknown field '{key}'")


def bezier_points(waypoints):
    """Cubic Bezier control points through the waypoints, smooth at each one: a waypoint's
    tangent bisects the directions to its neighbours, and each handle reaches a third of the
    way along its own segment, so a curve never overshoots its segment. Collinear waypoints
    give a straight track."""
    n = len(waypoints)
    sub = lambda a, b: [a[i] - b[i] for i in range(3)]
    add = lambda a, b: [a[i] + b[i] for i in range(3)]
    scale = lambda a, s: [a[i] * s for i in range(3)]
    length = lambda a: math.sqrt(sum(c * c for c in a))

    def direction(i):
        if i == 0:
            return normalize(sub(waypoints[1], waypoints[0]))
        if i == n - 1:
            return normalize(sub(waypoints[n - 1], waypoints[n - 2]))
        return normalize(add(normalize(sub(waypoints[i + 1], waypoints[i])),
                             normalize(sub(waypoints[i], waypoints[i - 1]))))

    points = [waypoints[0]]
    for i in range(n - 1):
        third = length(sub(waypoints[i + 1], waypoints[i])) / 3.0
        points.append(add(waypoints[i], scale(direction(i), third)))
        points.append(sub(waypoints[i + 1], scale(direction(i + 1), third)))
        points.append(waypoints[i + 1])
    return [[round(c, 4) for c in p] for p in points]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def normalize(a):
    length = math.sqrt(sum(c * c for c in a))
    return [0.0, 0.0, 0.0] if length <= 1e-5 else [c / length for c in a]


def look_rotation(forward, up):
    """The engine's LookRotation as a quaternion (x, y, z, w): columns right, up, forward."""
    f = normalize(forward)
    r = normalize(cross(up, f))
    u = cross(f, r)
    m00, m01, m02 = r[0], u[0], f[0]
    m10, m11, m12 = r[1], u[1], f[1]
    m20, m21, m22 = r[2], u[2], f[2]
    trace = m00 + m11 + m22
    if trace > 0:
        s = math.sqrt(trace + 1.0) * 2
        w, x, y, z = 0.25 * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s
    elif m00 > m11 and m00 > m22:
        s = math.sqrt(1.0 + m00 - m11 - m22) * 2
        w, x, y, z = (m21 - m12) / s, 0.25 * s, (m01 + m10) / s, (m02 + m20) / s
    elif m11 > m22:
        s = math.sqrt(1.0 + m11 - m00 - m22) * 2
        w, x, y, z = (m02 - m20) / s, (m01 + m10) / s, 0.25 * s, (m12 + m21) / s
    else:
        s = math.sqrt(1.0 + m22 - m00 - m11) * 2
        w, x, y, z = (m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25 * s
    return [x, y, z, w]


def multiply(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz]


def yaw_rotation(degrees):
    half = math.radians(degrees) / 2
    return [0.0, math.sin(half), 0.0, math.cos(half)]


class Author:
    def __init__(self, executable):
        self.executable = executable

    def run(self, *args):
        result = subprocess.run([self.executable, *args], capture_output=True, text=True)
        if result.returncode != 0:
            raise LevelError(f"vantor-author {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def query(self, target, distance):
        return json.loads(self.run("query", target, "--distance", repr(distance)))


def find_author(explicit):
    if explicit:
        return explicit
    if os.environ.get("VANTOR_AUTHOR"):
        return os.environ["VANTOR_AUTHOR"]
    found = sorted(glob.glob(os.path.join(REPO, "build", "*", "apps", "vantor-author",
                                          "vantor-author")), key=os.path.getmtime, reverse=True)
    if not found:
        raise LevelError("no vantor-author found: build the target vantor-author or pass --author")
    return found[0]


def read_description(path):
    where = os.path.relpath(path, REPO)
    try:
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
    except (OSError, ValueError) as e:
        raise LevelError(f"{where}: {e}") from e
    expect_keys(d, DESCRIPTION_KEYS, where)
    for key in ("scene", "track", "objects"):
        if key not in d:
            raise LevelError(f"{where}: missing field '{key}'")
    if not isinstance(d["scene"], str) or not d["scene"]:
        raise LevelError(f"{where}: field 'scene': expected a scene name")
    track = d["track"]
    expect_keys(track, TRACK_KEYS, f"{where}: track")
    waypoints = track.get("waypoints")
    if not isinstance(waypoints, list) or len(waypoints) < 2:
        raise LevelError(f"{where}: track.waypoints: expected at least two [x, y, z] points")
    track["waypoints"] = [vector(p, f"{where}: track.waypoints[{i}]")
                          for i, p in enumerate(waypoints)]
    for key in ("roadHalfWidth", "roadDepth", "colliderWidth"):
        if key in track and number(track[key], f"{where}: track.{key}") <= 0:
            raise LevelError(f"{where}: track.{key}: must be positive")
    for key in ("startingDistance", "distanceToEnd"):
        if key in d:
            number(d[key], f"{where}: {key}")
    if not isinstance(d["objects"], list):
        raise LevelError(f"{where}: field 'objects': expected an array")
    for i, o in enumerate(d["objects"]):
        at = f"{where}: objects[{i}]"
        expect_keys(o, OBJECT_KEYS, at)
        kind = o.get("kind")
        if kind == "attackZone":
            for key in ("from", "to"):
                if key not in o:
                    raise LevelError(f"{at}: an attack zone needs '{key}'")
                number(o[key], f"{at}.{key}")
            if o["to"] <= o["from"]:
                raise LevelError(f"{at}: an attack zone must end after it starts")
        elif kind in KINDS:
            if "at" not in o:
                raise LevelError(f"{at}: missing field 'at' (distance along the track)")
            for key in ("at", "side", "yaw", "lift", "spacing"):
                if key in o:
                    number(o[key], f"{at}.{key}")
            if "count" in o and (not isinstance(o["count"], int) or o["count"] < 1):
                raise LevelError(f"{at}.count: expected a positive integer")
        else:
            raise LevelError(f"{at}.kind: expected one of {', '.join(sorted(KINDS))} or "
                             f"attackZone, got {json.dumps(kind)}")
    route = d.get("route", [])
    if not isinstance(route, list):
        raise LevelError(f"{where}: field 'route': expected an array of [distance, side]")
    for i, step in enumerate(route):
        if not isinstance(step, list) or len(step) != 2:
            raise LevelError(f"{where}: route[{i}]: expected [distance, side]")
        number(step[0], f"{where}: route[{i}][0]")
        number(step[1], f"{where}: route[{i}][1]")
    d["file"] = where
    return d


def rounded(values, digits):
    return [0.0 if abs(v) < 10 ** -digits else round(v, digits) for v in values]


def placement(frame, side, lift, yaw):
    # The track's radial direction points to the rider's left; a positive side is to the right.
    position = [frame["point"][i] - side * frame["radial"][i] + lift * frame["normal"][i]
                for i in range(3)]
    rotation = look_rotation(frame["tangent"], frame["normal"])
    if yaw:
        rotation = multiply(rotation, yaw_rotation(yaw))
    q = rounded(rotation, 6)
    return {"position": rounded(position, 4), "rotation": {"x": q[0], "y": q[1], "z": q[2], "w": q[3]}}


def build(description, author, assets):
    scene = description["scene"]
    track = description["track"]
    scene_file = os.path.join(assets, "scenes", scene + ".json")
    target = scene_file + "#Track"
    os.makedirs(os.path.dirname(scene_file), exist_ok=True)

    with open(scene_file, "w", encoding="utf-8") as f:
        json.dump({"objects": [{"name": "Track", "id": 2}]}, f)
    points = bezier_points(track["waypoints"])
    author.run("new", target, "--force")
    for _ in range((len(points) - 1) // 3 - 1):
        author.run("add-curve", target)
    # A moved joint drags its two handles along, so the joints go first and the handles after.
    order = [i for i in range(len(points)) if i % 3 == 0] + [i for i in range(len(points)) if i % 3]
    for index in order:
        author.run("set-point", target, str(index), *[repr(c) for c in points[index]])
    length = json.loads(author.run("info", target))["length"]

    half_width = float(track.get("roadHalfWidth", 2.6))
    depth = float(track.get("roadDepth", 0.5))
    collider_width = float(track.get("colliderWidth", 2 * half_width + 1.0))
    mesh_folder = os.path.join(assets, "meshes", scene)
    os.makedirs(mesh_folder, exist_ok=True)
    author.run("mesh", "road", target, "--out", os.path.join(mesh_folder, "Road.glb"),
               "--width", repr(half_width), "--height", repr(depth), "--step-length", "1")
    author.run("mesh", "collider", target, "--out", os.path.join(mesh_folder, "Road_Collider.glb"),
               "--box-width", repr(collider_width), "--vertical-offset", "0",
               "--collider-height", "1", "--collider-step-length", "2")

    frames = {}

    def frame(distance, where):
        if distance < 0 or distance > length:
            raise LevelError(f"{where}: distance {distance} lies outside the track (0..{length})")
        if distance not in frames:
            frames[distance] = author.query(target, distance)
        return frames[distance]

    counters = {}

    def next_name(kind, explicit):
        counters[kind] = counters.get(kind, 0) + 1
        return explicit if explicit else f"{KIND_NAMES[kind]} {counters[kind]}"

    rockets, obstacles, zones = [], [], []
    for i, o in enumerate(description["objects"]):
        where = f"{description['file']}: objects[{i}]"
        kind = o["kind"]
        if kind == "attackZone":
            zone = len(zones) // 2 + 1
            for edge, label in (("from", "Enter"), ("to", "Exit")):
                zones.append({"template": "PhaseChanger", "name": f"Attack Zone {zone} {label}",
                              "transform": placement(frame(float(o[edge]), where), 0.0, 0.0, 0.0)})
            continue
        template, default_lift = KINDS[kind]
        count = o.get("count", 1)
        spacing = float(o.get("spacing", 1.5))
        for k in range(count):
            distance = float(o["at"]) + k * spacing
            name = next_name(kind, o.get("name") if count == 1 else None)
            entry = {"template": template, "name": name,
                     "transform": placement(frame(distance, where), float(o.get("side", 0.0)),
                                            float(o.get("lift", default_lift)),
                                            float(o.get("yaw", DEFAULT_YAW.get(kind, 0.0))))}
            (rockets if kind == "rocket" else obstacles).append(entry)

    with open(scene_file, encoding="utf-8") as f:
        document = json.load(f)
    track_object = document["objects"][0]
    track_object["children"] = [
        {"name": "Road", "components": [
            {"type": "platform.MeshFilter", "fields": {"mesh": f"{scene}/Road.glb"}},
            {"type": "platform.MeshRenderer", "fields": {"colors": ROAD_COLORS, "castShadows": False}}]},
        {"name": "Road Collider", "components": [
            {"type": "platform.MeshCollider", "fields": {"mesh": f"{scene}/Road_Collider.glb"}}]}]
    level = {"name": "Level", "components": [{
        "type": "tarvo.Vantor.Gameplay.VantorLevelProperties",
        "fields": {"startingDistance": float(description.get("startingDistance", 0.0)),
                   "distanceToEnd": float(description.get("distanceToEnd", 10.0)),
                   "spline": 2}}]}
    end = max(0.0, length - float(description.get("distanceToEnd", 10.0)))
    objects = [level, track_object,
               finish_arch(placement(frame(end, f"{description['file']}: the finish"), 0.0, 0.0, 0.0))]
    for name, children in (("Rockets", rockets), ("Obstacles", obstacles), ("Attack Zones", zones)):
        if children:
            objects.append({"name": name, "children": children})
    with open(scene_file, "w", encoding="utf-8") as f:
        f.write(dumps({"objects": objects}) + "\n")
    return [os.path.join("scenes", scene + ".json"), os.path.join("meshes", scene, "Road.glb"),
            os.path.join("meshes", scene, "Road_Collider.glb")], length


def close(a, b, tolerance):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y, tolerance) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k], tolerance) for k in a)
    if isinstance(a, float) or isinstance(b, float):
        return isinstance(a, (int, float)) and isinstance(b, (int, float)) and abs(a - b) <= tolerance
    return a == b


def read_glb(path):
    """The JSON part and the typed arrays of a glTF binary file."""
    with open(path, "rb") as f:
        data = f.read()
    json_length, = struct.unpack_from("<I", data, 12)
    document = json.loads(data[20:20 + json_length])
    binary = data[20 + json_length + 8:]
    formats = {5126: "f", 5125: "I", 5123: "H", 5121: "B"}
    widths = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}
    arrays = []
    for accessor in document.get("accessors", []):
        view = document["bufferViews"][accessor["bufferView"]]
        n = accessor["count"] * widths[accessor["type"]]
        code = formats[accessor["componentType"]]
        offset = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
        arrays.append(list(struct.unpack_from(f"<{n}{code}", binary, offset)))
    return document, arrays


def same_file(committed, built):
    """Scenes must match exactly. Meshes may differ in the last bits of their coordinates
    between compilers, so their numbers are compared to a millimetre."""
    if filecmp.cmp(committed, built, shallow=False):
        return True
    if not committed.endswith(".glb"):
        return False
    try:
        a, b = read_glb(committed), read_glb(built)
    except (OSError, ValueError, KeyError, IndexError, struct.error):
        return False
    return close(a[0], b[0], 1e-3) and close(a[1], b[1], 1e-3)


def main(argv):
    parser = argparse.ArgumentParser(description="Build level scenes from level descriptions.")
    parser.add_argument("descriptions", nargs="*", help="tools/levels/<Scene>.json files")
    parser.add_argument("--author", help="the vantor-author executable")
    parser.add_argument("--assets", default=os.path.join(REPO, "assets"), help="content root")
    parser.add_argument("--check", action="store_true",
                        help="build into a temporary folder and compare with the content root")
    parser.add_argument("--pictures", nargs="?", const=os.path.join(REPO, "docs", "images", "levels"),
                        help="also draw each level's top view as <Scene>.svg into this folder "
                             "(default docs/images/levels)")
    args = parser.parse_args(argv)
    paths = args.descriptions or sorted(glob.glob(os.path.join(HERE, "*.json")))
    try:
        author = Author(find_author(args.author))
        descriptions = [read_description(p) for p in paths]
        stale = []
        # Everything is built aside first, so a description that fails leaves the content as
        # it was.
        with tempfile.TemporaryDirectory() as temporary:
            built = []
            for d in descriptions:
                files, length = build(d, author, temporary)
                built.append((d, files, length))
            for d, files, length in built:
                if args.check:
                    stale += [f for f in files if not os.path.exists(os.path.join(args.assets, f))
                              or not same_file(os.path.join(args.assets, f),
                                               os.path.join(temporary, f))]
                    continue
                for f in files:
                    os.makedirs(os.path.dirname(os.path.join(args.assets, f)), exist_ok=True)
                    shutil.copyfile(os.path.join(temporary, f), os.path.join(args.assets, f))
                print(f"{d['scene']}: track {length:.1f} m, wrote {', '.join(files)}")
                if args.pictures:
                    os.makedirs(args.pictures, exist_ok=True)
                    title = d["scene"].replace("_", " ") + (f": {d['title']}" if d.get("title") else "")
                    picture = os.path.join(args.pictures, d["scene"] + ".svg")
                    author.run("svg", os.path.join(args.assets, "scenes", d["scene"] + ".json") + "#Track",
                               "--out", picture, "--title", title,
                               "--road-half-width", repr(float(d["track"].get("roadHalfWidth", 2.6))))
                    print(f"{d['scene']}: drew {os.path.relpath(picture, REPO)}")
        if not args.check:
            return 0
        for f in stale:
            print(f"assets/{f} is not what its description builds; run "
                  f"python3 tools/levels/build_levels.py", file=sys.stderr)
        if not stale:
            print(f"{len(descriptions)} level scenes match their descriptions")
        return 1 if stale else 0
    except LevelError as e:
        print(f"build_levels: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
