#!/usr/bin/env python3
"""Checks the program's include graph against the map of folders in HACKING.md.

Reads every #include of the C++ under the program's folders, maps each project header it names
to the folder that holds it, and fails when
  - a folder includes one that the map in HACKING.md ("Where things are") does not point it to,
  - the folders include each other in a circle,
  - core/ includes a header that is neither the project's nor the standard C++ library's.
Usage: check_includes.py <source tree>
"""

import re
import sys
from pathlib import Path

# The folders of the program, as the map names them; tests/ and bench/ may include anything.
PROGRAM_FOLDERS = ("app", "mainwindow", "logwindow", "widgets", "platform", "system", "core")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}

# The headers of the C++ standard library up to C++23, with the <cname> forms of the C headers;
# the <name.h> forms are left out, since they are where the operating system's own functions
# come from.
STANDARD_HEADERS = set("""
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
    concepts condition_variable coroutine deque exception execution expected filesystem flat_map
    flat_set format forward_list fstream functional future generator initializer_list iomanip
    ios iosfwd iostream istream iterator latch limits list locale map mdspan memory
    memory_resource mutex new numbers numeric optional ostream print queue random ranges ratio
    regex scoped_allocator semaphore set shared_mutex source_location span spanstream sstream
    stack stacktrace stdexcept stdfloat stop_token streambuf string string_view strstream
    syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
    unordered_set utility valarray variant vector version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def allowed_edges(hacking: Path):
    """The map's arrows: folder -> the folders it may include."""
    text = hacking.read_text(encoding="utf-8")
    section = re.search(r"^## Where things are\n(.*?)(?=^## )", text, re.MULTILINE | re.DOTALL)
    if not section:
        sys.exit(f"{hacking}: no section '## Where things are'")
    edges, current = {}, None
    for line in section.group(1).splitlines():
        entry = re.match(r"^    ([a-z][a-z0-9_]*)/\s", line)
        if entry:
            current = entry.group(1)
        elif not line.startswith("     "):
            current = None  # the end of the block, or an entry that is not a program folder
        if current is None or "→" not in line:
            continue
        targets = re.sub(r"\([^)]*\)", "", line.split("→", 1)[1])  # "(interfaces it implements)"
        edges[current] = set(re.findall(r"([a-z][a-z0-9_]*)/", targets))
    missing = [folder for folder in PROGRAM_FOLDERS if folder not in edges]
    if missing:
        sys.exit(f"{hacking}: the map gives no arrows for {', '.join(f + '/' for f in missing)}")
    return edges


def sources(root: Path):
    for folder in PROGRAM_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield folder, path


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = Path(sys.argv[1]).resolve()
    edges = allowed_edges(root / "HACKING.md")

    files = list(sources(root))
    # A project header by its path below its folder's include directory: the program includes
    # them by name ("Clock.h", "kwin/KWinWindowSystem.h").
    headers = {}
    for folder, path in files:
        if path.suffix in {".h", ".hpp"}:
            headers.setdefault(path.name, []).append((folder, path))

    faults = []
    graph = {folder: {} for folder in PROGRAM_FOLDERS}  # folder -> {included folder: [lines]}
    for folder, path in files:
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            kind, name = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{path.relative_to(root)}:{line}"
            candidates = [
                (f, p) for f, p in headers.get(Path(name).name, [])
                if p.as_posix().endswith("/" + name)
            ]
            if kind == '"' and (path.parent / name).is_file():
                own = (path.parent / name).resolve()
                candidates = [(f, p) for f, p in candidates if p.resolve() == own] or candidates
            if len({p for _, p in candidates}) > 1:
                faults.append(f"{where}: {name} could be any of "
                              + ", ".join(str(p.relative_to(root)) for _, p in candidates))
                continue
            if candidates:
                target = candidates[0][0]
                if target != folder:
                    graph[folder].setdefault(target, []).append(f"{where}: {name}")
            elif folder == "core" and name not in STANDARD_HEADERS:
                faults.append(f"{where}: core/ includes <{name}>, which is not a standard C++ header")

    for folder, targets in graph.items():
        for target, lines in sorted(targets.items()):
            if target not in edges[folder]:
                faults.append(f"{folder}/ includes {target}/, which HACKING.md's map does not "
                              f"allow ({folder}/ → "
                              f"{' '.join(sorted(t + '/' for t in edges[folder])) or 'nothing'}): "
                              + "; ".join(lines))

    # A circle among the folders, found by a depth-first walk.
    state, trail = {}, []

    def walk(folder):
        state[folder] = "open"
        trail.append(folder)
        for target in sorted(graph[folder]):
            if state.get(target) == "open":
                circle = trail[trail.index(target):] + [target]
                faults.append("the folders include each other in a circle: "
                              + " → ".join(f + "/" for f in circle) + " ("
                              + "; ".join(graph[a][b][0] for a, b in zip(circle, circle[1:])) + ")")
            elif target not in state:
                walk(target)
        trail.pop()
        state[folder] = "done"

    for folder in PROGRAM_FOLDERS:
        if folder not in state:
            walk(folder)

    print("folders and what they include:")
    for folder in PROGRAM_FOLDERS:
        print(f"  {folder}/ → {' '.join(t + '/' for t in sorted(graph[folder])) or 'nothing'}")
    sys.stdout.flush()
    if faults:
        for fault in faults:
            print("FAIL: " + fault, file=sys.stderr)
        sys.exit(1)
    print(f"include graph: {len(files)} files, as HACKING.md's map allows, no circle")


if __name__ == "__main__":
    main()
