#!/usr/bin/env python3
"""Simulated students on the Technician pool: how far each way of choosing questions gets them.

Every student studies the same pool under several plans (answers a day, days, the exam at 12:00
UTC on the last day; the irregular plan draws each day's answers) with each strategy: pool order,
round robin over the groups, random, a five-box Leitner system and the tutor (corvane-pool tutor,
driven through its pipe). The student's memory is the simulation's own; the strategies see only
right or wrong, as a real student's trainer does. The truth is the student's chance of passing an exam drawn on the exam date, computed
exactly (Poisson-binomial over the groups, one question a group drawn uniformly) from the true
recall of every question at exam time, with a right guess 1 in 4 when nothing is recalled.

The memory laws (times in days; delta is how hard the question is for this student, A the
student's ability; nothing of it is the tutor's own model):

  exponential  R = exp(-t / S). First answer: S = 14 A e^(-0.6 delta). Recalled: S grows by
               the factor 1 + gamma A e^(-0.3 delta) (1 - R)^0.8 (little from a review that was
               easy, much from one nearly forgotten). Not recalled: S = max(S0, 0.4 S).
  power        R = (1 + t / S)^(-d), d from 0.5 to 1.0 per student. First answer: S = 7 A
               e^(-0.6 delta). Recalled: S grows by kappa A e^(-0.3 delta) t (1 - R)^0.5, in
               proportion to the time since the last review. Not recalled: S = S0 + S / 4.
  act-r        Activation m = ln(B + sum of w (t - t_j)^(-d_j)) over the answers j (w = 1 after a
               recall, 0.8 after a failure, which the feedback teaches), with the decay of each
               trace set when it is made, d_j = c e^(m(t_j)) + alpha, so that massed answers fade
               fast (Pavlik and Anderson's spacing model); R = 1 / (1 + e^((tau - m) / s)), tau
               higher for harder questions and weaker students.

The three are set alike for an average student on a question of average difficulty: answered once,
it is recalled a week later about 6 times in 10; they differ in how that changes with time, spacing
and success.

Per question a difficulty shared by all students plus a part of each student's own; some questions
are known at first sight (the harder the question, the fewer students know it), recalled then with
a chance of 0.8 to 0.98 and a long stability (act-r: a lasting background strength B). A question
never seen and not known is never recalled. Per student: the family, ability, prior knowledge,
the family's parameters. Every draw is keyed by the seed, the student, the plan, the question and
how often it was answered before, so all strategies meet the same student with the same luck, and
a run gives the same figures every time.

A stand-in tutor can be run instead of corvane-pool's with --tutor-command, to check the harness.

With --reference, two engines of bench/reference.py read the tutor's log as it goes (question, time,
right or wrong; nothing of the student's memory) and give their readiness beside the tutor's: one
knows the law and the student's parameters, the other the law only. What readiness could be at best
from the same answers, to tell the tutor's error that no engine could avoid from the error of its
own model.

Sessions: one a day in the evening (starting 18:00 to 21:00 UTC), the exam day's in the morning
(07:30 to 08:30 UTC), answers some seconds apart with an occasional pause of a few minutes.

The figures: tight, medium and irregular plans, the true chance of passing on exam day (mean over
the students); generous plan, the answers until the true exam-day chance first reaches 95% (checked
after every 10 answers; a student who never gets there counts as the plan's whole budget, and as
short of it); the tutor's readiness after each day's session against the truth at that moment.
Several seeds make one run (--seeds): every figure is a paired mean over the students of all seeds,
with a bootstrap interval of the tutor's difference to each other strategy. One law (--held-out,
act-r unless told) is reported apart: the tutor is not to be tuned on it.
"""

import argparse
import hashlib
import math
import os
import random
import re
import selectors
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timedelta, timezone

GUESS = 0.25
START = datetime(2027, 1, 4, tzinfo=timezone.utc)  # day 0 of every plan
# name, answers a day (or the counts each day's is drawn from), days; the exam at 12:00 UTC on the last day
PLANS = [
    ("tight", 20, 14),
    ("medium", 30, 14),
    ("irregular", (0, 10, 20, 40), 14),
    ("generous", 40, 30),
]
SIMPLE = ["pool order", "round robin", "random", "leitner"]
GENEROUS_SIMPLE = ["pool order", "round robin", "random"]  # Leitner never gets there
FAMILIES = ["exponential", "power", "act-r"]
HELD_OUT = "act-r"  # no rule of the tutor may be tuned on these students
BOOTSTRAP = 2000  # resamples for each interval
REPLY_TIMEOUT = 60.0  # seconds for one reply of the tutor
METHOD = """
Each simulated student studies the current Technician pool under four plans, the exam at 12:00
UTC on the plan's last day, once with each strategy: pool order; round robin over the groups; a
random order, shuffled again after each pass; a five-box Leitner system (boxes every 1, 2, 4, 8 and
16 days, due cards first, then new ones in pool order, so that in two weeks it reaches only a fifth
to a third of the pool); and the tutor, `corvane-pool tutor` on a fresh copy of the pool, driven
through its pipe (`next`, `answer`, and `readiness` after each day's session). The oracle, where
shown, sees the student's true memory and greedily picks the question whose answer raises the
exam-day chance most: what choosing could do knowing the student, a reference and no target. A
session is one a day in the evening, the exam day's in the morning, answers some seconds apart.
The students' memory follows laws of the simulation's own, three families in turn: exponential
forgetting whose stability multiplies after a recall, more after a harder one; a power law with a
decay of 0.5 to 1.0 whose stability grows with the interval; and ACT-R activation with a decay per
trace that makes massed answers fade fast (Pavlik and Anderson). The ACT-R students are held out:
no rule of the tutor is to be tuned on them, and they are reported apart from the other two laws
(the tuning laws). Questions have a difficulty shared by the students of a seed plus each
student's own part; some are known at first sight; students differ in ability and prior knowledge;
with nothing recalled the answer is a guess, right 1 time in 4. The truth is the student's chance
of passing an exam drawn on the exam date, exact (Poisson-binomial over the groups, one question a
group) from the true recall at exam time, as if they studied no more; the tutor never sees it.
Every draw is keyed by the seed, the student, the plan, the day or the question and its answers so
far: all strategies meet the same students with the same luck, and a run repeats exactly.

Plans: tight (20 a day, 14 days), medium (30 a day, 14 days), irregular (14 days, each day's answers
drawn per student and day from 0, 10, 20 and 40, so about one day in four skipped) and generous
(40 a day, 30 days). Figures: on tight, medium and irregular the mean exam-day chance; on generous
the mean answers until the exam-day chance first reaches 95%, checked every 10 answers (a student
who never gets there counts as 1,200, and is counted short of it). Every figure is paired: the same
students of the same seeds under each strategy, "tutor - this" the mean of the per-student
differences, with a 95% bootstrap interval (2,000 resamples of the seeds and of the students within
each, since the students of a seed share its questions; keyed, so the interval repeats). The best
simple strategy is the best of pool order, round robin, random and Leitner by the mean (on
generous: the fewest answers of the first three). Readiness: the tutor's after each day's session
against the truth at that moment, the mean absolute error in points over the days whose truth lies
between 5% and 95% (the days where readiness has something to say) and over all days; the
reliability table groups the days by what the tutor said, in 10-point bands. Mixing: how often a
strategy asked a fourth question of the group of the three it asked just before, over the whole
plan. The laws are described at the top of bench/simulate.py.
"""


# ---- The pool ----------------------------------------------------------------------------------

