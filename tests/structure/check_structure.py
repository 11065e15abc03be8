#!/usr/bin/env python3
"""Checks the shape of the source tree: a folder of src/ is one library (or the program) and a
library is one folder, dependencies run one way in the order src/CMakeLists.txt lists the
folders, docs/ARCHITECTURE.md lists exactly these libraries, and no SQL appears outside the
pool store (src/pool/) in src/ or tools/."""

import argparse
import os
import re
import sys

TARGET = re.compile(r"add_(library|executable)\(\s*([A-Za-z0-9_.-]+)\s+(.*?)\)", re.S)
LINKS = re.compile(r"target_link_libraries\(\s*([A-Za-z0-9_.-]+)(.*?)\)", re.S)
ORDER = re.compile(r"foreach\(folder\s+(.*?)\)", re.S)
# A string literal that starts like a statement, or the SQLite C API itself.
SQL_LITERAL = re.compile(
    r'"\s*(SELECT|INSERT\s+(OR\s+\w+\s+)?INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|CREATE\s+(TABLE|'
    r'INDEX|UNIQUE|TEMP)|DROP\s+(TABLE|INDEX)|ALTER\s+TABLE|PRAGMA|BEGIN|COMMIT|ROLLBACK|'
    r'SAVEPOINT|RELEASE|VACUUM|ATTACH)\b', re.I)
SQL_API = re.compile(r"\bsqlite3_\w+|#\s*include\s*<sqlite3\.h>")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check_folders(root, problems):
    src = os.path.join(root, "src")
    order = ORDER.search(read(os.path.join(src, "CMakeLists.txt")))
    if not order:
        problems.append("src/CMakeLists.txt: no foreach(folder ...) listing the folders")
        return {}
    listed = order.group(1).split()
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in sorted(set(folders) - set(listed)):
        problems.append("src/%s is not listed in src/CMakeLists.txt" % folder)
    for folder in sorted(set(listed) - set(folders)):
        problems.append("src/CMakeLists.txt lists %s, which is not a folder" % folder)
    libraries = {}  # library -> folder
    links = {}
    for folder in listed:
        path = os.path.join(src, folder, "CMakeLists.txt")
        if not os.path.exists(path):
            problems.append("src/%s has no CMakeLists.txt" % folder)
            continue
        text = re.sub(r"#.*", "", read(path))
        targets = TARGET.findall(text)
        if len(targets) != 1:
            problems.append("src/%s defines %d targets; a folder is one library"
                            % (folder, len(targets)))
        for kind, name, sources in targets:
            libraries[name] = folder
            for source in sources.split():
                if source.isupper() or source.startswith("$"):
                    continue
                if "/" in source or not os.path.exists(os.path.join(src, folder, source)):
                    problems.append("%s (src/%s) builds %s from outside its folder"
                                    % (name, folder, source))
            listed_sources = set(sources.split())
            for entry in os.listdir(os.path.join(src, folder)):
                if entry.endswith(".cpp") and entry not in listed_sources:
                    problems.append("src/%s/%s is in no library" % (folder, entry))
        for name, deps in LINKS.findall(text):
            links.setdefault(name, set()).update(
                d for d in deps.split() if d.startswith("corvane_"))
    # Dependencies one way: a folder links only libraries of folders listed before it.
    position = {folder: i for i, folder in enumerate(listed)}
    for name, deps in links.items():
        for dep in deps:
            if dep not in libraries:
                problems.append("%s links %s, which no folder of src/ builds" % (name, dep))
            elif position[libraries[dep]] >= position[libraries[name]]:
                problems.append("%s (src/%s) links %s (src/%s), listed after it"
                                % (name, libraries[name], dep, libraries[dep]))
    return libraries


def check_architecture(root, libraries, problems):
    text = read(os.path.join(root, "docs", "ARCHITECTURE.md"))
    rows = re.findall(r"^\|\s*`(corvane[a-z_-]*)`\s*\|\s*`src/([a-z]+)/`\s*\|", text, re.M)
    documented = dict(rows)
    for name, folder in sorted(libraries.items()):
        if documented.get(name) != folder:
            problems.append("docs/ARCHITECTURE.md: no row `%s` | `src/%s/`" % (name, folder))
    for name in sorted(set(documented) - set(libraries)):
        problems.append("docs/ARCHITECTURE.md lists %s, which src/ does not build" % name)


def check_sql(root, problems):
    for top in ("src", "tools"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            relative = os.path.relpath(folder, root)
            if relative == os.path.join("src", "pool") or relative.startswith(
                    os.path.join("src", "pool") + os.sep):
                continue
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                for number, line in enumerate(read(path).splitlines(), 1):
                    code = line.split("//")[0]
                    if SQL_LITERAL.search(code) or SQL_API.search(code):
                        problems.append("%s:%d: SQL outside the store: %s"
                                        % (os.path.relpath(path, root), number, line.strip()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    root = parser.parse_args().root
    problems = []
    libraries = check_folders(root, problems)
    check_architecture(root, libraries, problems)
    check_sql(root, problems)
    for problem in problems:
        print(problem)
    print("%d libraries in %d folders; %d problems" % (len(libraries), len(set(libraries.values())),
                                                        len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
