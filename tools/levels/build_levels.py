#!/usr/bin/env python3
"""Builds level scenes from short level descriptions.

A description (tools/levels/<Scene>.json, documented in docs/CONTENT.md) names the track's
waypoints and places rockets, obstacles and attack zones by distance along the track and
sideways offset. `vantor-author level build` turns each into assets/scenes/<Scene>.json and
assets/meshes/<Scene>/; this script finds the tool and the descriptions and passes them on.

    python3 tools/levels/build_levels.py [--author PATH] [--check] [--pictures [DIR]] [DESCRIPTION ...]

With no descriptions it builds every tools/levels/*.json. --check builds in memory and reports
every generated file that differs from the committed one (exit code 1). --pictures also draws
each level's top view (docs/images/levels/<Scene>.svg). Only the standard library is used.
"""

import argparse
import glob
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def find_author(explicit):
    if explicit:
        return explicit
    if os.environ.get("VANTOR_AUTHOR"):
        return os.environ["VANTOR_AUTHOR"]
    found = sorted(glob.glob(os.path.join(REPO, "build", "*", "apps", "vantor-author",
                                          "vantor-author")), key=os.path.getmtime, reverse=True)
    return found[0] if found else None


def main(argv):
    parser = argparse.ArgumentParser(description="Build level scenes from level descriptions.")
    parser.add_argument("descriptions", nargs="*", help="tools/levels/<Scene>.json files")
    parser.add_argument("--author", help="the vantor-author executable")
    parser.add_argument("--assets", default=os.path.join(REPO, "assets"), help="content root")
    parser.add_argument("--check", action="store_true",
                        help="build in memory and compare with the content root")
    parser.add_argument("--pictures", nargs="?", const=os.path.join(REPO, "docs", "images", "levels"),
                        help="also draw each level's top view as <Scene>.svg into this folder "
                             "(default docs/images/levels)")
    args = parser.parse_args(argv)
    author = find_author(args.author)
    if not author:
        print("build_levels: no vantor-author found: build the target vantor-author or pass "
              "--author", file=sys.stderr)
        return 1
    paths = args.descriptions or sorted(glob.glob(os.path.join(HERE, "*.json")))
    # Paths relative to the repository name the descriptions in messages.
    command = [os.path.abspath(author), "level", "build",
               *[os.path.relpath(os.path.abspath(p), REPO) for p in paths],
               "--assets", os.path.abspath(args.assets)]
    if args.check:
        command.append("--check")
    if args.pictures:
        command += ["--pictures", os.path.abspath(args.pictures)]
    return subprocess.run(command, cwd=REPO).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