class Pool:
    """The element's exam questions in pool order and its groups, read from the pool file."""

    def __init__(self, path, element):
        con = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
        try:
            tables = {r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
            syllabus = set()
            if "Syllabus" in tables:
                syllabus = {r[0].strip().upper() for r in con.execute("SELECT Code FROM Syllabus")
                            if r[0] and len(r[0].strip()) == 3}
            rows = con.execute("SELECT GNumber, answer FROM pool ORDER BY rowid").fetchall()
        finally:
            con.close()
        letter = element.upper()
        syllabus = {g for g in syllabus if g[0] == letter}
        self.numbers, self.right, group_of = [], [], []
        codes = {}
        for number, answer in rows:
            number = (number or "").strip()
            if len(number) < 3 or number[0].upper() != letter:
                continue
            code = number[:3].upper()
            if syllabus and code not in syllabus:
                continue
            try:
                value = float((answer or "").strip())
            except ValueError:
                value = 0
            self.numbers.append(number)
            self.right.append(int(value) if value in (1, 2, 3, 4) else 0)
            group_of.append(codes.setdefault(code, len(codes)))
        if not self.numbers:
            raise SystemExit("simulate: the pool %s has no questions of element %s" % (path, letter))
        order = sorted(codes, key=lambda c: c)
        remap = {codes[c]: k for k, c in enumerate(order)}
        self.group_codes = order
        self.group = [remap[g] for g in group_of]
        self.groups = [[] for _ in order]
        for q, g in enumerate(self.group):
            self.groups[g].append(q)
        self.by_number = {n.upper(): q for q, n in enumerate(self.numbers)}
        self.askable = [q for q in range(len(self.numbers)) if self.right[q]]
        n = len(self.groups)
        self.pass_mark = 26 if letter in "TG" and n == 35 else (37 if letter == "E" and n == 50
                                                                  else math.ceil(0.74 * n))


def pass_chance(group_chances, pass_mark):
    """Exact chance of at least pass_mark right answers, one a group."""
    dist = [1.0]
    for p in group_chances:
        nxt = [0.0] * (len(dist) + 1)
        for k, v in enumerate(dist):
            nxt[k] += v * (1 - p)
            nxt[k + 1] += v * p
        dist = nxt
    return min(1.0, max(0.0, sum(dist[pass_mark:])))


# ---- Draws -------------------------------------------------------------------------------------

def uniforms(*key):
    """Two uniform numbers in [0, 1) fixed by the key."""
    digest = hashlib.blake2b("\x1f".join(map(str, key)).encode(), digest_size=16).digest()
    return (int.from_bytes(digest[:8], "little") / 2.0 ** 64,
            int.from_bytes(digest[8:], "little") / 2.0 ** 64)


def sigmoid(x):
    return 1 / (1 + math.exp(-x))


# ---- Students ----------------------------------------------------------------------------------

class Student:
    """One simulated student: the memory law's parameters and what they know at the start."""

    def __init__(self, seed, index, pool):
        self.seed, self.index = seed, index
        self.family = FAMILIES[index % len(FAMILIES)]
        rng = random.Random("%s:student:%d" % (seed, index))
        self.ability = math.exp(max(-0.8, min(0.8, rng.gauss(0, 0.35))))
        self.gamma = rng.uniform(3, 8)          # exponential: growth on a recall
        self.kappa = rng.uniform(1.5, 4)        # power: growth per day of interval
        self.decay = rng.uniform(0.5, 1.0)      # power: the exponent
        self.alpha = rng.uniform(0.25, 0.45)    # act-r: least decay of a trace
        self.c = rng.uniform(0.08, 0.15)        # act-r: extra decay of a trace made when strong
        self.tau = -1.2 - 0.6 * math.log(self.ability)
        self.s = 0.35
        knowledge = rng.gauss(-1.3, 0.5)        # how much they know at first sight
        self.knowledge = knowledge
        n = len(pool.numbers)
        self.delta = []
        self.prior = []  # None, or (recall at day 0, stability in days)
        for q in range(n):
            base = random.Random("%s:question:%s" % (seed, pool.numbers[q])).gauss(0, 1)
            d = base + 0.5 * rng.gauss(0, 1)
            self.delta.append(d)
            if rng.random() < sigmoid(knowledge - 1.2 * d):
                self.prior.append((rng.uniform(0.8, 0.98), rng.uniform(60, 400)))
            else:
                self.prior.append(None)
        self.known_share = sum(p is not None for p in self.prior) / n

    def label(self):
        return "%d %s (ability %.2f, %.0f%% known at first sight)" % (
            self.index + 1, self.family, self.ability, 100 * self.known_share)

    def memory(self):
        return LAWS[self.family](self)


class StabilityMemory:
    def after(self, q, t, recalled, later):
        """Recall at `later` had the question been answered at t; changes nothing."""
        saved = self.S[q], self.last[q], self.seen[q]
        self.review(q, t, recalled)
        r = self.recall(q, later)
        self.S[q], self.last[q], self.seen[q] = saved
        return r


class ExponentialMemory(StabilityMemory):
    def __init__(self, student):
        self.st = student
        n = len(student.prior)
        self.S = [0.0] * n
        self.last = [0.0] * n
        self.seen = [False] * n
        for q, prior in enumerate(student.prior):
            if prior:
                p0, s = prior
                self.S[q], self.last[q], self.seen[q] = s, s * math.log(p0), True

    def first(self, q):
        return 14 * self.st.ability * math.exp(-0.6 * self.st.delta[q])

    def recall(self, q, t):
        if not self.seen[q]:
            return 0.0
        return math.exp(-max(0.0, t - self.last[q]) / self.S[q])

    def review(self, q, t, recalled):
        if not self.seen[q]:
            self.S[q] = self.first(q)
        elif recalled:
            r = self.recall(q, t)
            self.S[q] *= 1 + self.st.gamma * self.st.ability * math.exp(-0.3 * self.st.delta[q]) \
                * (1 - r) ** 0.8
        else:
            self.S[q] = max(self.first(q), 0.4 * self.S[q])
        self.S[q] = min(self.S[q], 36500.0)
        self.last[q], self.seen[q] = t, True


class PowerMemory(StabilityMemory):
    def __init__(self, student):
        self.st = student
        n = len(student.prior)
        self.S = [0.0] * n
        self.last = [0.0] * n
        self.seen = [False] * n
        d = student.decay
        for q, prior in enumerate(student.prior):
            if prior:
                p0, s = prior
                self.S[q], self.last[q], self.seen[q] = s, -s * (p0 ** (-1 / d) - 1), True

    def first(self, q):
        return 7 * self.st.ability * math.exp(-0.6 * self.st.delta[q])

    def recall(self, q, t):
        if not self.seen[q]:
            return 0.0
        return (1 + max(0.0, t - self.last[q]) / self.S[q]) ** -self.st.decay

    def review(self, q, t, recalled):
        if not self.seen[q]:
            self.S[q] = self.first(q)
        elif recalled:
            r = self.recall(q, t)
            self.S[q] += self.st.kappa * self.st.ability * math.exp(-0.3 * self.st.delta[q]) \
                * max(0.0, t - self.last[q]) * (1 - r) ** 0.5
        else:
            self.S[q] = self.first(q) + self.S[q] / 4
        self.S[q] = min(self.S[q], 36500.0)
        self.last[q], self.seen[q] = t, True


class ActrMemory:
    MIN_AGE = 60 / 86400  # a trace younger than a minute counts as a minute old

    def __init__(self, student):
        self.st = student
        n = len(student.prior)
        self.B = [0.0] * n
        self.traces = [[] for _ in range(n)]  # (time, weight, decay)
        for q, prior in enumerate(student.prior):
            if prior:
                p0 = prior[0]
                self.B[q] = math.exp(self.tau(q) + self.st.s * math.log(p0 / (1 - p0)))

    def tau(self, q):
        return self.st.tau + 0.4 * self.st.delta[q]

    def strength(self, q, t):
        total = self.B[q]
        for when, weight, decay in self.traces[q]:
            total += weight * max(self.MIN_AGE, t - when) ** -decay
        return total

    def recall(self, q, t):
        total = self.strength(q, t)
        if total <= 0:
            return 0.0
        x = (self.tau(q) - math.log(total)) / self.st.s
        return 0.0 if x > 700 else 1 / (1 + math.exp(x))

    def review(self, q, t, recalled):
        decay = self.st.c * self.strength(q, t) + self.st.alpha
        self.traces[q].append((t, 1.0 if recalled else 0.8, min(decay, 5.0)))

    def after(self, q, t, recalled, later):
        self.review(q, t, recalled)
        r = self.recall(q, later)
        self.traces[q].pop()
        return r


def truth(pool, memory, t):
    """The student's true chance of passing an exam drawn at time t (days), studying no more."""
    chances = []
    for questions in pool.groups:
        total = 0.0
        for q in questions:
            r = memory.recall(q, t)
            total += r + (1 - r) * GUESS
        chances.append(total / len(questions))
    return pass_chance(chances, pool.pass_mark)


# ---- Time --------------------------------------------------------------------------------------

def stamp(seconds):
    return (START + timedelta(seconds=seconds)).strftime("%Y-%m-%dT%H:%M:%SZ")


def day_count(seed, student, plan, day, per_day):
    """The answers of one day: the plan's own, or drawn for this student and day."""
    if isinstance(per_day, int):
        return per_day
    u, _ = uniforms(seed, student, plan, day, "count")
    return per_day[min(len(per_day) - 1, int(u * len(per_day)))]


def session(seed, student, plan, day, count, last_day):
    """The session's start and (shown, answered) seconds since day 0 for each of its answers."""
    rng = random.Random("%s:session:%d:%s:%d" % (seed, student, plan, day))
    if last_day:
        t = day * 86400 + int(7.5 * 3600) + rng.randrange(3600)
    else:
        t = day * 86400 + 18 * 3600 + rng.randrange(3 * 3600)
    start = t
    times = []
    for _ in range(count):
        shown = t
        t += max(3, int(round(math.exp(rng.gauss(math.log(14), 0.5)))))
        times.append((shown, t))
        t += 1 + rng.randrange(3)
        if rng.random() < 0.04:
            t += rng.randrange(60, 600)
    return start, times


# ---- Strategies --------------------------------------------------------------------------------

class PoolOrder:
    name = "pool order"

    def __init__(self, pool, student, plan):
        self.order, self.k = pool.askable, 0

    def pick(self, now, day):
        q = self.order[self.k % len(self.order)]
        self.k += 1
        return q

    def told(self, q, choice, correct, now, day):
        pass

    def readiness(self, now):
        return None

    def close(self):
        return None


class RoundRobin(PoolOrder):
    """One question of each group in turn, each group's own in pool order."""
    name = "round robin"

    def __init__(self, pool, student, plan):
        self.groups = [[q for q in g if pool.right[q]] for g in pool.groups]
        self.groups = [g for g in self.groups if g]
        self.next = [0] * len(self.groups)
        self.k = 0

    def pick(self, now, day):
        g = self.k % len(self.groups)
        self.k += 1
        q = self.groups[g][self.next[g] % len(self.groups[g])]
        self.next[g] += 1
        return q


class Shuffled(PoolOrder):
    """A random order of the whole pool, shuffled again after each pass."""
    name = "random"

    def __init__(self, pool, student, plan):
        self.rng = random.Random("%s:random:%d:%s" % (student.seed, student.index, plan))
        self.questions, self.deck, self.previous = pool.askable, [], None

    def pick(self, now, day):
        if not self.deck:
            self.deck = list(self.questions)
            self.rng.shuffle(self.deck)
            if len(self.deck) > 1 and self.deck[-1] == self.previous:
                self.deck[0], self.deck[-1] = self.deck[-1], self.deck[0]
        self.previous = self.deck.pop()
        return self.previous


class Leitner(PoolOrder):
    """Five boxes reviewed every 1, 2, 4, 8 and 16 days; right moves a card up a box, wrong back
    to the first. Due cards first (lowest box first), then new cards in pool order, then the
    cards due soonest; no card twice a day while another is left."""
    name = "leitner"
    INTERVALS = [1, 2, 4, 8, 16]

    def __init__(self, pool, student, plan):
        self.new = list(reversed(pool.askable))
        self.box, self.due, self.last_day = {}, {}, {}

    def pick(self, now, day):
        fresh = [q for q in self.box if self.last_day[q] != day]
        due = [q for q in fresh if self.due[q] <= day]
        if due:
            return min(due, key=lambda q: (self.box[q], self.due[q], q))
        if self.new:
            return self.new.pop()
        pool = fresh or list(self.box)
        return min(pool, key=lambda q: (self.due[q], self.box[q], q))

    def told(self, q, choice, correct, now, day):
        box = min(5, self.box.get(q, 1) + 1) if correct else 1
        self.box[q], self.last_day[q] = box, day
        self.due[q] = day + self.INTERVALS[box - 1]


class TutorFailure(Exception):
    pass


class Tutor:
    """corvane-pool tutor on a fresh copy of the pool, one command a line through its pipes."""
    name = "tutor"

    def __init__(self, pool, student, plan, *, command, source, workdir, element, exam_date, env, keep):
        self.pool, self.keep = pool, keep
        tag = "%s-s%d-%s" % (re.sub(r"[^A-Za-z0-9]+", "_", str(student.seed)), student.index + 1, plan)
        self.db = os.path.join(workdir, tag + ".mdb")
        shutil.copyfile(source, self.db)
        self.err_path = os.path.join(workdir, tag + ".stderr")
        self.err = open(self.err_path, "wb")
        # The simulated days run ahead of the clock, on a copy of the pool.
        self.argv = command + ["tutor", "--db", self.db, "--element", element, "--exam-date", exam_date,
                               "--simulation"]
        self.proc = subprocess.Popen(self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err, env=env, cwd=workdir)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)
        self.buffer = b""
        self.asked = None
        self.times = {"next": [], "answer": [], "readiness": []}

    def say(self, line):
        start = time.perf_counter()
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            self.fail("the tutor closed its input", line)
        fd = self.proc.stdout.fileno()
        deadline = time.monotonic() + REPLY_TIMEOUT
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                self.fail("no reply within %d s" % REPLY_TIMEOUT, line)
            chunk = os.read(fd, 65536)
            if not chunk:
                self.fail("the tutor ended (exit %s)" % self.proc.wait(), line)
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b"\n", 1)
        self.times[line.split()[0]].append(time.perf_counter() - start)
        reply = reply.decode(errors="replace").rstrip("\r")
        if reply.startswith("error"):
            self.fail("the tutor replied \"%s\"" % reply, line)
        if self.buffer:
            self.fail("more than one line in reply (\"%s\" then \"%s\")"
                      % (reply, self.buffer.decode(errors="replace").strip()), line)
        return reply

    def fail(self, why, line):
        self.stop()
        tail = ""
        try:
            with open(self.err_path, "rb") as f:
                tail = f.read()[-500:].decode(errors="replace").strip()
        except OSError:
            pass
        raise TutorFailure("%s, after \"%s\"%s" % (why, line, "; its standard error: " + tail if tail else ""))

    def pick(self, now, day):
        line = "next " + stamp(now)
        reply = self.say(line)
        parts = reply.split(" ", 1)
        q = self.pool.by_number.get(parts[1].strip().upper()) if len(parts) == 2 and parts[0] == "ask" else None
        if q is None:
            self.fail("a reply that is no question of the element: \"%s\"" % reply, line)
        if not self.pool.right[q]:
            self.fail("asked %s, whose answer field is not 1-4" % parts[1], line)
        self.asked = parts[1]
        return q

    def told(self, q, choice, correct, now, day):
        line = "answer %s %s %d" % (stamp(now), self.asked, choice)
        reply = self.say(line)
        expected = "right" if correct else "wrong %d" % self.pool.right[q]
        if reply != expected:
            self.fail("\"%s\" where the pool's answer field says \"%s\"" % (reply, expected), line)

    def readiness(self, now):
        line = "readiness " + stamp(now)
        reply = self.say(line)
        parts = reply.split(" ")
        if len(parts) != 2 or parts[0] != "readiness" or not re.fullmatch(r"[01]\.[0-9]{4,}", parts[1]) \
                or float(parts[1]) > 1:
            self.fail("a readiness that is not a decimal from 0 to 1 with four digits: \"%s\"" % reply, line)
        return float(parts[1])

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.err.close()

    def close(self):
        """Ends the session; the tutor must leave with exit 0."""
        self.stop()
        code = self.proc.returncode
        if not self.keep:
            for path in (self.db, self.db + "-journal", self.db + "-wal", self.db + "-shm"):
                if os.path.exists(path):
                    os.remove(path)
        if code != 0:
            raise TutorFailure("the tutor left with exit %s at the end of its input" % code)
        if not self.keep:
            os.remove(self.err_path)
        return self.times


