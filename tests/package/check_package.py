#!/usr/bin/env python3
"""The Debian package, as a student installs it: built, listed, checked by lintian, AppStream and
desktop-file-utils, then unpacked into a scratch root and started from its menu command.

Usage: check_package.py STEP --build BUILD_DIR --work WORK_DIR --version V --app-id ID
STEP is one of
  build      make the package with cpack into WORK_DIR/deb (the other steps use it)
  contents   list it (dpkg-deb -c) and read its fields: files, version, dependencies; the
             libraries the trainer and its chart plugin link (readelf)
  lintian    no errors and no warnings
  metadata   appstreamcli validate and desktop-file-validate on the unpacked files
  firststart the launcher of the unpacked package under Xvfb with a scratch HOME: the study
             folder is created with the sample, the window "Vellacor" appears without Qt Charts
             mapped and greets the student once ("Later" closes the greeting), Study > Progress
             loads the package's chart plugin, and a second start, without a greeting, leaves
             the folder as it is
Exit status 0 passed, 1 failed, 77 skipped (a Debian tool is not installed).
"""

import argparse
import glob
import hashlib
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import TestFailure, XSession, missing_tools, wait_until  # noqa: E402

SKIP = 77
WINDOW_TIMEOUT = 30  # seconds; generous, as the test machine is shared
TOOLS = {
    "build": ["cpack", "dpkg-shlibdeps", "file"],
    "contents": ["dpkg-deb", "readelf"],
    "lintian": ["lintian"],
    "metadata": ["dpkg-deb", "appstreamcli", "desktop-file-validate"],
    "firststart": ["dpkg-deb"],
}
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The progress window's chart, a plugin in the package's private library folder.
CHART_PLUGIN = re.compile(r"^/usr/lib/(.+/)?corvane/(.+/)?libcorvane_chart\.so$")
# Libraries the trainer must not link: the tool's document and Access libraries, and what only
# the progress window's chart and the About picture need, loaded when they open.
NOT_IN_TRAINER = ("libmdb", "libpoppler", "libqpdf", "libquazip", "libQt6Charts", "libQt6OpenGL",
                  "libQt6Svg")


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise TestFailure("%s failed with status %d:\n%s%s" % (
            " ".join(argv), result.returncode, result.stdout, result.stderr))
    return result.stdout


def package_file():
    arch = run(["dpkg", "--print-architecture"]).strip()
    path = os.path.join(ARGS.work, "deb", "corvane_%s_%s.deb" % (ARGS.version, arch))
    check(os.path.exists(path), "no package %s (the step \"build\" makes it)" % path)
    return path


def unpacked():
    """The package unpacked into a fresh scratch root."""
    root = os.path.join(ARGS.work, "root-%s" % ARGS.step)
    shutil.rmtree(root, ignore_errors=True)
    run(["dpkg-deb", "-x", package_file(), root])
    return root


def step_build():
    out = os.path.join(ARGS.work, "deb")
    shutil.rmtree(out, ignore_errors=True)
    run(["cpack", "-G", "DEB", "-B", out, "--config",
         os.path.join(ARGS.build, "CPackConfig.cmake")], cwd=ARGS.build)
    print("built %s" % package_file())


