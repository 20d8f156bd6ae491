#!/usr/bin/env python3
"""Fails on any include that goes against the layer order, and on Windows in the platform-free core.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script lives in)

A folder may include its own headers and those of any folder in a lower layer. Folders that
share a layer are peers and do not include each other. A file whose name ends in _win.cpp or
_win.h is Win32 shell; every other source must build without Windows, so it includes neither a
Windows header nor a _win.h one. README.md states the same order in its "Layer order:" line.

Inside sources/, each subfolder is one family of sources (sources/rig/, sources/wsjtx/, ...): a
family includes its own files and the files at the top of sources/, never another family's, so
that a source can be read, changed or removed without touching the others.

Inside one folder, a file (its .h and .cpp taken together) includes no file that includes it
back, however long the way round: a circle leaves no order to read or test the files in.
"""
import pathlib
import re
import sys

# Lowest first; a tuple is one layer of peers.
LAYERS = [("base",), ("system",), ("status",), ("settings",), ("sources", "posting", "update"), ("ui",), ("app",)]
# Folders that hold no program code: tests and benchmarks may include any layer.
OTHER_FOLDERS = {"tests", "bench", "resources", "cmake", "scripts", "docs", "build", "dist"}
WINDOWS_HEADERS = {
    "windows.h", "winsock2.h", "ws2tcpip.h", "winhttp.h", "commctrl.h", "shellapi.h",
    "shlobj.h", "wincrypt.h", "dpapi.h", "shlwapi.h", "objbase.h", "winreg.h", "winuser.h",
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


SOURCES = "sources"


def family_of(parts):
    """The family folder under sources/ a path lies in, or None for a file at its top."""
    return parts[1] if len(parts) > 2 else None


def rank_of(folder):
    for rank, layer in enumerate(LAYERS):
        if folder in layer:
            return rank
    return None


def readme_order_line():
    return "Layer order: " + " → ".join(" | ".join(f"`{f}/`" for f in layer) for layer in LAYERS)


def circle_problems(includes):
    """One problem for each include that closes a circle between the files of one folder.

    includes: {(folder, stem): [(target stem, where), ...]} in a stable order."""
    problems = []
    done, path = set(), []

    def visit(node):
        path.append(node)
        for target, where in includes.get(node, []):
            nxt = (node[0], target)
            if nxt in path:
                way = [n[1] for n in path[path.index(nxt):]] + [target]
                problems.append(f"{where}: include circle in {node[0]}/: {' → '.join(way)}")
            elif nxt not in done:
                visit(nxt)
        path.pop()
        done.add(node)

    for node in sorted(includes):
        if node not in done:
            visit(node)
    return problems


def check(root):
    problems = []
    includes = {}
    root = pathlib.Path(root)
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root)
        folder = rel.parts[0] if len(rel.parts) > 1 else ""
        if folder in OTHER_FOLDERS or folder.startswith("."):
            continue
        own = rank_of(folder)
        if own is None:
            problems.append(f"{rel}: folder '{folder}' has no place in the layer order")
            continue
        platform_free = not path.stem.endswith("_win")
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, name = match.group(1) == '"', match.group(2)
            where = f"{rel}:{number}"
            if platform_free and (name.lower() in WINDOWS_HEADERS or (quoted and name.endswith("_win.h"))):
                problems.append(f"{where}: platform-free file includes {name}")
            if not quoted or "/" not in name:
                continue
            name_path = pathlib.PurePosixPath(name)
            if name_path.parent == pathlib.PurePosixPath(rel.parent.as_posix()) and name_path.stem != path.stem:
                includes.setdefault((rel.parent.as_posix(), path.stem), []).append((name_path.stem, where))
            target = name.split("/", 1)[0]
            theirs = rank_of(target)
            if theirs is None:
                if target in OTHER_FOLDERS:
                    problems.append(f"{where}: program code includes {name}")
                continue
            if theirs > own:
                problems.append(f"{where}: {folder}/ includes {name} from a higher layer")
            elif theirs == own and target != folder:
                problems.append(f"{where}: {folder}/ includes {name} from its peer {target}/")
            elif folder == SOURCES and target == SOURCES:
                mine, theirs_family = family_of(rel.parts), family_of(pathlib.PurePosixPath(name).parts)
                if theirs_family and theirs_family != mine:
                    whose = f"family {mine}/" if mine else "the top of sources/"
                    problems.append(f"{where}: {whose} includes {name} from the family {theirs_family}/")
    problems += circle_problems(includes)
    readme = root / "README.md"
    if readme.is_file() and readme_order_line() not in readme.read_text(encoding="utf-8"):
        problems.append(f"README.md: no line \"{readme_order_line()}\"")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    problems = check(root)
    for problem in problems:
        print(problem)
    print(f"layer order: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