class Oracle(PoolOrder):
    """Not a strategy anyone can follow: it sees the student's true memory, and picks the question
    whose answer now raises the exam-day chance most (the expected gain of its group's chance
    times what that group is worth to passing). What choosing could do with perfect knowledge of the
    student, greedily; a reference, not a target."""
    name = "oracle"

    def __init__(self, pool, student, plan, memory, exam_day):
        self.pool, self.memory, self.exam_day, self.previous = pool, memory, exam_day, None

    def pick(self, now, day):
        pool, memory, t = self.pool, self.memory, now / 86400
        chance = [memory.recall(q, self.exam_day) for q in range(len(pool.numbers))]
        groups = [sum(chance[q] + (1 - chance[q]) * GUESS for q in g) / len(g) for g in pool.groups]
        worth = []
        for skip in range(len(groups)):  # the chance of passing by just this group
            dist = [1.0]
            for g, p in enumerate(groups):
                if g != skip:
                    dist = [a * (1 - p) + b * p for a, b in zip(dist + [0.0], [0.0] + dist)]
            worth.append(dist[pool.pass_mark - 1] if pool.pass_mark - 1 < len(dist) else 0.0)
        best, choice = None, None
        for q in pool.askable:
            if q == self.previous and len(pool.askable) > 1:
                continue
            r = memory.recall(q, t)
            expected = r * memory.after(q, t, True, self.exam_day) + (1 - r) * memory.after(q, t, False, self.exam_day)
            gain = (expected - chance[q]) * (1 - GUESS) / len(pool.groups[pool.group[q]]) * worth[pool.group[q]]
            if best is None or gain > best:
                best, choice = gain, q
        self.previous = choice
        return choice