def step_contents():
    deb = package_file()
    listing = run(["dpkg-deb", "-c", deb])
    paths = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
    app = ARGS.app_id
    expected = ["/usr/bin/corvane", "/usr/bin/corvane-pool", "/usr/bin/corvane-launch",
                "/usr/share/applications/%s.desktop" % app,
                "/usr/share/metainfo/%s.metainfo.xml" % app,
                "/usr/share/icons/hicolor/scalable/apps/%s.svg" % app,
                "/usr/share/man/man1/corvane.1.gz", "/usr/share/man/man1/corvane-pool.1.gz",
                "/usr/share/man/man1/corvane-launch.1.gz",
                "/usr/share/corvane/sample/tolvin2.mdb", "/usr/share/corvane/sample/NTO-1.rtf",
                "/usr/share/corvane/sample/E6-1.bmp",
                "/usr/share/doc/corvane/copyright", "/usr/share/doc/corvane/changelog.gz",
                "/usr/share/doc/corvane/README.md",
                "/usr/share/doc/corvane/docs/screenshots/exam-result.png"]
    expected += ["/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, app) for s in ICON_SIZES]
    missing = [path for path in expected if path not in paths]
    plugins = [path for path in paths if CHART_PLUGIN.match(path)]
    if len(plugins) != 1:
        missing.append("the chart plugin /usr/lib/.../corvane/.../libcorvane_chart.so (found %s)"
                       % (plugins or "none"))
    check(not missing, "the package lacks %s" % ", ".join(missing))
    outside = [path for path in paths if not path.startswith("/usr/")]
    check(outside == [], "the package installs outside /usr: %s" % ", ".join(outside))
    executables = {line.split()[-1].lstrip(".") for line in listing.splitlines()
                   if line.startswith("-rwxr-xr-x")}
    check({"/usr/bin/corvane", "/usr/bin/corvane-pool", "/usr/bin/corvane-launch"}
          <= executables, "the programs are not all executable")

    fields = {name: run(["dpkg-deb", "-f", deb, name]).strip()
              for name in ("Package", "Version", "Depends", "Section")}
    check(fields["Package"] == "corvane", "package name %r" % fields["Package"])
    check(fields["Version"] == ARGS.version,
          "package version %r, the build's is %r" % (fields["Version"], ARGS.version))
    depends = [d.split()[0] for d in fields["Depends"].split(", ")]
    # Libraries come from dpkg-shlibdeps; the window's font and the SVG plugins are needed though
    # nothing links them.
    for package in ("fonts-liberation2", "libqt6widgets6", "libsqlite3-0", "libmdb3",
                    "libqt6charts6", "libqt6svg6"):
        check(package in depends, "Depends lacks %s: %s" % (package, fields["Depends"]))

    root = unpacked()
    trainer = needed(os.path.join(root, "usr/bin/corvane"))
    linked = [lib for lib in trainer if lib.startswith(NOT_IN_TRAINER)]
    check(not linked, "the trainer links %s" % ", ".join(linked))
    chart = needed(os.path.join(root, plugins[0].lstrip("/")))
    check(any(lib.startswith("libQt6Charts.so") for lib in chart),
          "the chart plugin does not link Qt Charts: %s" % ", ".join(chart))
    print("contents: %d entries, version %s, depends on %s"
          % (len(paths), fields["Version"], fields["Depends"]))


def needed(path):
    """The shared libraries an ELF file names (DT_NEEDED)."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", path]))


def step_lintian():
    result = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning",
                             package_file()], capture_output=True, text=True)
    print(result.stdout, end="")
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    check(result.returncode == 0 and not tags,
          "lintian reports errors or warnings (status %d):\n%s%s"
          % (result.returncode, "\n".join(tags), result.stderr))
    print("lintian: no errors, no warnings")


def step_metadata():
    root = unpacked()
    app = ARGS.app_id
    metainfo = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % app)
    desktop = os.path.join(root, "usr/share/applications/%s.desktop" % app)
    print(run(["appstreamcli", "validate", "--no-net", metainfo]), end="")
    print(run(["appstreamcli", "validate-tree", "--no-net", root]), end="")
    print(run(["desktop-file-validate", desktop]), end="")

    text = open(metainfo, encoding="utf-8").read()
    check("<id>%s</id>" % app in text, "the metainfo id is not %s" % app)
    check("<launchable type=\"desktop-id\">%s.desktop</launchable>" % app in text,
          "the metainfo does not launch %s.desktop" % app)
    check(re.search(r'<release version="%s"' % re.escape(ARGS.version), text),
          "the metainfo has no release %s" % ARGS.version)
    entry = dict(line.split("=", 1) for line in open(desktop, encoding="utf-8")
                 if "=" in line and not line.startswith("#"))
    check(entry.get("Icon", "").strip() == app, "the menu entry's icon is not %s" % app)
    check(entry.get("Exec", "").strip() == "corvane-launch",
          "the menu entry does not run corvane-launch")
    check(entry.get("Categories", "").strip() == "Education;HamRadio;",
          "the menu entry's categories are %r" % entry.get("Categories"))
    check(entry.get("Keywords", "").strip(), "the menu entry has no keywords")
    for program in ("corvane", "corvane-pool"):
        shown = run([os.path.join(root, "usr/bin", program), "--version"]).strip()
        check(shown == "%s %s" % (program, ARGS.version),
              "%s --version says %r" % (program, shown))
    for size in ICON_SIZES:
        with open(os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png"
                               % (size, size, app)), "rb") as png:
            header = png.read(24)
        check(header[:8] == b"\x89PNG\r\n\x1a\n"
              and struct.unpack(">II", header[16:24]) == (size, size),
              "the %d pixel icon is not a PNG of that size" % size)
    print("metadata: valid; id, icon, launcher, categories and version %s agree" % ARGS.version)


def snapshot(folder):
    """Every file of a folder with a digest of its bytes."""
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as source:
            files[name] = hashlib.sha256(source.read()).hexdigest()
    return files


def mapped(pid):
    """The files a process has mapped."""
    with open("/proc/%d/maps" % pid, encoding="utf-8") as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


def open_progress(session, process, main, root):
    """Study > Progress...: the chart plugin of the package is loaded then, Qt Charts not before."""
    charts = [path for path in mapped(process.pid) if "libQt6Charts" in path]
    check(not charts, "Qt Charts is mapped before the progress window opens: %s" % charts)
    session.xdotool("windowfocus", "--sync", main)
    session.xdotool("key", "--clearmodifiers", "alt+s")
    wait_until("the Study menu", lambda: [w for w in session.xdotool(
        "search", "--onlyvisible", "--pid", process.pid, check=False).split()
        if int(w) != main], WINDOW_TIMEOUT)
    session.xdotool("key", "p")
    progress = wait_until("the progress window", lambda: session.windows("Progress"),
                          WINDOW_TIMEOUT)[0]
    plugins = [os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(root, "usr/lib"))
               for name in names if name == "libcorvane_chart.so"]
    check(len(plugins) == 1, "the package holds the chart plugin %d times" % len(plugins))
    plugin = os.path.realpath(plugins[0])
    wait_until("the package's chart plugin to be loaded", lambda: plugin in mapped(process.pid),
               WINDOW_TIMEOUT)
    session.key(progress, "alt+c")
    wait_until("the progress window to close", lambda: not session.windows("Progress"),
               WINDOW_TIMEOUT)


def start_and_close(session, launcher, home, log_name, root=None, greeted=False):
    """Starts the launcher as the menu does, waits for the trainer's window, closes the
    first-start greeting with "Later" when one is expected (and checks that none shows
    otherwise), opens the progress window when given the package's root, ends it by File > Exit
    and returns the folder the trainer ran in."""
    env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache")}
    process = session.start([launcher], "/", log_name, **env)

    def window():
        if process.poll() is not None:
            raise TestFailure("the trainer ended early with status %d (see %s)"
                              % (process.returncode, os.path.join(ARGS.work, log_name)))
        return session.windows("Vellacor")

    main = wait_until("the trainer window \"Vellacor\"", window, WINDOW_TIMEOUT)[0]
    if greeted:
        greeting = session.wait_window("Corvane", WINDOW_TIMEOUT)
        session.key(greeting, "Escape")
        session.wait_no_window("Corvane", WINDOW_TIMEOUT)
    else:
        time.sleep(1)
        check(not session.windows("Corvane"), "a start on a greeted folder greets again")
    # The launcher has become the trainer (exec): its folder and program are the package's.
    cwd = os.readlink("/proc/%d/cwd" % process.pid)
    exe = os.readlink("/proc/%d/exe" % process.pid)
    if root:
        open_progress(session, process, main, root)
    session.xdotool("windowfocus", "--sync", main)
    session.xdotool("key", "--clearmodifiers", "alt+f")
    wait_until("the File menu", lambda: [w for w in session.xdotool(
        "search", "--onlyvisible", "--pid", process.pid, check=False).split()
        if int(w) != main], WINDOW_TIMEOUT)
    session.xdotool("key", "x")
    try:
        status = process.wait(WINDOW_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise TestFailure("the trainer did not end after File > Exit")
    check(status == 0, "File > Exit ended the trainer with status %d" % status)
    return cwd, exe


def step_firststart():
    missing = missing_tools()
    if missing:
        print("SKIPPED: needs Xvfb, xdotool and xwd (Debian packages xvfb, xdotool, x11-apps); "
              "missing: %s" % ", ".join(missing))
        return SKIP
    root = unpacked()
    launcher = os.path.join(root, "usr/bin/corvane-launch")
    sample = snapshot(os.path.join(root, "usr/share/corvane/sample"))
    home = os.path.join(ARGS.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    folder = os.path.join(home, "Corvane")
    real_folder = os.path.realpath(folder)  # what /proc shows where a link leads there

    with XSession(1280, 1024, ARGS.work) as session:
        cwd, exe = start_and_close(session, launcher, home, "firststart-1.log", root, greeted=True)
        check(os.path.isdir(folder), "the first start did not create %s" % folder)
        check(cwd == real_folder, "the trainer ran in %s, not in %s" % (cwd, folder))
        check(exe == os.path.realpath(os.path.join(root, "usr/bin/corvane")),
              "the launcher started %s, not the package's trainer" % exe)
        first = snapshot(folder)
        # The pool is the sample's, marked by the launcher and the mark dropped by the greeting.
        copied = {name: digest for name, digest in first.items() if name in sample}
        check(set(copied) == set(sample), "the study folder does not hold the sample: %s"
              % sorted(set(sample) - set(first)))
        check({name: d for name, d in copied.items() if name != "tolvin2.mdb"}
              == {name: d for name, d in sample.items() if name != "tolvin2.mdb"},
              "the study folder's files differ from the sample's")
        print("first start: %s created with the %d files of the sample, window shown, the "
              "chart plugin loaded by the progress window" % (folder, len(sample)))

        cwd, _ = start_and_close(session, launcher, home, "firststart-2.log")
        check(cwd == real_folder, "the second start ran in %s" % cwd)
        second = snapshot(folder)
        check(second == first, "the second start changed the study folder: %s" % sorted(
            name for name in set(first) | set(second) if first.get(name) != second.get(name)))
        print("second start: the study folder is as the first left it")
    return 0


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=sorted(TOOLS))
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--app-id", required=True)
    ARGS = parser.parse_args()
    ARGS.build = os.path.abspath(ARGS.build)
    ARGS.work = os.path.abspath(ARGS.work)
    missing = [tool for tool in TOOLS[ARGS.step] if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: needs %s (scripts/setup installs them)" % ", ".join(missing))
        return SKIP
    os.makedirs(ARGS.work, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        return globals()["step_" + ARGS.step]() or 0
    except TestFailure as failure:
        print("FAILED: %s" % failure)
        return 1


if __name__ == "__main__":
    sys.exit(main())
