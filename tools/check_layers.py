#!/usr/bin/env python3
"""Checks the include rules that keep the layers apart.

The source tree has three kinds of top-level folder: platform/ (the machine
every program runs on), the shell's application folders (APPLICATION), and
program folders, the shell's siblings over the platform (helpviewer/, and
every other top-level folder with sources that is not in the known list, so
that a new program is covered the day it lands). tests/, fuzz/, bench/ and
tools/ are not checked.

1. Host headers (POSIX, the C library's <*.h>, terminfo, any <dir/name>)
   appear only in platform/host/, platform/terminal/, platform/dos/,
   platform/exec/, the machine and its composition root, and a program folder's main.cpp (that
   program's composition root), and the library headers LIBRARY_HEADER_FILES
   names in the one file each: everything else sees DOS paths, CP437 bytes,
   cells and BIOS keys.
2. Each of the platform's folders includes only the folders PLATFORM_LAYERS
   lists for it: the DOS services, the terminal, memory and the toolkit are
   siblings that know nothing of each other (the toolkit draws through the
   console interface only); the machine puts them together.
3. Application folders do not include platform/terminal/: the shell sees the
   console interface, never the terminal behind it.
4. platform/ includes nothing above it; a program folder includes only
   platform/ and itself; application folders include no program folder.
5. The module graph (a header and its source as one node) has no cycle
   except KNOWN_KNOT, which must stay exactly as it is.
6. A program's rooms include only the rooms PROGRAM_ROOMS lists for them (the
   PC's BIOS and DOS stand on its CPU and never on each other); the program's
   root, its entry and runners, puts them together.
7. A folder's private header (a name ending in _internal.hpp) is included only
   from its own folder.

Usage: tools/check_layers.py [source root]. Prints each violation and exits 1
when there is one.
"""
import os
import re
import sys

APPLICATION = ["startup", "config", "mainmenu", "items", "run", "swap", "links", "utilities",
               "screen"]
NOT_CHECKED = ["tests", "fuzz", "bench", "tools", "docs"]
HOST_HEADER_FOLDERS = ["platform/host", "platform/terminal", "platform/dos", "platform/exec",
                       "platform/machine"]
# Library headers that one file of a program may include besides its main.cpp,
# and why: the file that is that library's only user.
LIBRARY_HEADER_FILES = {
    ("dospc/cpu/pc.cpp", "unicorn/unicorn.h"): "the PC's CPU is the Unicorn engine; pc.cpp alone drives it",
}

# What each of the platform's folders may include besides itself. "platform"
# is the interfaces at its root (console, keys, Pascal strings, code page
# 437), "platform/machine" the machine and the composition root there.
PLATFORM_LAYERS = {
    "platform": set(),
    "platform/host": {"platform"},
    "platform/dos": {"platform", "platform/host"},
    "platform/exec": {"platform", "platform/host", "platform/dos"},
    "platform/memory": {"platform", "platform/host"},
    "platform/terminal": {"platform", "platform/host"},
    "platform/toolkit": {"platform"},
    "platform/machine": {"platform", "platform/host", "platform/dos", "platform/exec",
                         "platform/memory", "platform/terminal", "platform/toolkit"},
}

# The rooms of a program folder and what each may include of the program
# besides itself. The program's root (its main.cpp and runners) may include
# every room.
PROGRAM_ROOMS = {
    "dospc/cpu": set(),
    "dospc/bios": {"dospc/cpu"},
    "dospc/dos": {"dospc/cpu"},
}

