#!/usr/bin/env python3
"""The real trainer in a real window: starts corvane under its own Xvfb and drives it with xdotool.

Every place clicked is a control's design position in twips, turned into pixels from the corner
of the window's client area (below the menu bar), as a student would find it on the screen.

Usage: e2e_trainer.py --app build/src/corvane --sample build/sample --out build/e2e-screenshots
                      [--tool build/tools/corvane-pool --pools ../shared/data/pools]
Exit status 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or xwd are not installed).
"""

import argparse
import contextlib
import datetime
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
from xsession import TestFailure, XSession, missing_tools, wait_until  # noqa: E402

SKIP = 77
RUNNING = []  # the trainers started, for a picture of each on failure
DEADLINE = 240       # seconds for the whole test, below CTest's TIMEOUT
# The forms of Learn's line that says why a question is asked.
WHY_FORMS = (r"^(New question: \d+ of \d+ not yet seen(, about (a|\d+ days?) at your pace)?"
             r"(\.|; your (miss comes|\d+ misses come) back after, or now with Missed first \(Alt\+M\)\.|"
             r"; before the exam new questions are worth more than your (miss|\d+ misses), which Missed first "
             r"\(Alt\+M\) asks now\.)|Review: answered (right|wrong) "
             r"(today|yesterday|\d+ days ago)\.|Missed first: (\d+|no) more after this one\.)$")
WINDOW_TIMEOUT = 30  # seconds; generous, as the test machine is shared
TWIPS_PER_PX = 15    # at Qt's 96 logical DPI
CLIENT_TWIPS = (8040, 5640)
CHOICE_TOPS = (2520, 3120, 3720, 4320)
HINT_NUMBER = "T1A02"    # a question of the sample pool that has a hint
FIGURE_NUMBER = "E6B12"  # a question of the sample pool with a diagram


def px(twips):
    # The trainer rounds each twips value to logical pixels on its own (TwipsToPx).
    return int(round(twips / TWIPS_PER_PX))


def is_blue(r, g, b):
    # Drill paints the right answer (0, 0, 255); anti-aliased edges blend it with white.
    return b >= 200 and r <= 70 and g <= 70


def is_red(r, g, b):
    # "Show Picture" is red; the style lightens it a little.
    return r >= 200 and g <= 150 and b <= 150


def is_dark(r, g, b):
    return r + g + b <= 3 * 110


