#!/usr/bin/env python3
"""Checks of bench/simulate.py itself, on a small pool made here: the four-in-a-row count, the
irregular plan's draws, the same luck for every strategy, the paired figures and their interval,
the readiness figures. No tutor and no data of ../shared are needed."""

import math
import os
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


class Simulate(unittest.TestCase):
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