# The one cycle of modules, and why it is there: the Shell holds the stack of
# framed windows and the colour scheme, and both take the Shell to draw.
KNOWN_KNOT = {"startup/shell", "mainmenu/framed_window", "screen/colours"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The layer a file belongs to: for platform/ its subfolder, or "platform"
    for the interfaces at its root (console, keys, Pascal strings, code page
    437); for a program its room (such as "dospc/cpu"), or the program's root;
    otherwise the top-level folder."""
    parts = path.split("/")
    if len(parts) > 2 and (parts[0] == "platform" or "/".join(parts[:2]) in PROGRAM_ROOMS):
        return "/".join(parts[:2])
    return parts[0]


def module_of(path):
    return os.path.splitext(path)[0]


def is_host_header(name):
    # The C++ library's own headers have no suffix and no directory.
    return name.endswith(".h") or "/" in name


def top_folders(root):
    """The checked top-level folders: platform/, the application folders and
    every program folder (any other folder holding sources)."""
    tops = []
    for name in sorted(os.listdir(root)):
        full = os.path.join(root, name)
        if (not os.path.isdir(full) or name.startswith((".", "build")) or name in NOT_CHECKED):
            continue
        if name in APPLICATION or name == "platform" or any(
                f.endswith((".cpp", ".hpp")) for _, _, files in os.walk(full) for f in files):
            tops.append(name)
    return tops


def sources(root, tops):
    for top in tops:
        for directory, _, files in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(files):
                if name.endswith((".cpp", ".hpp")):
                    full = os.path.join(directory, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def components(graph):
    """Strongly connected components with more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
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
            if len(component) > 1:
                found.append(component)

    sys.setrecursionlimit(max(1000, 4 * len(graph) + 100))
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def include_problems(path, folder, kind, name, programs):
    """What is wrong with one include of `path` (in layer `folder`)."""
    top = folder.split("/")[0]
    is_program = top in programs
    if kind == "<":
        if not is_host_header(name):
            return []
        allowed = (folder in HOST_HEADER_FOLDERS or (is_program and path == f"{top}/main.cpp")
                   or (path, name) in LIBRARY_HEADER_FILES)
        if allowed:
            return []
        return [f"host header <{name}> outside " + " and ".join(HOST_HEADER_FOLDERS)
                + " and the programs' main.cpp"]
    target = folder_of(name)
    target_top = target.split("/")[0]
    problems = []
    if top == "platform" and target_top == "platform" and target != folder \
            and target not in PLATFORM_LAYERS.get(folder, set()):
        problems.append(f'{folder}/ includes "{name}" from {target}/')
    if top in APPLICATION and target == "platform/terminal":
        problems.append(f'the shell includes the terminal, "{name}"')
    if top == "platform" and target_top != "platform":
        problems.append(f'platform/ includes "{name}" from above it')
    if is_program and target_top not in ("platform", top):
        problems.append(f'the program folder {top}/ includes "{name}"')
    if top in APPLICATION and target_top in programs:
        problems.append(f'the shell includes the program folder {target_top}/, "{name}"')
    if folder in PROGRAM_ROOMS and target_top == top and target != folder \
            and target not in PROGRAM_ROOMS[folder]:
        problems.append(f'{folder}/ includes "{name}" from {target}/')
    if name.endswith("_internal.hpp") and os.path.dirname(name) != os.path.dirname(path):
        problems.append(f'"{name}" is private to {os.path.dirname(name)}/')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    tops = top_folders(root)
    programs = {top for top in tops if top not in APPLICATION and top != "platform"}
    problems = []
    modules = {}
    files = dict(sources(root, tops))
    for path, full in files.items():
        folder = folder_of(path)
        with open(full, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                problems += [f"{path}:{number}: {p}"
                             for p in include_problems(path, folder, kind, name, programs)]
                if kind == "<" or name not in files:
                    continue
                if module_of(name) != module_of(path):
                    modules.setdefault(module_of(path), set()).add(module_of(name))
    knot_seen = False
    for cycle in components(modules):
        knot_seen = knot_seen or KNOWN_KNOT <= cycle
        if cycle != KNOWN_KNOT:
            problems.append("module cycle: " + ", ".join(sorted(cycle)))
    if not knot_seen and KNOWN_KNOT <= {module_of(path) for path in files}:
        problems.append("the known knot " + ", ".join(sorted(KNOWN_KNOT))
                        + " is untied: remove KNOWN_KNOT")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} violation(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
