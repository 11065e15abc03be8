#!/usr/bin/env python3
"""Checks of bench/simulate.py itself, on a small pool made here: the students' true pass chance
against a sum over every exam and outcome, each memory law against its formula, the four-in-a-row
count, the irregular plan's draws, the same luck for every strategy, the paired figures and their
interval, the pairing of two runs by seed and student, the readiness figures. No tutor and no data
of ../shared are needed."""

import itertools
import math
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import simulate  # noqa: E402


def small_pool(groups, per_group):
    """A pool of `groups` groups of `per_group` questions, in pool order group by group."""
    pool = simulate.Pool.__new__(simulate.Pool)
    pool.numbers = ["T%d%s%02d" % (g // 26, chr(65 + g % 26), k + 1)
                    for g in range(groups) for k in range(per_group)]
    pool.right = [1 + q % 4 for q in range(len(pool.numbers))]
    pool.group = [q // per_group for q in range(len(pool.numbers))]
    pool.groups = [list(range(g * per_group, (g + 1) * per_group)) for g in range(groups)]
    pool.group_codes = [n[:3] for n in pool.numbers[::per_group]]
    pool.by_number = {n: q for q, n in enumerate(pool.numbers)}
    pool.askable = list(range(len(pool.numbers)))
    pool.pass_mark = math.ceil(0.74 * groups)
    return pool


def unit(seed, index, family, runs):
    return {"seed": seed, "index": index, "family": family, "label": "", "runs": runs}


def outcome(chance=None, reached=None, failure=None):
    return {"chance": chance, "reached": reached, "failure": failure, "days": [(chance or 0.0, None)],
            "runs4": 0, "times": None}


def no_prior(student):
    """The student as if nothing were known at first sight."""
    student.prior = [None] * len(student.prior)
    return student


class Simulate(unittest.TestCase):
    def test_pass_chance_by_brute_force(self):
        # Every outcome of n trials summed: an off-by-one in the pass mark or a lost trial shows.
        rng = random.Random(3)
        for n in range(0, 8):
            chances = [rng.random() for _ in range(n)]
            for mark in range(0, n + 2):
                brute = 0.0
                for outcome in itertools.product((0, 1), repeat=n):
                    p = 1.0
                    for right, c in zip(outcome, chances):
                        p *= c if right else 1 - c
                    brute += p if sum(outcome) >= mark else 0.0
                with self.subTest(n=n, mark=mark):
                    self.assertAlmostEqual(simulate.pass_chance(chances, mark), brute, places=12)

    def test_truth_by_brute_force(self):
        # The exam draws a question a group; each is right if recalled, else guessed one time in
        # four. Summed over every draw and every outcome.
        pool = small_pool(3, 2)
        student = simulate.Student("truth", 0, pool)
        memory = simulate.ExponentialMemory(no_prior(student))
        for q, t in ((0, 0.0), (1, 1.0), (2, 0.5), (4, 2.0)):
            memory.review(q, t, True)
        at = 5.0
        right = [memory.recall(q, at) + (1 - memory.recall(q, at)) * simulate.GUESS for q in range(6)]
        brute = 0.0
        for draw in itertools.product(*pool.groups):
            for outcome in itertools.product((0, 1), repeat=len(draw)):
                p = 1.0 / len(list(itertools.product(*pool.groups)))
                for ok, q in zip(outcome, draw):
                    p *= right[q] if ok else 1 - right[q]
                brute += p if sum(outcome) >= pool.pass_mark else 0.0
        self.assertAlmostEqual(simulate.truth(pool, memory, at), brute, places=12)

    def test_memory_laws_by_formula(self):
        # One first answer at day 1 and, for the stability laws, a recalled second at day 4: the
        # recall at a few later points equals each law's formula written out here.
        pool = small_pool(2, 2)
        st = no_prior(simulate.Student("laws", 0, pool))
        q, d = 1, st.delta[1]
        exp_law = simulate.ExponentialMemory(st)
        exp_law.review(q, 1.0, True)
        s1 = 14 * st.ability * math.exp(-0.6 * d)
        for later in (1.0, 2.5, 4.0):
            self.assertAlmostEqual(exp_law.recall(q, later), math.exp(-(later - 1.0) / s1), places=12)
        r = math.exp(-3.0 / s1)
        exp_law.review(q, 4.0, True)
        s2 = s1 * (1 + st.gamma * st.ability * math.exp(-0.3 * d) * (1 - r) ** 0.8)
        self.assertAlmostEqual(exp_law.recall(q, 10.0), math.exp(-6.0 / s2), places=12)
        exp_law.review(q, 12.0, False)
        self.assertAlmostEqual(exp_law.S[q], max(s1, 0.4 * s2), places=9)

        power = simulate.PowerMemory(st)
        power.review(q, 1.0, True)
        p1 = 7 * st.ability * math.exp(-0.6 * d)
        for later in (1.0, 2.5, 4.0):
            self.assertAlmostEqual(power.recall(q, later), (1 + (later - 1.0) / p1) ** -st.decay, places=12)
        r = (1 + 3.0 / p1) ** -st.decay
        power.review(q, 4.0, True)
        p2 = p1 + st.kappa * st.ability * math.exp(-0.3 * d) * 3.0 * (1 - r) ** 0.5
        self.assertAlmostEqual(power.recall(q, 10.0), (1 + 6.0 / p2) ** -st.decay, places=12)

        actr = simulate.ActrMemory(st)
        self.assertEqual(actr.recall(q, 1.0), 0.0)  # nothing known, no trace
        actr.review(q, 1.0, True)  # decay c * 0 + alpha: the trace of a question never seen
        tau = st.tau + 0.4 * d
        for later in (1.5, 3.0, 9.0):
            strength = (later - 1.0) ** -st.alpha
            expected = 1 / (1 + math.exp((tau - math.log(strength)) / st.s))
            self.assertAlmostEqual(actr.recall(q, later), expected, places=12)

    def test_pairing_by_seed_and_student(self):
        # Two runs of the same students in another order, one missing from the earlier run, and
        # one student better by 30 points now: the pairs are by seed and student, never by place.
        pool = small_pool(4, 3)
        plans = [("tight", 6, 3)]
        units = []
        for index in range(4):
            student = simulate.Student("pairs", index, pool)
            run = simulate.run(pool, student, plans[0], "round robin", {})
            units.append({"seed": "pairs", "index": index, "family": student.family, "label": "",
                          "runs": {("tight", "round robin"): run}})
        before = [dict(u, runs=dict(u["runs"])) for u in reversed(units[1:])]
        now = [dict(u, runs=dict(u["runs"])) for u in units]
        better = dict(now[2]["runs"][("tight", "round robin")])
        better["chance"] = better["chance"] + 0.3
        now[2]["runs"][("tight", "round robin")] = better
        lines = simulate.compare(now, before, plans, "none", "runs.jsonl", strategy="round robin")
        row = [line for line in lines if line.startswith("| tight, exam-day chance, all laws")]
        self.assertEqual(len(row), 1, lines)
        cells = [c.strip() for c in row[0].strip("|").split("|")]
        self.assertEqual(cells[1], "3")  # the three students of both runs
        self.assertTrue(cells[4].startswith("+10.0 "), cells)  # 30 points over three

    def test_four_in_a_row(self):
        # 3 groups of 4, 12 answers a day for 2 days: pool order runs through each group once a
        # pass (one fourth in a row each time), round robin never stays.
        pool = small_pool(3, 4)
        cases = [("pool order", 6), ("round robin", 0), ("random", None)]
        for strategy, expected in cases:
            with self.subTest(strategy=strategy):
                student = simulate.Student("check", 0, pool)
                result = simulate.run(pool, student, ("plan", 12, 2), strategy, {})
                self.assertIsNone(result["failure"])
                self.assertEqual(result["answers"], 24)
                if expected is not None:
                    self.assertEqual(result["runs4"], expected)
                else:
                    self.assertGreaterEqual(result["runs4"], 0)

    def test_irregular_days(self):
        counts = (0, 10, 20, 40)
        drawn = [simulate.day_count("s%d" % (k % 7), k, "irregular", day, counts)
                 for k in range(100) for day in range(14)]
        self.assertTrue(set(drawn) <= set(counts))
        self.assertEqual(set(drawn), set(counts))
        share = drawn.count(0) / len(drawn)
        self.assertGreater(share, 0.2)
        self.assertLess(share, 0.3)
        # Keyed: the same student, plan and day draw the same count; a fixed plan draws nothing.
        self.assertEqual(simulate.day_count("s", 3, "irregular", 5, counts),
                         simulate.day_count("s", 3, "irregular", 5, counts))
        self.assertEqual(simulate.day_count("s", 3, "tight", 5, 20), 20)

    def test_same_luck_for_every_strategy(self):
        # Every strategy meets the same days: the same answers in all, the same truth before any.
        pool = small_pool(5, 6)
        plan = ("irregular", (0, 10, 20, 40), 6)
        results = {}
        for strategy in ("pool order", "round robin", "random", "leitner"):
            student = simulate.Student("luck", 2, pool)
            results[strategy] = simulate.run(pool, student, plan, strategy, {})
        answers = {r["answers"] for r in results.values()}
        self.assertEqual(len(answers), 1)
        expected = sum(simulate.day_count("luck", 2, "irregular", day, plan[1]) for day in range(6))
        self.assertEqual(answers, {expected})
        # And a run repeats exactly.
        again = simulate.run(pool, simulate.Student("luck", 2, pool), plan, "random", {})
        self.assertEqual(again["days"], results["random"]["days"])

    def test_paired_figures(self):
        plans = [("tight", 20, 14), ("generous", 40, 30)]
        units = [
            unit("a", 0, "power", {("tight", "tutor"): outcome(0.5), ("tight", "pool order"): outcome(0.4),
                                   ("generous", "tutor"): outcome(1.0, 900),
                                   ("generous", "pool order"): outcome(1.0, 950)}),
            unit("a", 1, "power", {("tight", "tutor"): outcome(0.3), ("tight", "pool order"): outcome(0.3),
                                   ("generous", "tutor"): outcome(0.9, None),
                                   ("generous", "pool order"): outcome(1.0, 1000)}),
            unit("b", 0, "power", {("tight", "tutor"): outcome(failure="broke"),
                                   ("tight", "pool order"): outcome(0.9),
                                   ("generous", "tutor"): outcome(1.0, 800),
                                   ("generous", "pool order"): outcome(1.0, 800)}),
        ]
        fig = simulate.Figures(units, plans, ["pool order", "tutor"])
        pairs = fig.paired("tight", "tutor", "pool order")
        self.assertEqual([s for s, _ in pairs], ["a", "a"])  # the failed run pairs with nothing
        self.assertAlmostEqual(sum(d for _, d in pairs), 0.1)
        self.assertFalse(fig.complete("tight", "tutor"))
        # Generous: a student short of 95% counts as the whole budget, and is counted.
        self.assertEqual(fig.values("generous", "tutor"), [900, 1200, 800])
        self.assertEqual(fig.short("generous", "tutor"), 1)
        self.assertEqual(fig.best_simple("generous"), "pool order")

    def test_bootstrap(self):
        cases = [
            ("equal", [("a", 2.0), ("a", 2.0), ("b", 2.0)], (2.0, 2.0)),
            ("spread", [("a", 1.0), ("a", 3.0), ("b", 0.0), ("b", 4.0), ("c", 2.0), ("c", 2.0)], None),
        ]
        for name, pairs, expected in cases:
            with self.subTest(case=name):
                lo, hi = simulate.bootstrap(pairs, name)
                self.assertEqual((lo, hi), simulate.bootstrap(pairs, name))  # keyed: repeats
                average = sum(d for _, d in pairs) / len(pairs)
                self.assertLessEqual(lo, average)
                self.assertGreaterEqual(hi, average)
                if expected:
                    self.assertEqual((lo, hi), expected)
                else:
                    self.assertLess(lo, hi)

    def test_readiness_figures(self):
        # (said, truth): two sure days count in the error over all days only.
        points = [(0.01, 0.02), (0.99, 0.98), (0.40, 0.20), (0.60, 0.70), (0.96, 0.80)]
        f = simulate.readiness_figures(points)
        self.assertEqual(f["days"], 5)
        self.assertEqual(f["mid_days"], 3)
        self.assertAlmostEqual(f["mid"], (20 + 10 + 16) / 3)
        self.assertAlmostEqual(f["all"], (1 + 1 + 20 + 10 + 16) / 5)
        self.assertEqual(f["rash"], 1)
        self.assertEqual([len(b) for b in f["bands"]], [1, 0, 0, 0, 1, 0, 1, 0, 0, 2])
        self.assertEqual(f["off"], [])  # no band holds 20 days
        many = simulate.readiness_figures([(0.45, 0.30)] * 20 + [(0.55, 0.50)] * 19)
        self.assertEqual([(k, round(d, 6), n) for k, d, n in many["off"]], [(4, -15.0, 20)])

    def test_save_and_compare(self):
        # A run saved and read back pairs with itself: every difference nothing.
        pool = small_pool(4, 5)
        plans = [("tight", 6, 3), ("generous", 10, 4)]
        units = []
        for index in range(3):
            student = simulate.Student("saved", index, pool)
            runs = {(plan[0], strategy): simulate.run(pool, student, plan, strategy, {})
                    for plan in plans for strategy in ("pool order", "round robin")}
            units.append({"seed": "saved", "index": index, "family": student.family, "label": "", "runs": runs})
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "runs.jsonl")
            simulate.save(path, units)
            back = simulate.load(path)
        self.assertEqual(len(back), 3)
        for a, b in zip(units, back):
            self.assertEqual(a["runs"][("tight", "round robin")]["days"], b["runs"][("tight", "round robin")]["days"])
            self.assertEqual(a["runs"][("generous", "pool order")]["reached"],
                             b["runs"][("generous", "pool order")]["reached"])
        lines = simulate.compare(units, back, plans, "none", "runs.jsonl", strategy="round robin")
        rows = [line for line in lines if line.startswith("| tight") or line.startswith("| generous")]
        self.assertEqual(len(rows), 2)
        for row in rows:
            self.assertRegex(row, r"\| \+0(\.0)? \[\+0(\.0)?, \+0(\.0)?\] \|$")

    def test_reference_reads_only_the_log(self):
        # The reference that knows the student's parameters follows the truth closely on a small
        # pool, repeats exactly, and says the same whatever each question's own draws were: it
        # never reads them.
        import reference
        pool = small_pool(8, 4)
        for index, family in enumerate(simulate.FAMILIES):
            with self.subTest(family=family):
                student = simulate.Student("ref", index, pool)
                memory = student.memory()
                answers = []
                t = 0.0
                for day in range(6):
                    for k in range(12):
                        q = (day * 12 + k) * 5 % len(pool.numbers)
                        t = day + 0.75 + k / 2000
                        recalled = simulate.uniforms("ref", index, q, day)[0] < memory.recall(q, t)
                        correct = recalled or simulate.uniforms("ref", index, q, day)[1] < simulate.GUESS
                        memory.review(q, t, recalled)
                        answers.append((q, t, correct))
                exam = 9.5

                def said(draws_of):
                    ref = reference.KnowsParameters(reference.parameters_of(draws_of), simulate.LAWS[family],
                                                    pool.groups, pool.pass_mark, simulate.pass_chance,
                                                    "ref:%d" % index, particles=60)
                    for q, when, correct in answers:
                        ref.told(q, when, correct)
                    return ref.readiness(exam)

                first = said(student)
                self.assertEqual(first, said(student))
                other = simulate.Student("ref", index, pool)
                other.delta = [d + 1.5 for d in other.delta]
                other.prior = [None] * len(other.prior)
                self.assertEqual(first, said(other))
                self.assertLess(abs(first - simulate.truth(pool, memory, exam)), 0.2)


if __name__ == "__main__":
    unittest.main()