STRATEGIES = {"pool order": PoolOrder, "round robin": RoundRobin, "random": Shuffled,
              "leitner": Leitner, "tutor": Tutor, "oracle": Oracle}


# ---- One run -----------------------------------------------------------------------------------

LAWS = {"exponential": ExponentialMemory, "power": PowerMemory, "act-r": ActrMemory}


def make_references(pool, student, plan, settings):
    """The references that read the tutor's log, from the student's family and parameters only."""
    import reference
    law = LAWS[student.family]
    key = "%s:%d:%s" % (student.seed, student.index, plan)
    made = [reference.KnowsParameters(reference.parameters_of(student), law, pool.groups, pool.pass_mark,
                                      pass_chance, key, particles=settings["particles"])]
    if settings["sets"] > 0:
        made.append(reference.KnowsLaw(student.family, law, pool.groups, pool.pass_mark, pass_chance, key,
                                       particles=settings["law_particles"], sets=settings["sets"],
                                       moves=settings["moves"]))
    return made


def run(pool, student, plan, strategy, options):
    name, per_day, days = plan
    memory = student.memory()
    exam = (days - 1) * 86400 + 12 * 3600
    exam_day = exam / 86400
    references = []
    if strategy == "tutor":
        exam_date = (START + timedelta(days=days - 1)).strftime("%Y-%m-%d")
        options = dict(options)
        settings = options.pop("reference", None)
        chooser = Tutor(pool, student, name, exam_date=exam_date, **options)
        if settings:
            references = make_references(pool, student, name, settings)
    elif strategy == "oracle":
        chooser = Oracle(pool, student, name, memory, exam_day)
    else:
        chooser = STRATEGIES[strategy](pool, student, name)
    result = {"answers": 0, "reached": None, "days": [], "failure": None, "times": None, "runs4": 0}
    if references:
        result["references"] = {ref.name: [] for ref in references}
        result["reference_seconds"] = {ref.name: 0.0 for ref in references}
    seen = [0] * len(pool.numbers)
    asked = []  # the groups in the order asked, across days
    day = 0
    try:
        for day in range(days):
            count = day_count(student.seed, student.index, name, day, per_day)
            start, times = session(student.seed, student.index, name, day, count, day == days - 1)
            last = start
            for shown, answered in times:
                q = chooser.pick(shown, day)
                g = pool.group[q]
                if len(asked) >= 3 and asked[-1] == asked[-2] == asked[-3] == g:
                    result["runs4"] += 1
                asked.append(g)
                u_recall, u_choice = uniforms(student.seed, student.index, name, pool.numbers[q], seen[q])
                seen[q] += 1
                recalled = u_recall < memory.recall(q, answered / 86400)
                choice = pool.right[q] if recalled else 1 + int(u_choice * 4)
                correct = choice == pool.right[q]
                chooser.told(q, choice, correct, answered, day)
                for ref in references:
                    began = time.perf_counter()
                    ref.told(q, answered / 86400, correct)
                    result["reference_seconds"][ref.name] += time.perf_counter() - began
                memory.review(q, answered / 86400, recalled)
                result["answers"] += 1
                last = answered
                if name == "generous" and result["reached"] is None and result["answers"] % 10 == 0 \
                        and truth(pool, memory, exam_day) >= 0.95:
                    result["reached"] = result["answers"]
            true_chance = truth(pool, memory, exam_day)
            said = chooser.readiness(last + 5)
            result["days"].append((true_chance, said))
            for ref in references:
                began = time.perf_counter()
                result["references"][ref.name].append((true_chance, ref.readiness(exam_day)))
                result["reference_seconds"][ref.name] += time.perf_counter() - began
        result["chance"] = result["days"][-1][0]
        result["times"] = chooser.close()
    except TutorFailure as failure:
        result["failure"] = "seed %s, student %d, %s plan, day %d: %s" % (
            student.seed, student.index + 1, name, day + 1, failure)
    return result


def run_student(args):
    pool, seed, index, strategies, plans, options = args
    student = Student(seed, index, pool)
    results = {}
    for plan in plans:
        for strategy in strategies:
            result = results[(plan[0], strategy)] = run(pool, student, plan, strategy, options)
            # Each reference's readiness shows as a strategy of its own that only reports readiness.
            for ref, days in result.pop("references", {}).items():
                results[(plan[0], ref)] = {"failure": result["failure"], "chance": float("nan"), "reached": None,
                                           "days": days, "times": None, "runs4": 0,
                                           "seconds": result["reference_seconds"][ref]}
    return {"seed": seed, "index": index, "family": student.family, "label": student.label(),
            "runs": results}


# ---- Report ------------------------------------------------------------------------------------

def mean(values):
    values = list(values)
    return sum(values) / len(values) if values else float("nan")


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    return values[min(len(values) - 1, int(math.ceil(p / 100 * len(values))) - 1)]


def bootstrap(pairs, key):
    """95% interval of the mean of paired differences [(seed, difference)]: seeds resampled, then
    the students within each (the students of a seed share its questions' difficulties). The
    resampling is keyed, so the same figures give the same interval."""
    by_seed = {}
    for seed, d in pairs:
        by_seed.setdefault(seed, []).append(d)
    clusters = list(by_seed.values())
    if not pairs:
        return float("nan"), float("nan")
    rng = random.Random("bootstrap:%s" % key)
    means = []
    for _ in range(BOOTSTRAP):
        total = n = 0
        for cluster in rng.choices(clusters, k=len(clusters)):
            picked = rng.choices(cluster, k=len(cluster))
            total += sum(picked)
            n += len(picked)
        means.append(total / n)
    means.sort()
    return means[int(0.025 * BOOTSTRAP)], means[int(math.ceil(0.975 * BOOTSTRAP)) - 1]


def band_of(said):
    return min(9, int(said * 10))


