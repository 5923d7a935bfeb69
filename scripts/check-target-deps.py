#!/usr/bin/env python3
"""Fails when a library target includes a header of another library target that it does not
link, directly or through the targets it links. Every such include would build only by luck of
link order, and would hide a layer's real dependencies from its CMakeLists.txt.

Targets are the vantor_library(...) calls under platform/, commons/, game/ and apps/. A header
belongs to the target of its folder; in a folder with several targets, to the one that compiles
the .cpp of the same name or lists the header itself (a header-only target); a header without
either may belong to any target of its folder)."""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LAYERS = ("platform", "commons", "game", "apps")
KEYWORDS = ("SOURCES", "HEADERS", "DEPS", "PRIVATE_DEPS")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LIBRARY = re.compile(r"vantor_library\(\s*(\w+)(.*?)\)", re.DOTALL)


def read_targets():
    targets = {}
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(ROOT, layer)):
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
            text = re.sub(r"#.*", "", text)
            for name, body in LIBRARY.findall(text):
                lists = {k: [] for k in KEYWORDS}
                current = None
                for word in body.split():
                    if word in KEYWORDS:
                        current = word
                    elif current is not None:
                        lists[current].append(word)
                targets[name] = {
                    "folder": os.path.relpath(folder, ROOT),
                    "sources": lists["SOURCES"] + lists["HEADERS"],
                    "deps": [d for d in lists["DEPS"] + lists["PRIVATE_DEPS"] if d.startswith("vantor_")],
                }
    return targets


def owners_by_file(targets):
    by_folder = {}
    for name, t in targets.items():
        by_folder.setdefault(t["folder"], []).append(name)
    owners = {}
    for folder, names in by_folder.items():
        for entry in os.listdir(os.path.join(ROOT, folder)):
            path = os.path.join(folder, entry)
            stem, ext = os.path.splitext(entry)
            if ext not in (".h", ".cpp", ".hpp", ".in"):
                continue
            if ext == ".in":
                path = os.path.join(folder, stem)  # a configured header, included without .in
                stem = os.path.splitext(stem)[0]
            compiling = [n for n in names
                         if stem + ".cpp" in targets[n]["sources"] or entry in targets[n]["sources"]]
            if not compiling and os.path.exists(os.path.join(ROOT, folder, stem + ".cpp")):
                continue  # compiled by an executable of the folder, not by a library
            owners[path] = compiling or names
    return owners


def closure(targets, name, seen=None):
    seen = set() if seen is None else seen
    for dep in targets.get(name, {}).get("deps", []):
        if dep not in seen:
            seen.add(dep)
            closure(targets, dep, seen)
    return seen


def main():
    targets = read_targets()
    owners = owners_by_file(targets)
    problems = []
    for path, names in sorted(owners.items()):
        if len(names) != 1 or not os.path.exists(os.path.join(ROOT, path)):
            continue  # shared headers are checked through the files that include them
        name = names[0]
        reachable = closure(targets, name) | {name}
        text = open(os.path.join(ROOT, path), encoding="utf-8").read()
        for included in INCLUDE.findall(text):
            if not included.startswith(tuple(layer + "/" for layer in LAYERS)):
                continue
            wanted = owners.get(os.path.normpath(included))
            if wanted is None or reachable.intersection(wanted):
                continue
            problems.append(f"{path} ({name}) includes {included} of {' or '.join(wanted)}, "
                            f"which {name} does not link")
    for p in problems:
        print("target deps: " + p)
    if problems:
        return 1
    print("target deps: every library links the targets it includes from")
    return 0


if __name__ == "__main__":
    sys.exit(main())
