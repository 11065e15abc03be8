"""A private X server for driving a real window: Xvfb, xdotool and screenshots.

Only the Python standard library and the Debian tools xvfb, xdotool and x11-apps (xwd) are used;
screenshots are read from xwd's dump and written as PNG by hand, so no imaging library is needed.
"""

import ctypes
import os
import shutil
import signal
import struct
import subprocess
import time
import zlib

REQUIRED_TOOLS = ("Xvfb", "xdotool", "xwd")
PR_SET_PDEATHSIG = 1


class TestFailure(Exception):
    """A check of the end-to-end test failed."""


def _die_with_parent():
    # A test runner that kills this script outright must not leave the server or the trainer.
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    except (OSError, AttributeError):
        pass


def missing_tools():
    return [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]


def wait_until(what, condition, timeout=20.0, interval=0.05):
    """Polls condition() until it returns something true; fails naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Image:
    """An RGB picture: width, height and 3 bytes a pixel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        x = max(0, x)
        y = max(0, y)
        width = min(width, self.width - x)
        height = min(height, self.height - y)
        rows = [self.rgb[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Image(width, height, b"".join(rows))

    def paste(self, other, x, y):
        """A copy of this picture with other laid over it at x, y (clipped to this picture)."""
        rgb = bytearray(self.rgb)
        left, right = max(0, x), min(self.width, x + other.width)
        if left < right:
            for row in range(max(0, y), min(self.height, y + other.height)):
                src = ((row - y) * other.width + (left - x)) * 3
                dst = (row * self.width + left) * 3
                rgb[dst:dst + (right - left) * 3] = other.rgb[src:src + (right - left) * 3]
        return Image(self.width, self.height, bytes(rgb))

    def count(self, predicate):
        rgb = self.rgb
        return sum(1 for i in range(0, len(rgb), 3) if predicate(rgb[i], rgb[i + 1], rgb[i + 2]))

    def differs_from(self, other):
        """How many pixels differ between two pictures of the same size."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        a, b = self.rgb, other.rgb
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

    def save_png(self, path):
        raw = b"".join(b"\x00" + self.rgb[row * self.width * 3:(row + 1) * self.width * 3]
                       for row in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def read_xwd(data):
    """Reads a TrueColor ZPixmap dump of xwd (24 or 32 bits a pixel) into an Image."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2:
        raise TestFailure("xwd wrote pixmap format %d, not ZPixmap" % pixmap_format)
    step = bits_per_pixel // 8
    if step not in (3, 4):
        raise TestFailure("xwd wrote %d bits a pixel, not 24 or 32" % bits_per_pixel)
    pixels = data[header_size + ncolors * 12:]

    def byte_of(mask):
        shift = (mask & -mask).bit_length() - 1
        index = shift // 8
        return index if byte_order == 0 else step - 1 - index

    r, g, b = byte_of(red_mask), byte_of(green_mask), byte_of(blue_mask)
    rgb = bytearray(width * height * 3)
    for row in range(height):
        line = pixels[row * bytes_per_line:row * bytes_per_line + width * step]
        start = row * width * 3
        end = start + width * 3
        rgb[start:end:3] = line[r::step]
        rgb[start + 1:end:3] = line[g::step]
        rgb[start + 2:end:3] = line[b::step]
    return Image(width, height, bytes(rgb))


class XSession:
    """An Xvfb server on a free display, ended with everything started through it."""

    def __init__(self, width, height, workdir):
        self.width = width
        self.height = height
        self.workdir = workdir
        self.server = None
        self.display = None
        self.processes = []
        self.runtime_dir = os.path.join(workdir, "xdg-runtime")

    def __enter__(self):
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        read_end, write_end = os.pipe()
        log_name = "xvfb-%dx%d.log" % (self.width, self.height)
        # -displayfd lets the server choose a free display and tell us its number.
        with open(os.path.join(self.workdir, log_name), "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log,
                start_new_session=True, preexec_fn=_die_with_parent)
        os.close(write_end)
        # A server that dies closes the pipe; one that hangs meets the test's overall deadline.
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            self.__exit__(None, None, None)
            raise TestFailure("Xvfb did not start (see %s)" % log_name)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        for process in self.processes:
            stop(process)
        if self.server:
            stop(self.server)
        return False

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # CTest runs the other tests offscreen; this one needs the real X connection.
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        env.update(extra)
        return env

    def start(self, argv, cwd, log_name, **extra_env):
        with open(os.path.join(self.workdir, log_name), "wb") as log:
            process = subprocess.Popen(argv, cwd=cwd, env=self.env(**extra_env), stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True,
                                       preexec_fn=_die_with_parent)
        self.processes.append(process)
        return process

    def xdotool(self, *args, timeout=30, check=True):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(),
                                capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise TestFailure("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                         result.stderr.strip()))
        return result.stdout

    def windows(self, name):
        """Visible windows whose title is exactly name."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                                env=self.env(), capture_output=True, text=True, timeout=30)
        return [int(w) for w in result.stdout.split()]

    def wait_window(self, name, timeout=30):
        return wait_until("a window named %r" % name, lambda: self.windows(name), timeout)[0]

    def wait_no_window(self, name, timeout=30):
        wait_until("the window named %r to close" % name, lambda: not self.windows(name), timeout)

    def window_types(self, window):
        """The window's _NET_WM_WINDOW_TYPE atoms, or None where xprop is not installed."""
        if shutil.which("xprop") is None:
            return None
        result = subprocess.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"],
                                env=self.env(), capture_output=True, text=True, timeout=30)
        return [atom.strip() for atom in result.stdout.partition("=")[2].split(",")]

    def geometry(self, window):
        """x, y, width, height of a window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def click(self, x, y):
        # mousemove --sync waits for a motion event, which never comes when the pointer is
        # already there (xdotool gives up after about 15 s).
        here = dict(item.split(":") for item in self.xdotool("getmouselocation").split()[:2])
        if (int(here["x"]), int(here["y"])) != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", 1)

    def key(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, window, text):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("type", "--delay", 20, text)

    def capture(self, window):
        """The picture of one window as it drew itself."""
        result = subprocess.run(["xwd", "-id", str(window), "-silent"], env=self.env(),
                                capture_output=True, timeout=30)
        if result.returncode != 0:
            raise TestFailure("xwd failed: %s" % result.stderr.decode(errors="replace"))
        return read_xwd(result.stdout)

    def compose(self, windows):
        """The screen with the given windows laid over it, bottom one first.

        Without a window manager, Xvfb's root image can miss a transient dialog that is
        mapped over its parent (it reads black there), while the dialog's own image is
        right; so a picture of several windows is put together from their own images.
        """
        result = subprocess.run(["xwd", "-root", "-silent"], env=self.env(),
                                capture_output=True, timeout=30)
        if result.returncode != 0:
            raise TestFailure("xwd failed: %s" % result.stderr.decode(errors="replace"))
        screen = read_xwd(result.stdout)
        for window in windows:
            x, y, _, _ = self.geometry(window)
            screen = screen.paste(self.capture(window), x, y)
        return screen


def stop(process, grace=5):
    """Ends a process group started by this test: TERM, then KILL after a grace period."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(grace)
