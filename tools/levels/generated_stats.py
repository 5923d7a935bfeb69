#!/usr/bin/env python3
"""Compares generated levels with the hand-made ones, for docs/LEVELS.md.

    python3 tools/levels/generated_stats.py [--count 1000] [--seed 7] [--build build/release]

Runs `vantor check-levels` on the listed levels and `vantor check-levels --generated COUNT`,
reads each offered level's description back from `vantor-author level generate`, and prints a
Markdown table of difficulty, ride time, rockets and obstacles by kind. It draws the difficulty of
every level against its number with the generator's curve (docs/images/levels/generated-difficulty.svg)
and the top views of the first four offered levels (docs/images/levels/Generated_<N>.svg).
Only the standard library is used.
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
KINDS = ["stone", "barrel", "container", "gate", "tank"]

# The generator's curve (game/levels/LevelGenerator.h, DifficultyCurve's defaults).
CURVE = {"first": 21, "start": 6.8, "ceiling": 7.8, "rise": 40.0, "band": 1.0}


def curve(number):
    if number < CURVE["first"]:
        return CURVE["start"]
    return CURVE["start"] + (CURVE["ceiling"] - CURVE["start"]) * (
        1 - math.exp(-(number - CURVE["first"] + 1) / CURVE["rise"]))


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, cwd=REPO)
    return result.stdout, result.stderr, result.returncode


def kinds_of(description):
    counts = {k: 0 for k in KINDS}
    rockets = 0
    for o in description["objects"]:
        if o["kind"] == "rocket":
            rockets += o.get("count", 1)
        elif o["kind"] in counts:
            counts[o["kind"]] += o.get("count", 1)
    return counts, rockets


def summary(values):
    if not values:
        return "-"
    return f"{statistics.mean(values):.1f} ({min(values):.1f}–{max(values):.1f})"


def plot(hand, generated, path):
    width, height, left, bottom = 720, 320, 50, 30
    numbers = [n for n, _ in hand + generated]
    top = max(numbers)
    x = lambda n: left + (n - 1) / max(1, top - 1) * (width - left - 10)
    y = lambda d: height - bottom - (d - 2) / 8 * (height - bottom - 10)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<rect width="{width}" height="{height}" fill="white"/>']
    for d in range(2, 11, 2):
        parts.append(f'<line x1="{left}" y1="{y(d):.1f}" x2="{width - 10}" y2="{y(d):.1f}" '
                     f'stroke="#ddd"/><text x="{left - 6}" y="{y(d) + 4:.1f}" '
                     f'text-anchor="end">{d}</text>')
    band = [(n, curve(n)) for n in range(CURVE["first"], top + 1, max(1, top // 200))]
    upper = " ".join(f"{x(n):.1f},{y(c + CURVE['band']):.1f}" for n, c in band)
    lower = " ".join(f"{x(n):.1f},{y(c - CURVE['band']):.1f}" for n, c in reversed(band))
    parts.append(f'<polygon points="{upper} {lower}" fill="#fde7c8"/>')
    parts.append('<polyline fill="none" stroke="#e8891c" stroke-width="2" points="' +
                 " ".join(f"{x(n):.1f},{y(c):.1f}" for n, c in band) + '"/>')
    for n, d in generated:
        parts.append(f'<circle cx="{x(n):.1f}" cy="{y(d):.1f}" r="1.6" fill="#3b6fd8"/>')
    for n, d in hand:
        parts.append(f'<circle cx="{x(n):.1f}" cy="{y(d):.1f}" r="3" fill="#c0392b"/>')
    parts.append(f'<text x="{left}" y="{height - 8}">level 1</text><text x="{width - 10}" '
                 f'y="{height - 8}" text-anchor="end">level {top}</text>')
    parts.append(f'<text x="{left + 8}" y="16">difficulty: hand-made (red), generated (blue), '
                 f'the curve and its band (orange)</text></svg>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "release"))
    args = parser.parse_args(argv)
    vantor = os.path.join(args.build, "apps", "vantor", "vantor")
    author = os.path.join(args.build, "apps", "vantor-author", "vantor-author")
    images = os.path.join(REPO, "docs", "images", "levels")

    out, _, _ = run([vantor, "check-levels"])
    hand = [json.loads(line) for line in out.splitlines()]
    out, err, code = run([vantor, "check-levels", "--generated", str(args.count),
                          "--seed", str(args.seed)])
    generated = [json.loads(line) for line in out.splitlines()]
    print(err.strip().splitlines()[-1], file=sys.stderr)

    rows = {"hand-made (4–20)": [], "generated": []}
    for c in hand:
        if c["tutorial"]:
            continue
        with open(os.path.join(HERE, c["scene"] + ".json"), encoding="utf-8") as f:
            rows["hand-made (4–20)"].append((c, json.load(f)))
    descriptions = []
    for c in generated:
        text, _, _ = run([author, "level", "generate", "--seed", str(args.seed), "--number",
                          str(c["level"] + 1), "--attempt", str(c["tries"] - 1)])
        descriptions.append(json.loads(text))
        rows["generated"].append((c, descriptions[-1]))

    print("| levels | difficulty | ride (s) | rockets placed | rockets needed | " +
          " | ".join(f"{k}s" for k in KINDS) + " | crossings |")
    print("|---" * (6 + len(KINDS)) + "|")
    for name, entries in rows.items():
        kinds = [kinds_of(d) for _, d in entries]
        cells = [summary([c["difficulty"] for c, _ in entries]),
                 summary([c["seconds"] for c, _ in entries]),
                 summary([c["rocketsPlaced"] for c, _ in entries]),
                 summary([c["rocketsNeeded"] for c, _ in entries])]
        cells += [summary([k[0][kind] for k in kinds]) for kind in KINDS]
        crossings = sum(1 for _, d in entries if "over its own road" in d.get("title", "") or
                        any(w[1] >= 8 for w in d["track"]["waypoints"]))
        cells.append(f"{100 * crossings / len(entries):.0f} %")
        print(f"| {name} ({len(entries)}) | " + " | ".join(cells) + " |")

    plot([(c["level"] + 1, c["difficulty"]) for c in hand],
         [(c["level"] + 1, c["difficulty"]) for c in generated],
         os.path.join(images, "generated-difficulty.svg"))
    with tempfile.TemporaryDirectory() as temporary:
        for d in descriptions[:4]:
            path = os.path.join(temporary, d["scene"] + ".json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(d, f)
            run([author, "level", "build", path, "--assets", os.path.join(temporary, "assets")])
            run([author, "svg", os.path.join(temporary, "assets", "scenes", d["scene"] + ".json") +
                 "#Track", "--out", os.path.join(images, "Generated_" + d["scene"][6:] + ".svg"),
                 "--title", f"Generated level {d['scene'][6:]} (seed {args.seed}): {d['title'][11:]}"])
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
