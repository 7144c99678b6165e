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
  belongs to some target;
- no code outside tests starts a thread but through crl::platform::StartThread
  (platform/threads/thread_start.h), which gives every thread its alternate signal stack, its
  name and its priority.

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
CODE_ROOTS = ("platform", "project", "catalog", "media", "audio", "gpu", "export", "ui", "app")

# Ways of starting a thread without the helper: constructing a std::thread with something to run
# (a temporary or a named variable), any std::jthread, pthread_create and std::async. A
# std::thread that is declared empty, default-constructed or made from StartThread starts
# nothing, and std::thread::id, hardware_concurrency and std::this_thread are no thread at all.
FROM_HELPER = r"(?!\s*[)}])(?!\s*(?:crl::)?(?:platform::)?StartThread\b)"
RAW_THREAD_STARTS = {
    "std::thread": re.compile(r"\bstd::thread\s*(?:\w+\s*)?[({]" + FROM_HELPER),
    "std::jthread": re.compile(r"\bstd::jthread\b"),
    "pthread_create": re.compile(r"\bpthread_create\s*\("),
    "std::async": re.compile(r"\bstd::async\s*\("),
}
# A std::thread member (or a vector of them), and what starts one in place: a constructor's
# member initializer or an emplace into the vector with something other than StartThread.
THREAD_MEMBER = re.compile(r"\bstd::(?:vector\s*<\s*std::)?thread\s*>?\s+(\w+)\s*(?:;|=|\{\s*\})")
THREAD_HELPER = "platform/threads/thread_start.h"
# Files that may start a thread in one named way besides the helper, each for a reason it gives
# beside the call.
RAW_THREAD_ALLOWED = {
    # The crash reporter's thread needs a stack of a fixed size, which std::thread cannot ask for.
    "platform/crash_handlers/crash_capture.cpp": {"pthread_create"},
}
# Tests and their shared helpers may start threads as they like.
TEST_FOLDERS = ("tests", "testing")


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


def without_comments_and_literals(text):
    """The C++ text with comments, string and character literals blanked out (line breaks kept),
    so that words in them are not taken for code."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum()
                                                                       or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren] if open_paren >= 0 else ""
            end = text.find(")" + delimiter + '"', open_paren + 1) if open_paren >= 0 else -1
            end = n if end < 0 else end + len(delimiter) + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def member_start_patterns(names):
    """Patterns that find a thread member started in place, for the given member names."""
    if not names:
        return []
    alternatives = "|".join(sorted(names))
    return [
        re.compile(r"(?<![\w.>:])(?:" + alternatives + r")\s*[({]" + FROM_HELPER),
        re.compile(r"\b(?:" + alternatives + r")\s*\.\s*(?:emplace_back|emplace|push_back)\s*\("
                   + FROM_HELPER),
    ]


def raw_thread_starts(root):
    """One finding per thread started outside the helper in code that is not a test."""
    code_of = {}
    for top in CODE_ROOTS:
        for path in files_in(root, top, recursive=True):
            parts = path.split(os.sep)
            if any(p in TEST_FOLDERS for p in parts[:-1]) or path == THREAD_HELPER:
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                code_of[path] = without_comments_and_literals(f.read())

    # A member declared in a header is started in its source file of the same name, and the
    # other way round.
    members_of_stem = {}
    for path, code in code_of.items():
        stem = os.path.splitext(path)[0]
        members_of_stem.setdefault(stem, set()).update(THREAD_MEMBER.findall(code))

    problems = set()
    for path, code in code_of.items():
        allowed = RAW_THREAD_ALLOWED.get(path, set())
        ways = [(way, pattern) for way, pattern in RAW_THREAD_STARTS.items() if way not in allowed]
        if "std::thread" not in allowed:
            members = members_of_stem[os.path.splitext(path)[0]]
            ways += [("std::thread", pattern) for pattern in member_start_patterns(members)]
        for way, pattern in ways:
            for match in pattern.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                problems.add(f"{path}:{line}: starts a thread with {way}; start it through "
                             f"crl::platform::StartThread ({THREAD_HELPER})")
    return sorted(problems)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    root = argv[2] if len(argv) == 3 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(argv[1], encoding="utf-8") as f:
        entries = json.load(f)
    problems = check(root, entries) + raw_thread_starts(root)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s), declaration(s) or thread start(s) break the layering",
              file=sys.stderr)
        return 1
    print(f"{len(entries)} targets checked: every include is declared and points down, and every "
          "thread starts through the helper")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
