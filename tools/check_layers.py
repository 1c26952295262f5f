#!/usr/bin/env python3
"""Checks the include rules that keep the layers apart.

1. Host headers (POSIX, the C library's <*.h>, terminfo) appear only in
   platform/host/, platform/terminal/, platform/dos/ and the composition root: everything else sees DOS paths, CP437
   bytes, cells and BIOS keys.
2. The toolkit includes neither the terminal nor the DOS services: it draws
   through the console interface only.
3. platform/ includes no folder above it.
4. The folder graph has no cycle except through the edges listed in
   ALLOWED_CYCLE_EDGES, each with its reason.

Usage: tools/check_layers.py [source root]. Prints each violation and exits 1
when there is one.
"""
import os
import re
import sys

APPLICATION = ["startup", "config", "mainmenu", "items", "run", "swap", "links", "utilities",
               "screen", "helpviewer"]
HOST_HEADER_FOLDERS = ["platform/host", "platform/terminal", "platform/dos", "platform/machine"]

# Edges that close a cycle between folders, and why each is there. Every other
# edge must leave the folder graph acyclic. platform/'s root holds two layers:
# the machine (platform/machine* and host.cpp, the composition root) above the
# DOS services, memory, terminal and toolkit, and the interfaces they all share
# (console, keys, Pascal strings, code page 437) below them; the check counts
# them as two nodes, "platform/machine" and "platform".
ALLOWED_CYCLE_EDGES = {
    ("startup", "config"): "the Shell holds the configuration in force",
    ("startup", "items"): "the Shell holds the current item",
    ("startup", "links"): "the Shell holds the link item and the link exit command",
    ("startup", "mainmenu"): "the Shell holds the framed-window stack; start-up opens the main screen",
    ("startup", "screen"): "the Shell holds the colour scheme",
    ("startup", "run"): "start-up enters the item and link run loops",
    ("mainmenu", "config"): "the main menu dispatches to the configuration editor",
    ("mainmenu", "items"): "the main menu dispatches to the item maker, chooser and deleter",
    ("mainmenu", "links"): "the main menu dispatches to the link editor, runner and deleter",
    ("mainmenu", "run"): "the main menu dispatches to the run loops",
    ("mainmenu", "utilities"): "the main menu dispatches to the utilities",
    ("mainmenu", "screen"): "the main screen is drawn with the boxes and colours that every "
                            "screen uses, framed windows included",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    if parts[0] == "platform" and parts[-1].startswith(("machine", "host.")):
        return "platform/machine"
    return parts[0]


def is_host_header(name):
    # The C++ library's own headers have no suffix and no directory.
    return name.endswith(".h") or "/" in name


def sources(root):
    for top in APPLICATION + ["platform"]:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".cpp", ".hpp")):
                    full = os.path.join(directory, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def find_cycle_edges(graph):
    """Edges inside a strongly connected component (Tarjan), i.e. on some cycle."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in graph.get(node, ()):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            components.append(component)

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return {(a, b) for c in components for a in c for b in graph.get(a, ()) if b in c}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = []
    graph = {}
    for path, full in sources(root):
        folder = folder_of(path)
        with open(full, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                where = f"{path}:{number}: "
                kind, name = match.groups()
                if kind == "<":
                    if is_host_header(name) and folder not in HOST_HEADER_FOLDERS:
                        problems.append(where + f"host header <{name}> outside "
                                        + " and ".join(HOST_HEADER_FOLDERS))
                    continue
                target = folder_of(name)
                if folder == "platform/toolkit" and target in ("platform/terminal", "platform/dos"):
                    problems.append(where + f'the toolkit includes "{name}"')
                if folder.startswith("platform") and not target.startswith("platform"):
                    problems.append(where + f'platform/ includes "{name}" from above it')
                if target != folder:
                    graph.setdefault(folder, set()).add(target)
    remaining = {a: {b for b in targets if (a, b) not in ALLOWED_CYCLE_EDGES}
                 for a, targets in graph.items()}
    for a, b in sorted(find_cycle_edges(remaining)):
        problems.append(f"folder cycle through {a} -> {b}")
    for edge in sorted(set(ALLOWED_CYCLE_EDGES) - {(a, b) for a in graph for b in graph[a]}):
        problems.append(f"allowed edge {edge[0]} -> {edge[1]} no longer exists: remove it")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} violation(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