class Figures:
    """The runs' figures, per student and seed, for one set of students (all, one law, ...)."""

    def __init__(self, units, plans, strategies):
        self.units, self.plans, self.strategies = units, {p[0]: p for p in plans}, strategies

    def budget(self, plan):
        _, per_day, days = self.plans[plan]
        return per_day * days

    def value(self, unit, plan, strategy):
        """The plan's figure for one student: the exam-day chance, or (generous) the answers to 95%."""
        r = unit["runs"].get((plan, strategy))
        if not r or r["failure"] or not r["days"]:
            return None
        if plan == "generous":
            return r["reached"] if r["reached"] is not None else self.budget(plan)
        return r["chance"]

    def values(self, plan, strategy):
        return [v for v in (self.value(u, plan, strategy) for u in self.units) if v is not None]

    def mean(self, plan, strategy):
        return mean(self.values(plan, strategy))

    def short(self, plan, strategy):
        """Students who never reached 95%, of those whose run completed."""
        runs = [u["runs"].get((plan, strategy)) for u in self.units]
        return sum(1 for r in runs if r and not r["failure"] and r["days"] and r["reached"] is None)

    def complete(self, plan, strategy):
        return bool(self.units) and all(self.value(u, plan, strategy) is not None for u in self.units)

    def paired(self, plan, a, b):
        """(seed, a's figure - b's) for every student where both completed."""
        out = []
        for u in self.units:
            x, y = self.value(u, plan, a), self.value(u, plan, b)
            if x is not None and y is not None:
                out.append((u["seed"], x - y))
        return out

    def best_simple(self, plan):
        pool = GENEROUS_SIMPLE if plan == "generous" else SIMPLE
        pool = [s for s in pool if s in self.strategies and self.values(plan, s)]
        if not pool:
            return None
        if plan == "generous":
            return min(pool, key=lambda s: (self.mean(plan, s), self.short(plan, s)))
        return max(pool, key=lambda s: self.mean(plan, s))

    def days(self, plan=None, strategy="tutor"):
        """(said, truth) of the tutor after each day's session."""
        return [(said, true) for u in self.units for (p, s), r in u["runs"].items()
                if s == strategy and not r["failure"] and (plan is None or p == plan)
                for true, said in r["days"] if said is not None]


def readiness_figures(points):
    mid = [(a, b) for a, b in points if 0.05 <= b <= 0.95]
    bands = [[] for _ in range(10)]
    for said, true in points:
        bands[band_of(said)].append((said, true))
    off = [(k, 100 * (mean(t for _, t in band) - mean(a for a, _ in band)), len(band))
           for k, band in enumerate(bands) if len(band) >= 20]
    return {
        "days": len(points), "mid_days": len(mid),
        "mid": mean(abs(100 * a - 100 * b) for a, b in mid),
        "all": mean(abs(100 * a - 100 * b) for a, b in points),
        "worst": max((abs(100 * a - 100 * b) for a, b in points), default=float("nan")),
        "rash": sum(a >= 0.95 and b < 0.85 for a, b in points),
        "bands": bands, "off": off,
    }


REFERENCE_NOTES = {
    "reference: knows law+parameters": "also the student's parameters (all but each question's own draws)",
    "reference: knows law": "parameter sets drawn from the simulator's priors, weighted by the log's likelihood "
                            "and moved by Metropolis steps on the log replayed",
}


