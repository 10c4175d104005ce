#!/usr/bin/env python3
"""Checks the include order of the engine's folders and of the career files.

Usage: include_floors.py [--part classes|career] CHECKOUT

classes: the folders of Classes/ stand in the floors that ZEL_FLOORS lists in
  Classes/CMakeLists.txt, bottom up; a file includes only its own folder and
  the folders below it. Folders that reach each other in a circle are named.
career: no two files of app/career reach each other through their includes.

Both parts run without --part. Prints one line per finding; exit 1 on any."""

import os
import re
import sys
from collections import defaultdict

from shown_text import ArgumentParser, shown

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FLOORS = re.compile(r'set\(\s*ZEL_FLOORS\b([^)]*)\)')
SOURCE_SUFFIXES = (".h", ".cpp")


def includes(path):
    """(line number, included name) of every quoted include of a file."""
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def source_files(folder, unlisted):
    """The sources under a folder; a folder below that cannot be listed goes to unlisted, its error."""
    for base, dirs, files in os.walk(folder, onerror=unlisted.append):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def circles(graph):
    """The strongly connected groups of more than one node, each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            group = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                group.append(other)
                if other == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(max(sys.getrecursionlimit(), 10 * len(graph) + 100))
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(found)


def read_floors(root):
    path = os.path.join(root, "Classes", "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    match = FLOORS.search(text)
    if not match:
        return None
    words = []
    for line in match.group(1).splitlines():
        words += line.split("#", 1)[0].split()
    return words


def check_classes(root):
    findings = []
    classes = os.path.join(root, "Classes")
    folders = sorted(d for d in os.listdir(classes) if os.path.isdir(os.path.join(classes, d)))
    floors = read_floors(root)
    if floors is None:
        return ["Classes/CMakeLists.txt: no ZEL_FLOORS list"]
    height = {folder: level for level, folder in enumerate(floors)}
    for folder in folders:
        if folder not in height:
            findings.append(f"Classes/{folder}: not in the ZEL_FLOORS list of Classes/CMakeLists.txt")

    graph = defaultdict(set)
    first_include = {}
    unlisted = []
    for folder in folders:
        graph[folder]
        for path in source_files(os.path.join(classes, folder), unlisted):
            shown = os.path.relpath(path, root)
            for number, name in includes(path):
                target = name.split("/")[0]
                if "/" not in name or target not in folders or target == folder:
                    continue
                graph[folder].add(target)
                first_include.setdefault((folder, target), f"{shown}:{number}")
                if folder in height and target in height and height[target] > height[folder]:
                    findings.append(f'{shown}:{number}: includes "{name}" from {target}, '
                                    f"a floor above {folder}")
    for error in unlisted:
        findings.append(f"{os.path.relpath(error.filename, root)}: the folder cannot be listed ({error.strerror})")
    for group in circles(graph):
        edges = [f"{a}->{b} ({first_include[(a, b)]})"
                 for a in group for b in sorted(graph[a]) if b in group]
        findings.append("folders in a circle: " + " ".join(group) + ": " + ", ".join(edges))
    return findings


def check_career(root):
    career = os.path.join(root, "app", "career")
    if not os.path.isdir(career):
        return []
    files = [name for name in sorted(os.listdir(career)) if name.endswith(SOURCE_SUFFIXES)]
    units = {os.path.splitext(name)[0] for name in files}
    graph = defaultdict(set)
    for name in files:
        unit = os.path.splitext(name)[0]
        graph[unit]
        for _, included in includes(os.path.join(career, name)):
            if "/" in included and not included.startswith("career/"):
                continue
            target = os.path.splitext(included.split("/")[-1])[0]
            if target in units and target != unit:
                graph[unit].add(target)
    return ["app/career files in a circle: " + " ".join(group) for group in circles(graph)]


def main(argv):
    parser = ArgumentParser(prog="include_floors.py", description=__doc__.splitlines()[0])
    parser.add_argument("--part", choices=("classes", "career"))
    parser.add_argument("root")
    args = parser.parse_args(argv)
    findings = []
    if args.part in (None, "classes"):
        findings += check_classes(args.root)
    if args.part in (None, "career"):
        findings += check_career(args.root)
    for line in findings:
        print(shown(line))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
