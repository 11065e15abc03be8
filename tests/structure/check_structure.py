#!/usr/bin/env python3
"""Checks the shape of the source tree: a folder of src/ is one library (or the program) and a
library is one folder, dependencies run one way in the order src/CMakeLists.txt lists the
folders, every `#include "folder/..."` of a library, a tool or a test is of a library it links
(directly or through others), docs/ARCHITECTURE.md lists exactly these libraries, and no SQL
appears outside the pool store (src/pool/) in src/ or tools/."""

import argparse
import glob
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
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SET = re.compile(r"^\s*set\(\s*([A-Za-z0-9_]+)\s+(.*?)\)", re.S | re.M)
GLOB = re.compile(r"file\(\s*GLOB\s+([A-Za-z0-9_]+)\s+(.*?)\)", re.S)
SOURCE_SUFFIXES = (".cpp", ".h")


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
    return libraries, links


def cmake_text(path):
    return re.sub(r"#.*", "", read(path))


def closure(names, links):
    """The libraries that the given ones link, directly or through each other, and themselves."""
    seen = set()
    pending = list(names)
    while pending:
        name = pending.pop()
        if name in seen:
            continue
        seen.add(name)
        pending.extend(links.get(name, ()))
    return seen


def corvane_names(words):
    return {w for w in words if w.startswith("corvane_")}