def report(units, strategies, plans, tutor_note, held_out, references=()):
    """The tables and the verdicts as Markdown lines, and whether every run completed."""
    lines = []
    failures = [r["failure"] for u in units for (_, s), r in u["runs"].items()
                if r["failure"] and s not in references]  # a reference fails with its tutor's run
    plan_names = [p[0] for p in plans]
    laws = [f for f in FAMILIES if any(u["family"] == f for u in units)]
    tuning = [f for f in laws if f != held_out]
    scopes = []  # (name, figures)
    if tuning:
        scopes.append(("tuning laws (%s)" % ", ".join(tuning) if held_out in laws else "all laws",
                       Figures([u for u in units if u["family"] in tuning], plans, strategies)))
    if held_out in laws:
        scopes.append(("%s (held out)" % held_out, Figures([u for u in units if u["family"] == held_out],
                                                             plans, strategies)))
    everyone = Figures(units, plans, strategies)
    law_scopes = [("%s%s" % (f, " (held out)" if f == held_out else ""),
                   Figures([u for u in units if u["family"] == f], plans, strategies)) for f in laws]
    shown = [s for s in strategies if s != "tutor" or not tutor_note]
    tutor_ran = "tutor" in strategies and not tutor_note
    seeds = sorted({u["seed"] for u in units}, key=lambda x: [u["seed"] for u in units].index(x))

    def pct(x):
        return "%.1f%%" % (100 * x) if x == x else "-"

    def interval(pairs, key, scale):
        if not pairs:
            return "-"
        lo, hi = bootstrap(pairs, key)
        form = "%+.1f [%+.1f, %+.1f]" if scale == 100 else "%+.0f [%+.0f, %+.0f]"
        return form % (scale * mean(d for _, d in pairs), scale * lo, scale * hi)

    for name, per_day, days in plans:
        lines.append("")
        if isinstance(per_day, int):
            lines.append("**%s**: %d answers a day for %d days (%d answers), the exam on day %d"
                         % (name.capitalize(), per_day, days, per_day * days, days))
        else:
            lines.append("**%s**: each day's answers drawn from %s (%.1f a day on average) for %d days, "
                         "the exam on day %d" % (name.capitalize(), ", ".join(map(str, per_day)),
                                                  mean(per_day), days, days))
        lines.append("")
        head = ["Strategy"]
        for scope, _ in scopes:
            if name == "generous":
                head += ["%s: answers to 95%% (short of it)" % scope.capitalize(), "tutor - this, paired [95% interval]"]
            else:
                head += ["%s: exam-day chance" % scope.capitalize(), "tutor - this, points, paired [95% interval]"]
        head.append("All students" if name != "generous" else "All students: answers (short)")
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + " --- |" * len(head))
        for strategy in shown:
            row = [strategy]
            for scope, fig in scopes:
                if not fig.values(name, strategy):
                    row += ["failed" if any(u["runs"].get((name, strategy)) for u in fig.units) else "-", ""]
                    continue
                incomplete = "" if fig.complete(name, strategy) else " (some failed)"
                if name == "generous":
                    row.append("%.0f (%d)%s" % (fig.mean(name, strategy), fig.short(name, strategy), incomplete))
                    scale = 1
                else:
                    row.append(pct(fig.mean(name, strategy)) + incomplete)
                    scale = 100
                if strategy == "tutor" or not tutor_ran:
                    row.append("")
                else:
                    row.append(interval(fig.paired(name, "tutor", strategy),
                                        "%s:%s:%s" % (scope, name, strategy), scale))
            if name == "generous":
                row.append("%.0f (%d)" % (everyone.mean(name, strategy), everyone.short(name, strategy)))
            else:
                row.append(pct(everyone.mean(name, strategy)))
            lines.append("| " + " | ".join(row) + " |")

    lines.append("")
    lines.append("Students: %d seed%s (%s) of %d each; laws %s."
                 % (len(seeds), "s" if len(seeds) > 1 else "", ", ".join('"%s"' % s for s in seeds), len(units) // max(1, len(seeds)),
                    ", ".join("%s %d" % (f, sum(u["family"] == f for u in units)) for f in laws)))

    if tutor_ran and len(seeds) > 1:
        # What one seed alone would have said: the spread that pooling the seeds takes out.
        spread = []
        if "tight" in plan_names and "pool order" in strategies:
            ratios = []
            for seed in seeds:
                fig = Figures([u for u in units if u["seed"] == seed], plans, strategies)
                order = fig.mean("tight", "pool order")
                if order > 0 and fig.complete("tight", "tutor"):
                    ratios.append(fig.mean("tight", "tutor") / order)
            if ratios:
                spread.append("tight, tutor against pool order %.2fx to %.2fx" % (min(ratios), max(ratios)))
        errors = [readiness_figures(Figures([u for u in units if u["seed"] == seed], plans, strategies).days())
                  for seed in seeds]
        errors = [f["mid"] for f in errors if f["mid_days"]]
        if errors:
            spread.append("readiness error on days 5-95%% %.1f to %.1f points" % (min(errors), max(errors)))
        if spread:
            lines.append("")
            lines.append("One seed alone (%d students) would have said: %s." % (
                len(units) // len(seeds), "; ".join(spread)))

    if tutor_ran:
        lines.append("")
        lines.append("**Readiness**: the tutor's after each day's session against the truth at that moment "
                     "(error in points; \"5-95%\": the days whose truth lies between 5% and 95%)")
        lines.append("")
        head = ["Students", "Days", "Days 5-95%", "Error on days 5-95%"] + \
            ["%s 5-95%%" % p for p in plan_names] + ["Error on all days", "Worst", "Said >= 95% with truth < 85%"]
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + " --- |" * len(head))
        rows = law_scopes + ([scopes[0]] if held_out in laws and tuning else []) + [("all laws", everyone)]
        for scope, fig in rows:
            for who in ["tutor"] + list(references):
                f = readiness_figures(fig.days(strategy=who))
                if not f["days"]:
                    continue
                row = [scope if who == "tutor" else "%s, %s" % (scope, who), str(f["days"]), str(f["mid_days"]),
                       "%.1f" % f["mid"]]
                for p in plan_names:
                    g = readiness_figures(fig.days(p, strategy=who))
                    row.append("%.1f" % g["mid"] if g["mid_days"] else "-")
                row += ["%.1f" % f["all"], "%.1f" % f["worst"], str(f["rash"])]
                lines.append("| " + " | ".join(row) + " |")

        lines.append("")
        lines.append("**Reliability**: days by what the tutor said, in 10-point bands")
        lines.append("")
        head = ["Said"]
        both = scopes + ([("all laws", everyone)] if len(scopes) > 1 else [])
        for scope, _ in both:
            head += ["%s: days" % scope.capitalize(), "mean said", "mean truth"]
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + " --- |" * len(head))
        for who in ["tutor"] + list(references):
            if who != "tutor":
                lines.append("")
                lines.append("**Reliability, %s**: days by what it said, in 10-point bands" % who)
                lines.append("")
                lines.append("| " + " | ".join(head) + " |")
                lines.append("|" + " --- |" * len(head))
            per_scope = [readiness_figures(fig.days(strategy=who)) for _, fig in both]
            for k in range(10):
                row = ["%d-%d%%" % (10 * k, 10 * k + 10)]
                for f in per_scope:
                    band = f["bands"][k]
                    if band:
                        row += [str(len(band)), pct(mean(a for a, _ in band)), pct(mean(t for _, t in band))]
                    else:
                        row += ["0", "", ""]
                lines.append("| " + " | ".join(row) + " |")
        if references:
            lines.append("")
            lines.append("The references read the tutor's log (question, time, right or wrong) knowing the "
                         "simulation's law: %s. Their time per student and plan, mean: %s." % (
                             "; ".join("%s, %s" % (who, REFERENCE_NOTES.get(who, "")) for who in references),
                             "; ".join("%s %.1f s" % (who, mean(r["seconds"] for u in units
                                                                for (p, s), r in u["runs"].items() if s == who))
                                       for who in references)))

    lines.append("")
    lines.append("**Mixing**: four questions in a row (as asked, across answers and days) from one group, "
                 "all students")
    lines.append("")
    head = ["Strategy"] + plan_names + ["All plans"]
    lines.append("| " + " | ".join(head) + " |")
    lines.append("|" + " --- |" * len(head))
    runs4 = {}
    for strategy in shown:
        counts = [sum(u["runs"][(p, strategy)]["runs4"] for u in units if (p, strategy) in u["runs"]
                      and not u["runs"][(p, strategy)]["failure"]) for p in plan_names]
        runs4[strategy] = sum(counts)
        lines.append("| " + " | ".join([strategy] + ["{:,}".format(c) for c in counts]
                                        + ["{:,}".format(sum(counts))]) + " |")

    if tutor_note:
        lines.append("")
        lines.append("The tutor was not run: %s." % tutor_note)
    targets = []
    if tutor_ran:
        times = {}
        for u in units:
            for r in u["runs"].values():
                for command, values in (r["times"] or {}).items():
                    times.setdefault(command, []).extend(values)
        if times.get("answer"):
            lines.append("")
            lines.append("Round trips through the pipe, as driven here (the simulator's own time included): "
                         + "; ".join("%s median %.2f ms, 99th percentile %.2f ms" % (
                             c, 1000 * percentile(v, 50), 1000 * percentile(v, 99))
                             for c, v in sorted(times.items()) if v) + ".")

        def verdict(condition):
            return "PASS" if condition else "FAIL"

        verdict_scopes = ([("all laws", everyone)] if len(scopes) > 1 else []) + [scopes[0]] \
            + [s for s in law_scopes if s[0].split()[0] in tuning and len(tuning) > 1] + scopes[1:]
        for scope, fig in verdict_scopes:
            tag = "[%s]" % scope
            if "tight" in plan_names:
                if not fig.complete("tight", "tutor"):
                    targets.append(("FAIL", "tight %s: the tutor's runs failed" % tag))
                else:
                    tutor = fig.mean("tight", "tutor")
                    if "round robin" in strategies:
                        rr = fig.mean("tight", "round robin")
                        targets.append((verdict(tutor >= rr), "tight %s: tutor %s against round robin %s (target: at least as high)"
                                        % (tag, pct(tutor), pct(rr))))
                    if "pool order" in strategies:
                        order = fig.mean("tight", "pool order")
                        ratio = tutor / order if order > 0 else float("inf")
                        targets.append((verdict(ratio >= 1.25), "tight %s: tutor %s against pool order %s = %.2fx (target >= 1.25x)"
                                        % (tag, pct(tutor), pct(order), ratio)))
                    best = fig.best_simple("tight")
                    if best:
                        pairs = fig.paired("tight", "tutor", best)
                        lo, hi = bootstrap(pairs, "%s:tight:%s" % (scope, best))
                        targets.append((verdict(lo > 0), "tight %s: tutor - best simple strategy (%s), paired over %d students: "
                                        "%+.1f points, 95%% interval [%+.1f, %+.1f] (target: above zero)"
                                        % (tag, best, len(pairs), 100 * mean(d for _, d in pairs), 100 * lo, 100 * hi)))
            for plan in ("medium", "irregular"):
                if plan not in plan_names:
                    continue
                best = fig.best_simple(plan)
                if not fig.complete(plan, "tutor"):
                    targets.append(("FAIL", "%s %s: the tutor's runs failed" % (plan, tag)))
                elif best:
                    pairs = fig.paired(plan, "tutor", best)
                    lo, hi = bootstrap(pairs, "%s:%s:%s" % (scope, plan, best))
                    tutor, other = fig.mean(plan, "tutor"), fig.mean(plan, best)
                    targets.append((verdict(100 * tutor >= 100 * other - 1),
                                    "%s %s: tutor %s against the best simple strategy (%s) %s, paired %+.1f points "
                                    "[%+.1f, %+.1f] (target: at least %s less 1 point)"
                                    % (plan, tag, pct(tutor), best, pct(other), 100 * mean(d for _, d in pairs),
                                       100 * lo, 100 * hi, best)))
            if "generous" in plan_names:
                best = fig.best_simple("generous")
                if not fig.complete("generous", "tutor"):
                    targets.append(("FAIL", "generous %s: the tutor's runs failed" % tag))
                elif best:
                    pairs = fig.paired("generous", "tutor", best)
                    lo, hi = bootstrap(pairs, "%s:generous:%s" % (scope, best))
                    tutor, other = fig.mean("generous", "tutor"), fig.mean("generous", best)
                    short, other_short = fig.short("generous", "tutor"), fig.short("generous", best)
                    targets.append((verdict(tutor <= other and short <= other_short),
                                    "generous %s: tutor %.0f answers to 95%% (%d short of it) against the best simple "
                                    "strategy (%s) %.0f (%d short), paired %+.0f [%+.0f, %+.0f] "
                                    "(target: no more answers, no more students short)"
                                    % (tag, tutor, short, best, other, other_short, mean(d for _, d in pairs), lo, hi)))
            f = readiness_figures(fig.days())
            if not f["days"]:
                targets.append(("FAIL", "readiness %s: no day of the tutor completed" % tag))
                continue
            targets.append((verdict(f["mid"] <= 10), "readiness %s: error %.1f points over the %d days whose truth "
                            "lies between 5%% and 95%% (target <= 10); %.1f over all %d days"
                            % (tag, f["mid"], f["mid_days"], f["all"], f["days"])))
            worst = max(f["off"], key=lambda x: abs(x[1]), default=None)
            bad = [x for x in f["off"] if abs(x[1]) > 10]
            targets.append((verdict(not bad), "calibration %s: %d of %d bands with 20 days or more have the mean "
                            "truth more than 10 points from the mean said%s (target: none)"
                            % (tag, len(bad), len(f["off"]),
                               "; the farthest %d-%d%%, truth %+.1f points over %d days" % (
                                   10 * worst[0], 10 * worst[0] + 10, worst[1], worst[2]) if worst else "")))
            targets.append((verdict(f["rash"] == 0), "readiness %s: %d days said 95%% or more while the truth was "
                            "below 85%% (target: none)" % (tag, f["rash"])))
        targets.append((verdict(runs4.get("tutor", 1) == 0),
                        "mixing [all students]: tutor %s times four in a row from one group (target: none)"
                        % "{:,}".format(runs4.get("tutor", 0))))
    if failures:
        lines.append("")
        lines.append("Runs that failed:")
        lines.extend("- " + f for f in failures)
    if targets:
        lines.append("")
        lines.extend("- %s %s" % target for target in targets)
    return lines, targets, not failures


