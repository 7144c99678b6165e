#!/usr/bin/env python3
"""Checks every quoted #include of the sources against the libraries the build declares.

The build writes layers.json (one entry per library, test-support library, test, benchmark and
fuzz target: its name, kind, folder and the libraries of ours it names as DEPS). The build itself
refuses a DEPS entry that stands higher in the layer table; this check makes sure the DEPS tell
the truth, so that no include can reach a library that is not declared, and thus none that points
up:

- a library includes only its own headers and those of the libraries it declares, and declares no
  library it never includes;
- a test, benchmark or fuzz target includes only its folder's library and what its declared
  libraries stand on, and never another folder's private test helpers (shared helpers belong in a
  test-support library);
- every include names a file of the repository that belongs to a library, and every source file
  belongs to some target.

Usage: check_layers.py <layers.json> [<source root>]
Exits with 1 and one line per finding when something is wrong.
"""

import json
import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".cpp", ".inc")
PRIVATE_FOLDERS = {"test": "tests", "bench": "bench", "fuzz": "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# Top folders that hold our code; anything else (build trees, scripts) is not looked at.
CODE_ROOTS = ("platform", "project", "catalog", "media", "audio", "gpu", "graphics", "engine",
              "export", "speech", "ui", "automation", "app", "soundlibrary", "cli")


def files_in(root, folder, recursive):
    base = os.path.join(root, folder)
    if not os.path.isdir(base):
        return []
    found = []
    if recursive:
        for dirpath, _, names in os.walk(base):
            found += [os.path.join(dirpath, n) for n in names if n.endswith(SOURCE_EXTENSIONS)]
    else:
        found = [os.path.join(base, n) for n in os.listdir(base)
                 if n.endswith(SOURCE_EXTENSIONS) and os.path.isfile(os.path.join(base, n))]
    return [os.path.relpath(f, root) for f in sorted(found)]


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def private_files_of(root, entry, part):
    """A test, benchmark or fuzz target's own sources and the headers of its private folder that
    they include, directly or through each other: each target answers only for what it uses."""
    private = os.path.join(entry["folder"], part) + os.sep
    files = []
    pending = [s for s in entry.get("sources", []) if s.endswith(SOURCE_EXTENSIONS)]
    while pending:
        path = os.path.normpath(pending.pop())
        if path in files or not os.path.isfile(os.path.join(root, path)):
            continue
        files.append(path)
        pending += [i for i in includes_of(root, path) if i.startswith(private)]
    return sorted(files)


class Layout:
    def __init__(self, entries):
        self.entries = entries
        self.by_name = {e["name"]: e for e in entries}
        # Folder -> the library (or test-support library) that owns the headers in it.
        self.owner_of_folder = {}
        for e in entries:
            if e["kind"] in ("library", "support"):
                self.owner_of_folder[e["folder"]] = e["name"]

    def library_folder_of(self, path):
        """The deepest library folder that holds the path, or None."""
        folder = os.path.dirname(path)
        while folder:
            if folder in self.owner_of_folder:
                return folder
            folder = os.path.dirname(folder)
        return None

    def owner(self, path):
        """(library name, private part) for a path: the private part is "tests", "bench" or
        "fuzz" for a file in such a subfolder of the library's folder, else None."""
        folder = self.library_folder_of(path)
        if folder is None:
            return None, None
        rest = os.path.relpath(path, folder).split(os.sep)
        private = rest[0] if len(rest) > 1 and rest[0] in PRIVATE_FOLDERS.values() else None
        return self.owner_of_folder[folder], private

    def closure(self, names):
        seen = set()
        stack = list(names)
        while stack:
            name = stack.pop()
            if name in seen or name not in self.by_name:
                continue
            seen.add(name)
            stack += self.by_name[name]["deps"]
        return seen


def check(root, entries):
    layout = Layout(entries)
    problems = []
    covered = set()

    for e in entries:
        kind, name, folder = e["kind"], e["name"], e["folder"]
        if kind in ("library", "support"):
            files = files_in(root, folder, recursive=False)
        else:
            files = private_files_of(root, e, PRIVATE_FOLDERS[kind])
        covered.update(files)
        folder_library = layout.owner_of_folder.get(folder)
        declared = set(e["deps"])
        reachable = layout.closure(declared) | {folder_library}
        used = set()

        for path in files:
            for include in includes_of(root, path):
                if not os.path.isfile(os.path.join(root, include)):
                    # System and package headers are written with <>; a quoted one must exist.
                    problems.append(f"{path}: includes \"{include}\", which is not a file of "
                                    "the repository (write includes from the repository root)")
                    continue
                owner, private = layout.owner(include)
                if owner is None:
                    problems.append(f"{path}: includes \"{include}\", which belongs to no library")
                    continue
                if private is not None:
                    # Private helpers are for the same folder's own tests, benchmarks or fuzzers.
                    same_part = kind != "library" and kind != "support" and \
                        owner == folder_library and private == PRIVATE_FOLDERS[kind]
                    if not same_part:
                        problems.append(f"{path}: includes \"{include}\", a private helper of "
                                        f"{owner}'s {private}; share it through a test-support "
                                        "library instead")
                    continue
                if owner == name:
                    continue
                used.add(owner)
                if kind in ("library", "support"):
                    if owner not in declared:
                        problems.append(f"{path}: includes \"{include}\" of {owner}, which "
                                        f"{name} does not declare in its DEPS")
                elif owner not in reachable:
                    problems.append(f"{path}: includes \"{include}\" of {owner}, which {name} "
                                    "neither declares nor reaches through its DEPS")

        if kind in ("library", "support"):
            for dep in sorted(declared - used):
                problems.append(f"{name} declares {dep} in its DEPS but includes none of its "
                                "headers")

    for top in CODE_ROOTS:
        for path in files_in(root, top, recursive=True):
            if path not in covered:
                problems.append(f"{path}: belongs to no library, test, benchmark or fuzz target")
    return problems


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    root = argv[2] if len(argv) == 3 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(argv[1], encoding="utf-8") as f:
        entries = json.load(f)
    problems = check(root, entries)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) or declaration(s) break the layering", file=sys.stderr)
        return 1
    print(f"{len(entries)} targets checked: every include is declared and points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