class Includes:
    """Holds the #include "folder/..." of a target's files to the libraries the target links:
    a folder of src/ is its library, a file of tests/support/ the test library built from it."""

    def __init__(self, root, libraries, links, problems):
        self.root = root
        self.folder_library = {folder: name for name, folder in libraries.items()}
        self.links = links
        self.problems = problems
        self.support = {}  # tests/support/<stem> -> the test library built from <stem>.cpp
        self.support_libraries = set()

    def add_support_library(self, name, sources):
        self.support_libraries.add(name)
        for source in sources:
            stem = os.path.splitext(os.path.basename(source))[0]
            self.support[stem] = name

    def required(self, include):
        """The libraries one of which must be linked for an include, or None for any other."""
        folder = include.split("/")[0]
        if folder in self.folder_library and "/" in include:
            return {self.folder_library[folder]}
        if folder == "support" and os.path.exists(os.path.join(self.root, "tests", include)):
            stem = os.path.splitext(os.path.basename(include))[0]
            # A header without a source of its own comes with the include path of any of them.
            return {self.support[stem]} if stem in self.support else set(self.support_libraries)
        return None

    def check(self, target, own, linked, files, follow):
        """Checks the includes of `files` (paths from the root) against the closure of `linked`;
        includes of `own` (a folder of src/) are the target's own. With `follow`, headers of the
        tests and tools that the files include are checked for the target as well."""
        reach = closure(linked, self.links)
        pending = list(files)
        done = set()
        while pending:
            path = pending.pop()
            if path in done:
                continue
            done.add(path)
            for number, line in enumerate(read(os.path.join(self.root, path)).splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                include = match.group(1)
                local = os.path.normpath(os.path.join(os.path.dirname(path), include))
                wanted = self.required(include)
                if wanted is None:
                    if follow and os.path.isfile(os.path.join(self.root, local)) \
                            and not local.startswith("src" + os.sep):
                        pending.append(local)
                    continue
                if include.split("/")[0] == own or wanted & reach:
                    if follow and include.startswith("support/"):
                        pending.append(os.path.join("tests", include))
                    continue
                self.problems.append("%s:%d: %s includes %s but does not link %s"
                                     % (path, number, target, include,
                                        " or ".join(sorted(wanted))))


def check_library_includes(root, libraries, includes):
    for name, folder in sorted(libraries.items()):
        directory = os.path.join("src", folder)
        files = sorted(os.path.join(directory, f) for f in os.listdir(os.path.join(root, directory))
                       if f.endswith(SOURCE_SUFFIXES))
        includes.check(name, folder, {name}, files, follow=False)


def cmake_targets(root, path, variables, problems):
    """Targets with their sources and corvane_ links in one CMakeLists.txt, after its set() and
    file(GLOB) variables; targets named through a variable (a foreach) are left to the caller."""
    text = cmake_text(path)
    directory = os.path.dirname(os.path.abspath(path))

    def expand(words):
        result = []
        for word in words:
            whole = re.fullmatch(r"\$\{([A-Za-z0-9_]+)\}", word)
            if whole and whole.group(1) in variables:
                result.extend(variables[whole.group(1)])
            else:
                result.append(word)
        return result

    for name, patterns in GLOB.findall(text):
        found = []
        for pattern in patterns.split():
            if pattern == "CONFIGURE_DEPENDS":
                continue
            pattern = pattern.replace("${CMAKE_CURRENT_SOURCE_DIR}", directory)
            found.extend(sorted(glob.glob(pattern)))
        variables[name] = found
    for name, values in SET.findall(text):
        variables[name] = expand(values.split())
    targets = {}
    for kind, name, sources in TARGET.findall(text):
        if "$" in name:
            continue
        files = []
        for source in expand(sources.split()):
            source = source.replace("${CMAKE_CURRENT_SOURCE_DIR}", directory)
            if not os.path.isabs(source):
                source = os.path.join(directory, source)
            if source.endswith(SOURCE_SUFFIXES) and os.path.exists(source):
                files.append(source)
        if not files:
            problems.append("%s: no source of %s found" % (os.path.relpath(path, root), name))
        targets[name] = files
    links = {}
    for name, deps in LINKS.findall(text):
        if "$" not in name:
            links.setdefault(name, set()).update(corvane_names(expand(deps.split())))
    return targets, links


def check_tool_and_test_includes(root, links, includes, problems):
    def relative(paths):
        return [os.path.relpath(p, root) for p in paths]

    variables = {}
    tools, tool_links = cmake_targets(root, os.path.join(root, "tools", "CMakeLists.txt"),
                                      variables, problems)
    for name, files in sorted(tools.items()):
        includes.check(name, None, tool_links.get(name, set()), relative(files), follow=True)

    tests_dir = os.path.join(root, "tests")
    variables = {}
    targets, test_links = cmake_targets(root, os.path.join(tests_dir, "CMakeLists.txt"),
                                        variables, problems)
    links = dict(links)
    links.update(test_links)
    includes.links = links
    for name, files in targets.items():
        if name.startswith("corvane_"):
            includes.add_support_library(name, files)
    for name, files in sorted(targets.items()):
        includes.check(name, None, links.get(name, set()) | {name}, relative(files), follow=True)
    # Each tests/<subsystem>/tst_<name>.cpp links <subsystem>_<name>_libs, else
    # <subsystem>_test_libs; each fuzz target fuzz_<name>_libs.
    for path in sorted(glob.glob(os.path.join(tests_dir, "*", "tst_*.cpp"))):
        subsystem = os.path.basename(os.path.dirname(path))
        name = os.path.basename(path)[len("tst_"):-len(".cpp")]
        libs = variables.get("%s_%s_libs" % (subsystem, name),
                             variables.get("%s_test_libs" % subsystem))
        if libs is None:
            problems.append("%s: no %s_test_libs in tests/CMakeLists.txt"
                            % (os.path.relpath(path, root), subsystem))
            continue
        includes.check("tst_%s_%s" % (subsystem, name), None, corvane_names(libs),
                       relative([path]), follow=True)
    fuzz = {}
    cmake_targets(root, os.path.join(tests_dir, "fuzz", "CMakeLists.txt"), fuzz, problems)
    for path in sorted(glob.glob(os.path.join(tests_dir, "fuzz", "fuzz_*.cpp"))):
        name = os.path.basename(path)[:-len(".cpp")]
        libs = fuzz.get(name + "_libs")
        if libs is None:
            problems.append("%s: no %s_libs in tests/fuzz/CMakeLists.txt"
                            % (os.path.relpath(path, root), name))
            continue
        includes.check(name, None, corvane_names(libs), relative([path]), follow=True)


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


# Text from the pool is never taken for markup: the windows make their labels with PlainLabel
# (src/platform/label.h) and give a tool tip a text of their own or one through PlainToolTip.
NEW_QLABEL = re.compile(r"\bnew\s+QLabel\b")
TOOL_TIP = re.compile(r"setToolTip\((?!QStringLiteral\(\"[^\"%]*\"\)\)|PlainToolTip\()")


def check_plain_text(root, problems):
    for folder, _, files in os.walk(os.path.join(root, "src")):
        if os.path.relpath(folder, root) == os.path.join("src", "platform"):
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            for number, line in enumerate(read(path).splitlines(), 1):
                code = line.split("//")[0]
                if NEW_QLABEL.search(code):
                    problems.append("%s:%d: a QLabel not made by PlainLabel: %s"
                                    % (os.path.relpath(path, root), number, line.strip()))
                if TOOL_TIP.search(code):
                    problems.append("%s:%d: a tool tip that may take text for markup: %s"
                                    % (os.path.relpath(path, root), number, line.strip()))


# The study engine's parts, each including only those before it; the helpers of the library
# (its first entry) are below them all.
STUDY_PARTS = [
    ["answerrules", "engine", "keptfile", "numberindex", "progresslog", "studyrules"],
    ["poolstructure"], ["timeline"], ["memory"], ["memoryfit"], ["questionstates"], ["readiness"],
    ["history"], ["choice"], ["forecast"], ["studymodel"], ["studysession"],
    ["exam", "studyguide", "tutor"],
]
STUDY_INCLUDE = re.compile(r'#\s*include\s*"study/([A-Za-z0-9_]+)\.h"')


def check_study_parts(root, problems):
    rank = {name: i for i, names in enumerate(STUDY_PARTS) for name in names}
    folder = os.path.join(root, "src", "study")
    for entry in sorted(os.listdir(folder)):
        name, ext = os.path.splitext(entry)
        if ext not in (".h", ".cpp"):
            continue
        if name not in rank:
            problems.append("src/study/%s is not placed among the study engine's parts" % entry)
            continue
        for line_number, line in enumerate(read(os.path.join(folder, entry)).splitlines(), 1):
            match = STUDY_INCLUDE.search(line)
            if not match or match.group(1) == name:
                continue
            other = match.group(1)
            if other not in rank:
                problems.append("src/study/%s:%d: includes study/%s.h, not among the parts" % (entry, line_number, other))
            elif rank[other] > rank[name] or (rank[other] == rank[name] and rank[name] > 0):
                problems.append("src/study/%s:%d: includes study/%s.h, a part after it" % (entry, line_number, other))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    root = parser.parse_args().root
    problems = []
    libraries, links = check_folders(root, problems)
    includes = Includes(root, libraries, links, problems)
    check_library_includes(root, libraries, includes)
    check_tool_and_test_includes(root, links, includes, problems)
    check_architecture(root, libraries, problems)
    check_sql(root, problems)
    check_study_parts(root, problems)
    check_plain_text(root, problems)
    for problem in problems:
        print(problem)
    print("%d libraries in %d folders; %d problems" % (len(libraries), len(set(libraries.values())),
                                                        len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