def save(path, units):
    """Every run's figures as JSON lines, one a student, plan and strategy."""
    import json
    with open(path, "w") as f:
        for unit in units:
            for (plan, strategy), r in sorted(unit["runs"].items()):
                f.write(json.dumps({"seed": unit["seed"], "student": unit["index"] + 1, "law": unit["family"],
                                    "label": unit["label"], "plan": plan, "strategy": strategy,
                                    "failure": r["failure"], "chance": r["chance"] if r["days"] else None,
                                    "reached": r["reached"], "four_in_a_row": r["runs4"],
                                    "days": [[t, a] for t, a in r["days"]]}) + "\n")


def load(path):
    """The units of a file written by save()."""
    import json
    units = {}
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            row = json.loads(line)
            key = (row["seed"], row["student"] - 1)
            unit = units.setdefault(key, {"seed": row["seed"], "index": row["student"] - 1, "family": row["law"],
                                          "label": row.get("label", ""), "runs": {}})
            unit["runs"][(row["plan"], row["strategy"])] = {
                "failure": row["failure"], "chance": row["chance"] if row["chance"] is not None else float("nan"),
                "reached": row["reached"], "runs4": row["four_in_a_row"], "times": None,
                "days": [tuple(d) for d in row["days"]]}
    return list(units.values())


def compare(now, before, plans, held_out, name, strategy="tutor"):
    """The strategy's figures against an earlier run's, paired by seed and student."""
    earlier = {(u["seed"], u["index"]): u for u in before}
    merged = []
    for u in now:
        b = earlier.get((u["seed"], u["index"]))
        if b is None:
            continue
        runs = {}
        for plan in plans:
            for tag, source in (("now", u), ("before", b)):
                r = source["runs"].get((plan[0], strategy))
                if r:
                    runs[(plan[0], tag)] = r
        merged.append(dict(u, runs=runs))
    lines = ["", "**Against an earlier run** (%s): the %s's figures on the %d students of both runs, paired by seed "
             "and student" % (name, strategy, len(merged)), ""]
    if not merged:
        return lines[:2] + ["", "No student of this run is in the earlier one."]
    laws = [f for f in FAMILIES if any(u["family"] == f for u in merged)]
    scopes = [("all laws", merged)]
    if held_out in laws and len(laws) > 1:
        scopes += [("tuning laws", [u for u in merged if u["family"] != held_out]),
                   ("%s (held out)" % held_out, [u for u in merged if u["family"] == held_out])]
    lines.append("| Figure | Students | Before | Now | Now - before, paired [95% interval] |")
    lines.append("| --- | --- | --- | --- | --- |")
    for plan in plans:
        for scope, units in scopes:
            fig = Figures(units, plans, ["now", "before"])
            pairs = fig.paired(plan[0], "now", "before")
            if not pairs:
                continue
            lo, hi = bootstrap(pairs, "compare:%s:%s" % (scope, plan[0]))
            d = mean(x for _, x in pairs)
            if plan[0] == "generous":
                cells = ["%.0f (%d short)" % (fig.mean(plan[0], "before"), fig.short(plan[0], "before")),
                         "%.0f (%d short)" % (fig.mean(plan[0], "now"), fig.short(plan[0], "now")),
                         "%+.0f [%+.0f, %+.0f]" % (d, lo, hi)]
                what = "generous, answers to 95%"
            else:
                cells = ["%.1f%%" % (100 * fig.mean(plan[0], "before")), "%.1f%%" % (100 * fig.mean(plan[0], "now")),
                         "%+.1f [%+.1f, %+.1f]" % (100 * d, 100 * lo, 100 * hi)]
                what = "%s, exam-day chance" % plan[0]
            lines.append("| %s, %s | %d | %s |" % (what, scope, len(pairs), " | ".join(cells)))
    for scope, units in scopes:
        fig = Figures(units, plans, ["now", "before"])
        pairs = []
        for u in units:
            one = Figures([u], plans, ["now", "before"])
            errors = [readiness_figures(one.days(strategy=tag)) for tag in ("now", "before")]
            if errors[0]["mid_days"] and errors[1]["mid_days"]:
                pairs.append((u["seed"], errors[0]["mid"] - errors[1]["mid"]))
        f_now, f_before = readiness_figures(fig.days(strategy="now")), readiness_figures(fig.days(strategy="before"))
        if not pairs:
            continue
        lo, hi = bootstrap(pairs, "compare:readiness:%s" % scope)
        lines.append("| readiness, error on days 5-95%%, %s (paired: the mean of each student's) | %d | %.1f | %.1f | "
                     "%+.1f [%+.1f, %+.1f] |" % (scope, len(pairs), f_before["mid"], f_now["mid"],
                                                 mean(x for _, x in pairs), lo, hi))
        lines.append("| readiness, said >= 95%% with truth < 85%%, %s | %d | %d | %d | |"
                     % (scope, len(units), f_before["rash"], f_now["rash"]))
    counts = [sum(r["runs4"] for u in merged for (p, tag), r in u["runs"].items() if tag == which and not r["failure"])
              for which in ("before", "now")]
    lines.append("| four in a row from one group, all plans | %d | {:,} | {:,} | |".format(*counts) % len(merged))
    return lines


# ---- Main --------------------------------------------------------------------------------------

