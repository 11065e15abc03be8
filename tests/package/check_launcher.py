#!/usr/bin/env python3
"""corvane-launch on its own: which study folders it creates or fills, and that it never replaces.

The launcher is copied into a scratch prefix beside a stand-in "corvane" that records the folder
and the arguments it was started with, a stand-in "corvane-pool" whose mark-first-start appends
" (marked)" to the pool, and a small sample folder; each case prepares a home folder, runs the
launcher and compares the study folder with what it should hold: a pool copied from the sample
is marked, the installed sample and a pool that was there are not.

Usage: check_launcher.py --launcher data/corvane-launch
Exit status 0 passed, 1 failed.
"""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

SAMPLE = {"tolvin2.mdb": "sample pool", "NTO-1.rtf": "sample table", "E6-1.bmp": "sample diagram"}
STAND_IN = """#!/bin/sh
pwd > "$HOME/started-in"
echo "$@" > "$HOME/started-with"
"""
TOOL_STAND_IN = """#!/bin/sh
[ "$1" = mark-first-start ] && [ "$2" = --db ] && printf ' (marked)' >> "$3"
"""
COPIED = dict(SAMPLE, **{"tolvin2.mdb": "sample pool (marked)"})

# name, files in ~/Corvane before the start (None: no folder), files expected after it.
CASES = [
    ("no study folder", None, COPIED),
    ("an empty study folder", {}, COPIED),
    ("the student's own pool", {"tolvin2.mdb": "own pool"}, {"tolvin2.mdb": "own pool"}),
    ("an own pool and table", {"tolvin2.mdb": "own pool", "NTO-1.rtf": "own table"},
     {"tolvin2.mdb": "own pool", "NTO-1.rtf": "own table"}),
    ("own files but no pool", {"NTO-1.rtf": "own table", "notes.txt": "mine"},
     dict(COPIED, **{"NTO-1.rtf": "own table", "notes.txt": "mine"})),
]


def write_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)


def read_files(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name)) as source:
            files[name] = source.read()
    return files


def make_prefix(work, launcher):
    prefix = os.path.join(work, "prefix")
    os.makedirs(os.path.join(prefix, "bin"))
    shutil.copy(launcher, os.path.join(prefix, "bin", "corvane-launch"))
    stand_in = os.path.join(prefix, "bin", "corvane")
    with open(stand_in, "w") as out:
        out.write(STAND_IN)
    os.chmod(stand_in, stat.S_IRWXU)
    tool = os.path.join(prefix, "bin", "corvane-pool")
    with open(tool, "w") as out:
        out.write(TOOL_STAND_IN)
    os.chmod(tool, stat.S_IRWXU)
    write_files(os.path.join(prefix, "share", "corvane", "sample"), SAMPLE)
    return prefix


def run_case(work, prefix, name, before, expected):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    folder = os.path.join(home, "Corvane")
    if before is not None:
        write_files(folder, before)
    # Started through a symbolic link from elsewhere, as a menu or PATH entry might.
    link = os.path.join(work, "link-%s" % os.path.basename(home))
    os.symlink(os.path.join(prefix, "bin", "corvane-launch"), link)
    env = dict(os.environ, HOME=home)
    result = subprocess.run([link, "--some-option"], cwd=work, env=env, capture_output=True,
                            text=True, timeout=30)
    problems = []
    if result.returncode != 0:
        problems.append("status %d: %s" % (result.returncode, result.stderr.strip()))
    if not os.path.isdir(folder):
        problems.append("no study folder")
    else:
        found = read_files(folder)
        if found != expected:
            problems.append("the study folder holds %r, expected %r" % (found, expected))
        started = os.path.join(home, "started-in")
        if not os.path.exists(started) or open(started).read().strip() != folder:
            problems.append("the trainer was not started in %s" % folder)
        elif open(os.path.join(home, "started-with")).read().strip() != "--some-option":
            problems.append("the options were not passed on")
    print("%s: %s" % (name, "; ".join(problems) if problems else "ok"))
    return not problems


def run_unwritable_home(work, prefix):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    os.chmod(home, stat.S_IRUSR | stat.S_IXUSR)
    try:
        if os.access(home, os.W_OK):  # root writes anywhere
            print("unwritable home: skipped (running as root)")
            return True
        result = subprocess.run([os.path.join(prefix, "bin", "corvane-launch")], cwd=work,
                                env=dict(os.environ, HOME=home), capture_output=True, text=True,
                                timeout=30)
        ok = result.returncode == 1 and "cannot create the study folder" in result.stderr
        print("unwritable home: %s" % ("ok" if ok else "status %d, %r" % (result.returncode,
                                                                         result.stderr)))
        return ok
    finally:
        os.chmod(home, stat.S_IRWXU)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="corvane-launcher-")
    try:
        prefix = make_prefix(work, args.launcher)
        results = [run_case(work, prefix, *case) for case in CASES]
        results.append(run_unwritable_home(work, prefix))
        installed = read_files(os.path.join(prefix, "share", "corvane", "sample"))
        print("installed sample unchanged: %s" % ("ok" if installed == SAMPLE else installed))
        results.append(installed == SAMPLE)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