class Trainer:
    """One running trainer and its main window, addressed in design twips."""

    def __init__(self, session, folder, log_name, scale=1, **env):
        self.session = session
        self.folder = folder
        self.scale = scale
        self.log_name = log_name
        RUNNING.append(self)
        # The study windows say what they show on their log, for the waits below.
        env.setdefault("QT_LOGGING_RULES", "qt.qpa.*=false;corvane.*.info=true")
        self.process = session.start([ARGS.app], folder, log_name, **env)
        self.window = self.wait("the trainer window \"Vellacor\"",
                                lambda: session.windows("Vellacor"))[0]
        x, y, width, height = session.geometry(self.window)
        client_width, client_height = (px(t) * scale for t in CLIENT_TWIPS)
        if width < client_width or height <= client_height:
            raise TestFailure("window %dx%d is smaller than the client area %dx%d"
                              % (width, height, client_width, client_height))
        # The menu bar is the part of the window above the fixed-size client area.
        self.origin = (x, y)
        self.menu_height = height - client_height
        self.size = (width, height)

    def save_failure(self):
        """On a failure, the window as it was, for the person reading the log."""
        try:
            if self.process.poll() is None:
                save(self.picture(), "failure-%s.png" % self.log_name.replace(".log", ""))
        except Exception:
            pass

    def alive(self):
        if self.process.poll() is not None:
            raise TestFailure("the trainer ended early with status %d" % self.process.returncode)
        return True

    def wait(self, what, condition, timeout=WINDOW_TIMEOUT):
        return wait_until(what, lambda: self.alive() and condition(), timeout)

    def log_lines(self):
        with open(os.path.join(self.session.workdir, self.log_name), errors="replace") as log:
            return log.read().splitlines()

    def wait_log(self, what, pattern, after=0, timeout=WINDOW_TIMEOUT):
        """Waits for a line of the trainer's log, later than line `after`, that matches pattern;
        returns its match and its line number."""
        expression = re.compile(pattern)

        def found():
            lines = self.log_lines()
            for number in range(after, len(lines)):
                match = expression.search(lines[number])
                if match:
                    return match, number + 1
            return None
        return self.wait(what, found, timeout)

    # Positions: a rectangle in the window's own picture, a point on the screen.
    def rect(self, left, top, width, height):
        s = self.scale
        return (px(left) * s, self.menu_height + px(top) * s, px(width) * s, px(height) * s)

    def point(self, left, top, width, height):
        x, y, w, h = self.rect(left, top, width, height)
        return self.origin[0] + x + w // 2, self.origin[1] + y + h // 2

    def click(self, left, top, width, height):
        self.session.click(*self.point(left, top, width, height))

    def picture(self):
        return self.session.capture(self.window)

    def region(self, rect, picture=None):
        return (picture or self.picture()).crop(*rect)

    def log_mark(self):
        """Where the log ends now: what an action brings comes after it."""
        return len(self.log_lines())

    def wait_showing(self, what, mark, number=None):
        """Waits for the window to say on its log, after line `mark`, that it shows a question
        (`number` when given, in any case); returns the number shown."""
        pattern = r"trainer: showing (%s)$" % ("(?i:%s)" % re.escape(number) if number else r"\S+")
        return self.wait_log(what, pattern, mark)[0].group(1)

    def focus(self):
        self.session.xdotool("windowfocus", "--sync", self.window)

    def dialog(self):
        """Waits for the message or input box titled "Corvane" and returns it."""
        box = self.wait("a box titled \"Corvane\"", lambda: self.session.windows("Corvane"))[0]
        check_dialog(self.session, box)
        return box

    def close_dialog(self, box, screenshot=None):
        if screenshot:
            save(self.session.compose([self.window, box]), screenshot,
                 bounding(self.screen_rect(), self.session.geometry(box)))
        self.session.key(box, "Return")
        self.wait("the box \"Corvane\" to close", lambda: not self.session.windows("Corvane"))

    def screen_rect(self):
        return self.origin + self.size

    def click_next_arrow(self):
        # Data1 at 2880,5040 2895x375 ends in the arrows > and >|, each 18 pixels wide.
        x, y, w, h = self.rect(2880, 5040, 2895, 375)
        arrow = 18 * self.scale
        self.session.click(self.origin[0] + x + w - arrow - arrow // 2,
                           self.origin[1] + y + h // 2)

    def one_blue_row(self):
        """The blue pixels of each choice row, when exactly one row is blue."""
        rows = self.blue_per_row()
        return rows if sum(1 for n in rows if n >= 15) == 1 else None

    def blue_per_row(self):
        picture = self.picture()
        return [self.region(self.rect(1560, top, 6135, 495), picture).count(is_blue)
                for top in CHOICE_TOPS]

    def finish(self, timeout=WINDOW_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except Exception:
            raise TestFailure("the trainer did not end within %d s" % timeout)


def bounding(a, b):
    left, top = min(a[0], b[0]), min(a[1], b[1])
    right, bottom = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return left, top, right - left, bottom - top


def save(picture, name, rect=None):
    os.makedirs(ARGS.out, exist_ok=True)
    if rect:
        picture = picture.crop(*rect)
    picture.save_png(os.path.join(ARGS.out, name))


def check_dialog(session, box):
    # An ordinary dialog to the window system, so screen readers and window managers treat it so.
    types = session.window_types(box)
    check(types is None or "_NET_WM_WINDOW_TYPE_DIALOG" in types,
          "the box titled \"Corvane\" is no dialog window: %s" % types)


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def copy_sample(destination):
    os.makedirs(destination)
    for name in os.listdir(ARGS.sample):
        source = os.path.join(ARGS.sample, name)
        # The build's own files (Makefile, CMakeFiles) are no part of the sample folder.
        if os.path.isfile(source) and (name.endswith((".mdb", ".bmp", ".rtf"))):
            shutil.copy2(source, destination)
    check(os.path.exists(os.path.join(destination, "tolvin2.mdb")),
          "no tolvin2.mdb in %s: build the sample first" % ARGS.sample)


def verify_client_origin(trainer):
    """The menu bar height taken from the geometry must put the top border of the topic frame
    (Shape3, 120,360 twips) exactly where the picture shows it."""
    x, y, _, _ = trainer.rect(120 + 1000, 360, 0, 0)
    found = []

    def border_in_place():
        # A slow start (a sanitizer build, a busy machine) may not have painted the window yet.
        picture = trainer.picture()
        found[:] = [row for row in range(y - 6 * trainer.scale, y + 6 * trainer.scale)
                    if is_dark(*picture.pixel(x, row))]
        return found and abs(found[0] - y) <= trainer.scale and len(found) < 6 * trainer.scale

    try:
        wait_until("the topic frame to be painted", border_in_place, timeout=30.0, interval=0.2)
    except TestFailure:
        check(False, "the topic frame's top border is not at y=%d of the window (dark rows: %s); "
              "menu bar height taken as %d" % (y, found, trainer.menu_height))


def run_main_session(session, work):
    folder = os.path.join(work, "pool")
    copy_sample(folder)
    trainer = Trainer(session, folder, "trainer.log")
    print("window at %s size %s, menu bar %d px" % (trainer.origin, trainer.size,
                                                     trainer.menu_height))
    verify_client_origin(trainer)
    trainer.focus()

    number = trainer.rect(360, 1560, 615, 285)  # Label12 lies over the hidden Text1
    trainer.wait("the first question to show",
                 lambda: trainer.region(number).count(is_dark) > 0)
    save(trainer.picture(), "main-quiz.png")
    check(max(trainer.blue_per_row()) == 0, "Quiz mode shows a blue choice")

    first, _ = trainer.wait_log("the first question to be current", r"trainer: showing (\S+)$")
    mark = trainer.log_mark()
    trainer.click_next_arrow()
    shown = trainer.wait_showing("the next arrow to show another question", mark)
    check(shown != first.group(1), "the next arrow stayed on %s" % shown)
    print("next arrow: %s after %s" % (shown, first.group(1)))

    # A click on the top choice row answers; the verdict comes in a box titled "Corvane".
    trainer.click(1560, CHOICE_TOPS[0], 6135, 495)
    trainer.close_dialog(trainer.dialog(), "message-box.png")
    print("choice: a box titled Corvane came and closed with Enter")

    # Drill: Option2 inside Frame1 (240,3960) at 120,480.
    trainer.click(240 + 120, 3960 + 480, 615, 255)
    rows = trainer.wait("one choice to turn blue in Drill mode", trainer.one_blue_row)
    blue_row = max(range(4), key=lambda i: rows[i])
    check(sorted(rows)[-2] <= 2, "more than one choice is blue: %s" % rows)
    print("drill: blue pixels per row %s" % rows)
    save(trainer.picture(), "main-drill.png")
    # The blue choice is the right one: answering it moves on to the next question.
    mark = trainer.log_mark()
    trainer.click(1560, CHOICE_TOPS[blue_row], 6135, 495)
    trainer.close_dialog(trainer.dialog())
    trainer.wait_showing("the blue (right) choice to move on", mark)
    print("drill: the blue choice was right and moved on")
    # Back to Quiz: Option1 at 120,240 inside Frame1; no choice is blue then.
    trainer.click(240 + 120, 3960 + 240, 615, 255)
    trainer.wait("the blue choice to turn black in Quiz mode",
                 lambda: max(trainer.blue_per_row()) == 0)

    # Search for a diagram question and open its picture.
    search(trainer, FIGURE_NUMBER)
    button = trainer.rect(1560, 1440, 855, 615)  # "Show Picture", red
    trainer.wait("\"Show Picture\" to show",
                 lambda: trainer.region(button).count(is_red) > 100)
    trainer.click(1560, 1440, 855, 615)
    picture_window = trainer.wait("the picture window",
                                  lambda: session.windows("Use This Picture"))[0]
    trainer.wait("the diagram to be drawn",
                 lambda: session.capture(picture_window).count(is_dark) > 200)
    save(session.capture(picture_window), "picture.png")
    px_, py_, _, _ = session.geometry(picture_window)
    session.click(px_ + px(4320) + px(735) // 2, py_ + px(5520) + px(315) // 2)  # its OK
    trainer.wait("the picture window to close",
                 lambda: not session.windows("Use This Picture"))
    print("picture: %s shows its diagram" % FIGURE_NUMBER)

    # Help > About by the keyboard.
    trainer.focus()
    session.xdotool("key", "--clearmodifiers", "alt+h")
    wait_popup(trainer)
    session.xdotool("key", "a")
    about = trainer.wait("the About window", lambda: session.windows(".*About.*"))[0]
    trainer.wait("the About picture to be drawn",
                 lambda: session.capture(about).count(is_dark) > 1000)
    save(session.capture(about), "about.png")
    ax, ay, _, _ = session.geometry(about)
    session.click(ax + px(3480) + px(615) // 2, ay + px(2880) + px(255) // 2)  # its OK
    trainer.wait("the About window to close", lambda: not session.windows(".*About.*"))
    print("about: shown and closed")

    # Search for a question with a hint, open the hint box and type into it.
    search(trainer, HINT_NUMBER)
    mark = trainer.log_mark()
    trainer.click(7200, 0, 735, 255)  # "Hint"
    trainer.wait_log("the hint box to open", r"trainer: hint box open$", mark)
    typed = "e2e-%d" % (time.time_ns() % 1000000)
    trainer.click(120, 5040, 2535, 375)
    trainer.focus()
    session.xdotool("key", "--clearmodifiers", "ctrl+End")
    session.xdotool("type", "--delay", 30, " " + typed)
    save(trainer.picture(), "main-hint.png")

    exam_questions = run_study(trainer)
    run_learn(trainer)

    # File > Exit: a click on "File" at the left end of the measured menu bar, then "x".
    session.click(trainer.origin[0] + 12 * trainer.scale,
                  trainer.origin[1] + trainer.menu_height // 2)
    wait_popup(trainer)  # an open menu takes the keyboard itself
    session.xdotool("key", "x")
    status = trainer.finish()
    check(status == 0, "File > Exit ended the trainer with status %d" % status)
    print("exit: status 0")

    with sqlite3.connect(os.path.join(folder, "tolvin2.mdb")) as db:
        rows = db.execute("SELECT hints FROM Hints WHERE GN = ?", (HINT_NUMBER,)).fetchall()
    check(rows and typed in rows[0][0],
          "the typed hint %r is not in the pool's hint of %s: %r" % (typed, HINT_NUMBER, rows))
    print("hint: %r stored under %s" % (typed, HINT_NUMBER))

    with sqlite3.connect(os.path.join(folder, "tolvin2.mdb")) as db:
        modes = dict(db.execute("SELECT Mode, count(*) FROM Progress GROUP BY Mode").fetchall())
    check(modes.get("exam") == exam_questions and modes.get("quiz", 0) >= 1,
          "the progress log holds %r, not %d exam rows and a quiz row" % (modes, exam_questions))
    print("progress log: %r" % modes)


def exam_size(pool, letter):
    """Questions in an exam of an element: one per group of its numbers."""
    with sqlite3.connect(pool) as db:
        numbers = [row[0].strip(" ") for row in db.execute("SELECT GNumber FROM pool")]
    return len({n[:3] for n in numbers if len(n) >= 3 and n[0] == letter})


def run_study(trainer):
    """Study > Practice Exam... taken by the keyboard, every question answered with 1; then
    Study > Progress.... Returns the number of questions of the exam."""
    session = trainer.session
    # The element offered first is the current question's: the hint question's, searched last.
    questions = exam_size(os.path.join(trainer.folder, "tolvin2.mdb"), HINT_NUMBER[0])
    trainer.focus()
    session.xdotool("key", "--clearmodifiers", "alt+s")
    wait_popup(trainer)
    session.xdotool("key", "e")
    chooser = trainer.dialog()  # the sample pool holds several elements
    session.key(chooser, "Return")
    exam = trainer.wait("the exam window", lambda: session.windows("Practice Exam - .*"))[0]
    _, seen = trainer.wait_log("the first question to show",
                               r"exam: showing question 1 of %d\b" % questions)
    rows_before = progress_rows(trainer)
    for i in range(questions):
        # The answer key comes at once after Next: it must answer the question Next showed.
        session.key(exam, "1")
        _, seen = trainer.wait_log("question %d to be answered" % (i + 1),
                                   r"exam: question %d of %d answered with 1$" % (i + 1, questions), seen)
        if i + 1 < questions:
            session.key(exam, "alt+n")
            _, seen = trainer.wait_log("question %d to show" % (i + 2),
                                       r"exam: showing question %d of %d\b" % (i + 2, questions), seen)
    session.key(exam, "alt+f")
    result, seen = trainer.wait_log("the result line", r"exam: finished: (.+)$", seen)
    check(re.match(r"You answered \d+ of %d correctly: (passed|not passed)" % questions,
                   result.group(1)) is not None, "the result line reads %r" % result.group(1))
    trainer.wait("the exam's answers in the log",
                 lambda: progress_rows(trainer) - rows_before == questions or None)
    save(session.capture(exam), "exam-result.png")
    session.key(exam, "alt+c")
    trainer.wait("the exam window to close", lambda: not session.windows("Practice Exam - .*"))
    print("exam: %d questions answered, result shown" % questions)

    trainer.focus()
    session.xdotool("key", "--clearmodifiers", "alt+s")
    wait_popup(trainer)
    session.xdotool("key", "p")
    progress = trainer.wait("the progress window", lambda: session.windows("Progress"))[0]
    trainer.wait("the readiness and the chart to be drawn",
                 lambda: session.capture(progress).count(is_dark) > 3000)
    save(session.capture(progress), "progress.png")
    session.key(progress, "alt+c")
    trainer.wait("the progress window to close", lambda: not session.windows("Progress"))
    print("progress: shown and closed")
    return questions


def progress_rows(trainer):
    """Rows of mode exam in the pool's progress log."""
    with sqlite3.connect("file:%s?mode=ro" % os.path.join(trainer.folder, "tolvin2.mdb"), uri=True) as db:
        try:
            return db.execute("SELECT count(*) FROM Progress WHERE Mode = 'exam'").fetchone()[0]
        except sqlite3.OperationalError:
            return 0  # no log yet


def run_learn(trainer):
    """Study > Learn... by the keyboard: 1 answers each question and Enter goes on, until an
    answer is wrong; the window with its verdict is the screenshot. Then Alt+C closes it.
    Each step waits for what the window says it shows on its log and for the learn rows of the
    pool's progress log, never for the picture to change."""
    session = trainer.session

    def learn_rows():
        with sqlite3.connect("file:%s?mode=ro" % os.path.join(trainer.folder, "tolvin2.mdb"),
                             uri=True) as db:
            try:
                return db.execute("SELECT GNumber, Correct FROM Progress WHERE Mode = 'learn' "
                                  "ORDER BY rowid").fetchall()
            except sqlite3.OperationalError:
                return []  # no log yet

    trainer.focus()
    session.xdotool("key", "--clearmodifiers", "alt+s")
    wait_popup(trainer)
    session.xdotool("key", "l")
    chooser = trainer.dialog()  # the sample pool holds several elements
    session.key(chooser, "Return")
    learn = trainer.wait("the Learn window", lambda: session.windows("Learn - .*"))[0]
    shown, seen = trainer.wait_log("the first question to show", r"learn: showing (\S+)$")

    def exam_dates():
        with sqlite3.connect("file:%s?mode=ro" % os.path.join(trainer.folder, "tolvin2.mdb"),
                             uri=True) as db:
            try:
                return db.execute("SELECT Element, ExamDate FROM ExamDates").fetchall()
            except sqlite3.OperationalError:
                return []

    # The exam date, set in Learn by its keys: Alt+E, then up from "No exam date" to today and
    # two weeks on. Each step is stored at once; the plan line follows.
    first_why, seen = trainer.wait_log("why %s is asked" % shown.group(1), r"learn: why (.*)$", seen)
    session.key(learn, "alt+e")
    exam = (datetime.date.today() + datetime.timedelta(days=14)).isoformat()
    for _ in range(15):
        session.key(learn, "Up")
    date, seen = trainer.wait_log("the exam date %s" % exam, r"learn: exam date %s$" % exam, seen)
    check([row for row in exam_dates() if row[1] == exam], "the exam date %s is not stored: %r" % (exam, exam_dates()))
    session.key(learn, "Tab")  # out of the date: the keys answer again
    wrong = False
    for _ in range(30):
        number = shown.group(1)
        # Why this question, said under its number before the answer.
        if first_why:
            why, first_why = first_why, None
        else:
            why, seen = trainer.wait_log("why %s is asked" % number, r"learn: why (.*)$", seen)
        check(re.match(WHY_FORMS, why.group(1)), "the Why line of %s reads %r" % (number, why.group(1)))
        stored = len(learn_rows())
        # The verdict line comes once the row is stored and the verdict is on the window.
        session.key(learn, "1")
        verdict, seen = trainer.wait_log("the answer to %s to be judged" % number,
                                         r"learn: answered %s with 1: (right|wrong)$" % re.escape(number),
                                         seen)
        rows = learn_rows()
        check(len(rows) == stored + 1, "one answer left %d learn rows, not 1" % (len(rows) - stored))
        check(rows[-1][0].upper() == number.upper() and bool(rows[-1][1]) == (verdict.group(1) == "right"),
              "the learn row %r does not match the verdict %r on %s" % (rows[-1], verdict.group(1), number))
        if verdict.group(1) == "wrong":
            wrong = True
            break
        # The next key comes at once after Enter: the Learn window must have moved on.
        session.key(learn, "Return")
        shown, seen = trainer.wait_log("the question after %s to show" % number,
                                       r"learn: showing (\S+)$", seen)
    check(wrong, "30 answers of 1 in a row were all right")
    save(settled_capture(session, learn), "learn-wrong.png")
    # Missed first, by its key: the next question is a missed one, and says so.
    session.key(learn, "alt+m")
    trainer.wait_log("Missed first to be on", r"learn: missed first on$", seen)
    session.key(learn, "Return")
    shown, seen = trainer.wait_log("a missed question to show", r"learn: showing (\S+)$", seen)
    why, seen = trainer.wait_log("why it is asked", r"learn: why (.*)$", seen)
    check(why.group(1).startswith("Missed first: "), "with Missed first on the Why line reads %r" % why.group(1))
    print("learn: Missed first asked %s (%s)" % (shown.group(1), why.group(1)))
    session.key(learn, "alt+c")
    trainer.wait("the Learn window to close", lambda: not session.windows("Learn - .*"))
    print("learn: %d answers stored as learn rows, the last one wrong" % len(learn_rows()))


def settled_capture(session, window, timeout=2.0):
    """The window's picture for a screenshot once it has drawn what its log said it shows: two
    captures alike in a row, or the latest when it keeps changing (a screenshot checks nothing)."""
    picture = session.capture(window)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.05)
        again = session.capture(window)
        if again.differs_from(picture) == 0:
            return again
        picture = again
    return picture


def search(trainer, number):
    mark = trainer.log_mark()
    trainer.click(360, 1920, 1095, 255)  # "Search"
    box = trainer.dialog()
    trainer.session.type(box, number)
    trainer.close_dialog(box, "search-box.png" if number == HINT_NUMBER else None)
    trainer.wait_showing("the search to show %s" % number, mark, number)
    print("search: %s found" % number)


def wait_popup(trainer):
    """Waits for the trainer's open menu: a new visible window of its process."""
    session = trainer.session

    def popup():
        out = session.xdotool("search", "--onlyvisible", "--pid", trainer.process.pid,
                              check=False)
        return [int(w) for w in out.split() if int(w) != trainer.window]

    return trainer.wait("the menu to open", popup)


def run_missing_pool(session, work):
    folder = os.path.join(work, "empty")
    os.makedirs(folder)
    process = session.start([ARGS.app], folder, "missing-pool.log")
    box = wait_until("the error box titled \"Corvane\"", lambda: session.windows("Corvane"),
                     WINDOW_TIMEOUT)[0]
    check_dialog(session, box)
    save(session.capture(box), "missing-pool.png")
    session.key(box, "Return")
    try:
        status = process.wait(WINDOW_TIMEOUT)
    except Exception:
        raise TestFailure("the trainer did not end after its error box")
    check(status != 0, "a missing pool ended the trainer with status 0")
    check(os.listdir(folder) == [], "a missing pool left files: %s" % os.listdir(folder))
    print("missing pool: error box, status %d" % status)


def run_current_pools(session, work):
    """A current pool as a student builds it: every word of G1B06, and figure T-1 whole."""
    pools = ARGS.pools and os.path.isdir(ARGS.pools) and ARGS.tool and os.path.exists(ARGS.tool)
    if not pools:
        print("current pools: skipped, no --pools folder or --tool")
        return
    general = import_pool(work, "general-2023-2027")
    trainer = Trainer(session, general, "trainer-general.log", CORVANE_POOL_TOOL=ARGS.tool)
    trainer.focus()
    number = trainer.rect(360, 1560, 615, 285)
    trainer.wait("the first question to show", lambda: trainer.region(number).count(is_dark) > 0)
    search(trainer, "G1B06")
    save(settled_capture(session, trainer.window), "main-g1b06.png")

    # The Technician release document through the window: Study > Import Official Pool...,
    # its file dialog answered with the document's path, then the summary.
    document = os.path.join(ARGS.pools, "originals", "technician-2026-2030-errata-2026-02-19.pdf")
    if os.path.exists(document):
        trainer.focus()
        session.xdotool("key", "--clearmodifiers", "alt+s")
        wait_popup(trainer)
        session.xdotool("key", "i")
        trainer.wait("the file dialog", lambda: session.windows("Import Official Pool"))
        time.sleep(0.5)  # the modal dialog takes the keyboard once it is up
        session.xdotool("type", "--delay", 20, document)
        mark = trainer.log_mark()
        session.xdotool("key", "--clearmodifiers", "Return")
        # The progress box is titled "Corvane" too: the summary comes once the log says the
        # import is done, and is the box left after the progress box.
        trainer.wait_log("the import to end", r"trainer: imported: ", mark, timeout=120)
        box = trainer.wait("the import summary", lambda: session.windows("Corvane"))[-1]
        time.sleep(0.5)
        box = trainer.wait("the import summary", lambda: session.windows("Corvane"))[-1]
        save(session.capture(box), "import-summary.png")
        session.key(box, "Return")
        # A new element, without an exam date: Learn and the date are offered; "Later" here.
        offer = trainer.wait("the offer of Learn and the exam date",
                             lambda: [w for w in session.windows("Corvane") if w != box])[-1]
        session.key(offer, "Escape")
        trainer.wait("the offer to close", lambda: not session.windows("Corvane"))
        print("import: the Technician PDF imported through the window")
    else:
        exit_trainer(trainer)
        trainer = Trainer(session, import_pool(work, "technician-2026-2030"), "trainer-technician.log")
        trainer.focus()
        trainer.wait("the first question to show", lambda: trainer.region(number).count(is_dark) > 0)
    search(trainer, "T6C02")  # figure T-1
    button = trainer.rect(1560, 1440, 855, 615)
    trainer.wait("\"Show Picture\" to show", lambda: trainer.region(button).count(is_red) > 100)
    trainer.click(1560, 1440, 855, 615)
    window = trainer.wait("the picture window", lambda: session.windows("Use This Picture"))[0]
    trainer.wait("the diagram to be drawn", lambda: session.capture(window).count(is_dark) > 200)
    x, y, width, height = session.geometry(window)
    # T-1 is 800x533: shown whole, with the margin and OK below it, inside the screen.
    check(width >= 800 + px(200) and height >= 533 + px(200 + 315),
          "the picture window %dx%d is too small for figure T-1 (800x533)" % (width, height))
    check(x >= 0 and y >= 0 and x + width <= session.width and y + height <= session.height,
          "the picture window at %d,%d %dx%d leaves the screen" % (x, y, width, height))
    save(session.capture(window), "picture-t1.png")
    session.click(x + width // 2, y + height - px(200) - px(315) // 2)  # OK, below the picture
    trainer.wait("the picture window to close", lambda: not session.windows("Use This Picture"))
    exit_trainer(trainer)
    print("current pools: G1B06 and figure T-1 shown")


def run_first_start(session, work):
    """The first start in a study folder the launcher made: the greeting, the import it offers,
    and the box after the import that offers Learn and the exam date."""
    if not (ARGS.tool and os.path.exists(ARGS.tool)):
        print("first start: skipped, no --tool")
        return
    folder = os.path.join(work, "first-start")
    copy_sample(folder)
    marked = subprocess.run([ARGS.tool, "mark-first-start", "--db", "tolvin2.mdb"], cwd=folder,
                            capture_output=True, text=True)
    check(marked.returncode == 0, "mark-first-start failed: %s" % marked.stderr)
    # A small Technician pool in the official text layout: what the boxes say does not depend
    # on its size, and it imports in a moment.
    document = os.path.join(work, "technician-pool.txt")
    with open(document, "w") as text:
        text.write("Question pool\n\n")
        for number in ("T1A01", "T1A02", "T1A03"):
            text.write("%s (B)\nQuestion of %s?\nA. one\nB. two\nC. three\nD. four\n~~\n\n"
                       % (number, number))
    trainer = Trainer(session, folder, "trainer-first-start.log", CORVANE_POOL_TOOL=ARGS.tool)
    greeting = trainer.dialog()
    time.sleep(0.5)  # drawn whole
    save(session.capture(greeting), "first-start-greeting.png")
    session.key(greeting, "Return")  # "Import Official Pool...", the default
    trainer.wait("the file dialog", lambda: session.windows("Import Official Pool"))
    time.sleep(0.5)
    session.xdotool("type", "--delay", 20, document)
    mark = trainer.log_mark()
    session.xdotool("key", "--clearmodifiers", "Return")
    replace = trainer.dialog()  # "Replace them with the official Technician pool?"
    time.sleep(0.3)
    session.key(replace, "Return")
    trainer.wait_log("the import to end", r"trainer: imported: ", mark, timeout=60)
    summary = trainer.wait("the import summary", lambda: session.windows("Corvane"))[-1]
    time.sleep(0.5)
    summary = trainer.wait("the import summary", lambda: session.windows("Corvane"))[-1]
    session.key(summary, "Return")
    offer = trainer.wait("the offer of Learn and the exam date",
                         lambda: [w for w in session.windows("Corvane") if w != summary])[-1]
    check_dialog(session, offer)
    time.sleep(0.5)
    save(session.capture(offer), "first-start-offer.png")
    session.key(offer, "alt+e")  # "Set Exam Date..."
    day = trainer.wait("the exam date box",
                       lambda: [w for w in session.windows("Corvane") if w != offer])[-1]
    check_dialog(session, day)
    time.sleep(0.5)
    save(session.capture(day), "first-start-exam-date.png")
    session.key(day, "Return")
    trainer.wait("Learn to open", lambda: session.windows("Learn - Technician"))
    with sqlite3.connect(os.path.join(folder, "tolvin2.mdb")) as pool:
        dates = pool.execute("SELECT Element, ExamDate FROM ExamDates").fetchall()
    check(len(dates) == 1 and dates[0][0] == "T", "the exam date was not stored: %s" % dates)
    exit_trainer(trainer)
    print("first start: greeting, import, offer and exam date (%s)" % dates[0][1])


def import_pool(work, name):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    source = os.path.join(ARGS.pools, name)
    result = subprocess.run([ARGS.tool, "import-official", os.path.join(source, name + ".txt"),
                             "--figures", source], cwd=folder, capture_output=True, text=True)
    check(result.returncode == 0, "import-official of %s failed: %s" % (name, result.stderr))
    return folder


def exit_trainer(trainer):
    trainer.focus()
    trainer.session.xdotool("key", "--clearmodifiers", "alt+f")
    wait_popup(trainer)
    trainer.session.xdotool("key", "x")
    status = trainer.finish()
    check(status == 0, "File > Exit ended the trainer with status %d" % status)


def run_high_dpi(session, work):
    folder = os.path.join(work, "pool-hidpi")
    copy_sample(folder)
    trainer = Trainer(session, folder, "trainer-hidpi.log", scale=2, QT_SCALE_FACTOR="2")
    print("high DPI: window at %s size %s, menu bar %d px" % (trainer.origin, trainer.size,
                                                               trainer.menu_height))
    verify_client_origin(trainer)
    trainer.focus()
    number = trainer.rect(360, 1560, 615, 285)
    trainer.wait("the first question to show",
                 lambda: trainer.region(number).count(is_dark) > 0)
    # The arrows scale with the window: the next arrow still moves on.
    mark = trainer.log_mark()
    trainer.click_next_arrow()
    trainer.wait_showing("the next arrow to move on at scale 2", mark)
    save(trainer.picture(), "main-hidpi.png")
    trainer.focus()
    session.xdotool("key", "--clearmodifiers", "alt+f")
    wait_popup(trainer)
    session.xdotool("key", "x")
    status = trainer.finish()
    check(status == 0, "the scaled trainer ended with status %d" % status)
    print("high DPI: screenshot taken, status 0")


def out_of_time(*_):
    raise TestFailure("the whole test took longer than %d s" % DEADLINE)


def terminated(*_):
    sys.exit("terminated")


@contextlib.contextmanager
def pictures_on_failure():
    try:
        yield
    except Exception:
        for trainer in RUNNING:
            trainer.save_failure()
        raise


def main():
    missing = missing_tools()
    if missing:
        print("SKIPPED: the end-to-end test needs %s (Debian packages xvfb, xdotool, x11-apps); "
              "missing: %s" % (", ".join(("Xvfb", "xdotool", "xwd")), ", ".join(missing)))
        return SKIP
    work = tempfile.mkdtemp(prefix="corvane-e2e-")
    os.makedirs(ARGS.out, exist_ok=True)
    for name in os.listdir(ARGS.out):
        if name.startswith("failure-"):
            os.remove(os.path.join(ARGS.out, name))
    # Ends cleanly (killing Xvfb and the trainer) before CTest's own time limit, and on TERM.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, terminated)
    signal.alarm(DEADLINE)
    failed = False
    try:
        with XSession(1280, 1024, work) as session:
            with pictures_on_failure():
                run_main_session(session, work)
                run_missing_pool(session, work)
                run_first_start(session, work)
                run_current_pools(session, work)
        with XSession(2560, 2048, work) as session:
            with pictures_on_failure():
                run_high_dpi(session, work)
    except Exception as error:
        failed = True
        if isinstance(error, TestFailure):
            print("FAILED: %s" % error)
        else:
            traceback.print_exc()
        for name in sorted(os.listdir(work)):
            if name.endswith(".log"):
                with open(os.path.join(work, name), errors="replace") as log:
                    text = log.read().strip()
                if text:
                    print("--- %s\n%s" % (name, text[-3000:]))
    finally:
        if failed and ARGS.keep:
            print("kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failed:
        return 1
    print("screenshots in %s" % ARGS.out)
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the corvane binary")
    parser.add_argument("--sample", required=True, help="the built sample folder")
    parser.add_argument("--out", required=True, help="where the screenshots go")
    parser.add_argument("--keep", action="store_true", help="keep the work folder on failure")
    parser.add_argument("--tool", help="the corvane-pool binary, to build the current pools")
    parser.add_argument("--pools", help="the folder of the published pools (skipped when absent)")
    ARGS = parser.parse_args()
    for option in ("app", "sample", "out", "tool", "pools"):
        if getattr(ARGS, option):
            setattr(ARGS, option, os.path.abspath(getattr(ARGS, option)))
    sys.stdout.reconfigure(line_buffering=True)
    sys.exit(main())