def build_pool(tool, source, folder):
    path = os.path.join(folder, "technician.mdb")
    done = subprocess.run([tool, "import-official", source, "--db", path], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise SystemExit("simulate: corvane-pool import-official %s failed:\n%s"
                         % (source, done.stdout.decode(errors="replace")))
    return path


def tutor_problem(command, pool, folder, element, env):
    """Why the tutor cannot be run, or None: a session with no input must end with exit 0."""
    copy = os.path.join(folder, "preflight.mdb")
    shutil.copyfile(pool, copy)
    try:
        done = subprocess.run(command + ["tutor", "--db", copy, "--element", element], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=folder, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return str(error)
    finally:
        for suffix in ("", "-journal", "-wal", "-shm"):
            if os.path.exists(copy + suffix):
                os.remove(copy + suffix)
    if done.returncode != 0 or done.stdout:
        return "\"%s tutor\" on an empty input left with exit %d%s" % (
            " ".join([os.path.basename(command[0])] + command[1:]), done.returncode,
            ": " + done.stderr.decode(errors="replace").strip().splitlines()[0] if done.stderr.strip() else "")
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    shared = os.path.normpath(os.path.join(here, "..", "..", "shared", "data", "pools"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default="corvane-pool", help="corvane-pool to build the pool and run the tutor")
    parser.add_argument("--tutor-command", help="run this program (split at spaces) as the tutor, "
                        "with \"tutor --db ... --element ... --exam-date ... --simulation\" after it, instead of the tool")
    parser.add_argument("--pool", help="an existing pool file (read only; copied for every tutor run)")
    parser.add_argument("--source", help="the release document or text to import when no --pool "
                        "(default: the Technician 2026-2030 release PDF in ../shared, or its text)")
    parser.add_argument("--element", default="T")
    parser.add_argument("--students", type=int, default=9, help="number of students (default 9)")
    parser.add_argument("--quick", action="store_true", help="3 students, one of each memory law")
    parser.add_argument("--seed", default="corvane", help="the first seed's name (default corvane)")
    parser.add_argument("--seeds", default="1",
                        help="a number N of seeds (the --seed, then SEED-2 ... SEED-N) or a list of seeds "
                        "split at commas; --students students with each (default 1)")
    parser.add_argument("--held-out", default=HELD_OUT, choices=FAMILIES + ["none"],
                        help="the memory law kept out of tuning, reported apart (default %s)" % HELD_OUT)
    parser.add_argument("--plans", default=",".join(p[0] for p in PLANS))
    parser.add_argument("--strategies", default=",".join(SIMPLE + ["tutor"]),
                        help="which to run, of: %s, oracle (sees the true memory: a bound, slow)"
                        % ", ".join(SIMPLE + ["tutor"]))
    parser.add_argument("--oracle", action="store_true", help="also the oracle (slow)")
    parser.add_argument("--skip-missing-tutor", action="store_true",
                        help="when the tutor cannot run, report the other strategies instead of failing")
    parser.add_argument("--preload", help="a library to preload into the tutor (e.g. the bench's nosync shim)")
    parser.add_argument("--workdir", help="where the pool copies go (default: a temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the pool copies and the tutors' standard error")
    parser.add_argument("--jobs", type=int, default=1, help="students simulated at once")
    parser.add_argument("--markdown", help="also write the tables and verdicts as Markdown to this file")
    parser.add_argument("--save", help="also write every run's figures as JSON lines to this file "
                        "(one a student, plan and strategy), to pair two runs by seed and student")
    parser.add_argument("--compare", help="a file written by --save of an earlier run: the tutor's figures "
                        "against it, paired by seed and student")
    parser.add_argument("--reference", action="store_true",
                        help="beside the tutor, references that read its log knowing the simulation's law "
                        "(bench/reference.py): the best readiness could do")
    parser.add_argument("--reference-particles", type=int, default=150,
                        help="particles a question for the reference that knows the student's parameters (150)")
    parser.add_argument("--reference-sets", type=int, default=16,
                        help="parameter sets of the reference that knows the law only (16; 0: not run)")
    parser.add_argument("--reference-law-particles", type=int, default=50,
                        help="particles a question for each of its sets (50)")
    parser.add_argument("--reference-static", action="store_true",
                        help="its sets stay where the prior drew them, only weighted (no Metropolis moves)")
    parser.add_argument("--verbose", action="store_true", help="a line per student, plan and strategy")
    args = parser.parse_args()
    if args.quick:
        args.students = 3
    plans = [p for p in PLANS if p[0] in args.plans.split(",")]
    chosen = args.strategies.split(",") + (["oracle"] if args.oracle else [])
    strategies = [s for s in SIMPLE + ["tutor", "oracle"] if s in chosen]
    if re.fullmatch(r"[0-9]+", args.seeds.strip()):
        n = int(args.seeds)
        args.seed_list = [args.seed] + ["%s-%d" % (args.seed, k) for k in range(2, n + 1)]
    else:
        args.seed_list = [x.strip() for x in args.seeds.split(",") if x.strip()]
    if not plans or not strategies or args.students < 1 or not args.seed_list:
        parser.error("no plans, strategies, seeds or students to run")

    workdir = args.workdir or tempfile.mkdtemp(prefix="corvane-sim-")
    os.makedirs(workdir, exist_ok=True)
    try:
        return simulate(args, plans, strategies, workdir, shared)
    finally:
        if not args.workdir and not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)


def simulate(args, plans, strategies, workdir, shared):
    tool = os.path.abspath(args.tool) if os.sep in args.tool else shutil.which(args.tool) or args.tool
    if args.pool:
        pool_path = os.path.abspath(args.pool)
    else:
        source = args.source
        if not source:
            for candidate in (os.path.join(shared, "originals", "technician-2026-2030-errata-2026-02-19.pdf"),
                              os.path.join(shared, "technician-2026-2030", "technician-2026-2030.txt")):
                if os.path.exists(candidate):
                    source = candidate
                    break
        if not source:
            raise SystemExit("simulate: no pool: give --pool or --source (the current pools are not in %s)" % shared)
        pool_path = build_pool(tool, os.path.abspath(source), workdir)
    pool = Pool(pool_path, args.element)

    env = dict(os.environ)
    if args.preload:
        env["LD_PRELOAD"] = os.path.abspath(args.preload)
    command = args.tutor_command.split() if args.tutor_command else [tool]
    tutor_note = None
    if "tutor" in strategies:
        tutor_note = tutor_problem(command, pool_path, workdir, args.element, env)
        if tutor_note and not args.skip_missing_tutor:
            raise SystemExit("simulate: the tutor cannot run: %s" % tutor_note)
        if tutor_note:
            print("simulate: the tutor cannot run (%s); the other strategies only" % tutor_note, file=sys.stderr)
            strategies_run = [s for s in strategies if s != "tutor"]
        else:
            strategies_run = strategies
    else:
        strategies_run = strategies
    options = {"command": command, "source": pool_path, "workdir": workdir, "element": args.element,
               "env": env, "keep": args.keep}
    if args.reference:
        options["reference"] = {"particles": args.reference_particles, "sets": args.reference_sets,
                                "law_particles": args.reference_law_particles, "moves": not args.reference_static}

    started = time.monotonic()
    tasks = [(pool, seed, k, strategies_run, plans, options) for seed in args.seed_list for k in range(args.students)]
    units = []

    def progress(unit):
        units.append(unit)
        if len(units) % max(1, len(tasks) // 20) == 0 or len(units) == len(tasks):
            print("%d of %d students done (%.0f s)" % (len(units), len(tasks), time.monotonic() - started),
                  file=sys.stderr)
    if args.jobs > 1:
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(args.jobs) as workers:
            for unit in workers.imap(run_student, tasks, chunksize=1):
                progress(unit)
    else:
        for task in tasks:
            progress(run_student(task))
    for unit in units:  # a strategy not run shows as missing, not as failed
        for plan in plans:
            for s in strategies:
                unit["runs"].setdefault((plan[0], s), {"failure": None, "chance": float("nan"), "reached": None,
                                                       "days": [], "times": None, "runs4": 0})
    elapsed = time.monotonic() - started

    if args.verbose:
        for unit in units:
            for (plan, strategy), r in sorted(unit["runs"].items()):
                if r["days"]:
                    print("seed %s student %s | %s | %s | exam-day %.1f%% | 95%% after %s | four in a row %d | readiness %s" % (
                        unit["seed"], unit["label"], plan, strategy, 100 * r["chance"], r["reached"], r["runs4"],
                        " ".join("%.0f/%.0f" % (100 * t, 100 * s) for t, s in r["days"] if s is not None) or "-"))
    references = [r for r in REFERENCE_NOTES if any((p[0], r) in u["runs"] for u in units for p in plans)]
    lines, targets, complete = report(units, strategies, plans, tutor_note if "tutor" in strategies else None,
                                      args.held_out, references)
    header = ("Simulated %d students (%d seed%s, %d students each) on %d questions in %d groups (pass mark %d), "
              "%d at once, in %.0f s."
              % (len(units), len(args.seed_list), "s" if len(args.seed_list) > 1 else "", args.students, len(pool.numbers), len(pool.groups),
                 pool.pass_mark, args.jobs, elapsed))
    if args.compare and "tutor" in strategies and not tutor_note:
        lines += compare(units, load(args.compare), plans, args.held_out, os.path.basename(args.compare))
    if args.save:
        save(args.save, units)
    print(header)
    print("\n".join(lines))
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(METHOD.strip() + "\n\n" + header + "\n" + "\n".join(lines) + "\n")
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
