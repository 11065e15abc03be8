"""What an engine could say at best about readiness from the tutor's own log, knowing the
simulation's memory law: a reference for the tutor's readiness, not a strategy.

A reference is told exactly what the tutor is told (question, time in days, right or wrong) and
never the student's memory, what was recalled, the truth, nor a question's own difficulty or prior
knowledge. Per question a particle filter holds the question's unknowns (its difficulty for this
student, drawn as N(0, sqrt(1.25)) since the difficulty shared by the students of a seed is not
known either; whether it was known at first sight and how well) and whether each right answer was
recalled or guessed. The particles are memories of the simulation's own classes, one "question" of
the memory a particle, so the law's formulas are the simulator's to the letter.

Two references:
  knows law+parameters  the student's family and parameters (ability, growth, decay, knowledge...)
  knows law             the family only: parameter sets drawn from the simulator's own priors, each
                        with its own filters, weighted by the likelihood of the log

Readiness combines the per-question posterior mean chance at exam time (recall, else a guess 1 in 4)
over the groups exactly as the truth does.
"""

import math
import random

GUESS = 0.25
SPREAD = math.sqrt(1.25)  # a question's difficulty for one student: the seed's base plus their own half
PRIOR_DRAWS = 20000  # draws for the chance of a question never answered
PARAMETERS = ("family", "ability", "gamma", "kappa", "decay", "alpha", "c", "tau", "s", "knowledge")

KNOWS_PARAMETERS = "reference: knows law+parameters"
KNOWS_LAW = "reference: knows law"


def sigmoid(x):
    return 1 / (1 + math.exp(-x))


def parameters_of(student):
    """The student's parameters, without any question's difficulty or prior knowledge."""
    return {name: getattr(student, name) for name in PARAMETERS}


def draw_parameters(family, rng):
    """A student's parameters drawn as the simulator draws them, for the given family."""
    ability = math.exp(max(-0.8, min(0.8, rng.gauss(0, 0.35))))
    return {"family": family, "ability": ability, "gamma": rng.uniform(3, 8), "kappa": rng.uniform(1.5, 4),
            "decay": rng.uniform(0.5, 1.0), "alpha": rng.uniform(0.25, 0.45), "c": rng.uniform(0.08, 0.15),
            "tau": -1.2 - 0.6 * math.log(ability), "s": 0.35, "knowledge": rng.gauss(-1.3, 0.5)}


class Particles:
    """One question's particles: a memory of the law over n imagined versions of the question. The
    memory classes read the student's parameters and per-question delta and prior from this object."""

    def __init__(self, parameters, law, n, rng):
        for name, value in parameters.items():
            setattr(self, name, value)
        self.n = n
        self.delta, self.prior = [], []
        for _ in range(n):
            # As many draws whatever the outcome: engines on one seed keep using the same numbers.
            d = rng.gauss(0, SPREAD)
            known, p0, s = rng.random(), rng.uniform(0.8, 0.98), rng.uniform(60, 400)
            self.delta.append(d)
            self.prior.append((p0, s) if known < sigmoid(self.knowledge - 1.2 * d) else None)
        self.memory = law(self)
        self.weights = [1.0 / n] * n

    def update(self, t, correct, rng):
        """Weighs the particles by the answer, draws recalled or guessed for each, and returns the
        log of the answer's predicted chance (its part of the log's likelihood)."""
        memory, weights = self.memory, self.weights
        total = 0.0
        recalled = []
        for i in range(self.n):
            r = memory.recall(i, t)
            if correct:
                p = r + (1 - r) * GUESS
                recalled.append(rng.random() * p < r)
            else:
                p = (1 - r) * (1 - GUESS)
                recalled.append(False)
            weights[i] *= max(p, 1e-300)
            total += weights[i]
        for i in range(self.n):
            memory.review(i, t, recalled[i])
            weights[i] /= total
        if 1.0 / sum(w * w for w in weights) < self.n / 2:
            self.resample(rng)
        return math.log(total)

    def resample(self, rng):
        """Systematic resampling: copies of the particles in proportion to their weights."""
        step = 1.0 / self.n
        u = rng.random() * step
        picks, cumulative, j = [], self.weights[0], 0
        for _ in range(self.n):
            while u > cumulative and j < self.n - 1:
                j += 1
                cumulative += self.weights[j]
            picks.append(j)
            u += step
        memory = self.memory
        self.delta = [self.delta[j] for j in picks]
        self.prior = [self.prior[j] for j in picks]
        for name in ("S", "last", "seen", "B"):
            if hasattr(memory, name):
                old = getattr(memory, name)
                setattr(memory, name, [old[j] for j in picks])
        if hasattr(memory, "traces"):
            memory.traces = [list(memory.traces[j]) for j in picks]
        self.weights = [step] * self.n

    def chance(self, t):
        """Posterior mean chance of a right answer at t."""
        total = 0.0
        for i in range(self.n):
            r = self.memory.recall(i, t)
            total += self.weights[i] * (r + (1 - r) * GUESS)
        return total


class Engine:
    """Filters for every question answered, under one set of the student's parameters."""

    def __init__(self, parameters, law, groups, particles, rng):
        self.parameters, self.law, self.groups = parameters, law, groups
        self.particles, self.rng = particles, rng
        self.filters = {}
        self.loglik = 0.0
        self.cache = {}  # question -> (time, chance)
        self.unseen = {}  # time -> the chance of a question never answered

    def told(self, q, t, correct):
        f = self.filters.get(q)
        if f is None:
            f = self.filters[q] = Particles(self.parameters, self.law, self.particles, self.rng)
        self.loglik += f.update(t, correct, self.rng)
        self.cache.pop(q, None)

    def chance(self, q, t):
        f = self.filters.get(q)
        if f is None:
            if t not in self.unseen:
                prior = Particles(self.parameters, self.law, PRIOR_DRAWS, random.Random("unseen:%r" % (t,)))
                self.unseen[t] = prior.chance(t)
            return self.unseen[t]
        cached = self.cache.get(q)
        if cached is None or cached[0] != t:
            cached = self.cache[q] = (t, f.chance(t))
        return cached[1]

    def group_chances(self, t):
        return [sum(self.chance(q, t) for q in g) / len(g) for g in self.groups]


class KnowsParameters:
    name = KNOWS_PARAMETERS

    def __init__(self, parameters, law, groups, pass_mark, pass_chance, key, particles=150):
        self.pass_mark, self.pass_chance = pass_mark, pass_chance
        self.engine = Engine(parameters, law, groups, particles, random.Random("reference:%s" % key))

    def told(self, q, t, correct):
        self.engine.told(q, t, correct)

    def readiness(self, t):
        return self.pass_chance(self.engine.group_chances(t), self.pass_mark)


MOVED = {"exponential": ("ability", "gamma", "knowledge"), "power": ("ability", "kappa", "decay", "knowledge"),
         "act-r": ("ability", "alpha", "c", "knowledge")}  # what each law reads of the student
BOUNDS = {"ability": (-0.8, 0.8), "gamma": (3, 8), "kappa": (1.5, 4), "decay": (0.5, 1.0), "alpha": (0.25, 0.45),
          "c": (0.08, 0.15), "knowledge": (-math.inf, math.inf)}  # ability as its log


def coordinates(parameters, names):
    return [math.log(parameters[n]) if n == "ability" else parameters[n] for n in names]


def log_prior(x, names):
    """Log density of the simulator's priors (up to a constant) at the coordinates x; the few abilities
    the simulator clamps to the bounds are taken as drawn inside them."""
    total = 0.0
    for value, name in zip(x, names):
        low, high = BOUNDS[name]
        if not low <= value <= high:
            return -math.inf
        if name == "ability":
            total -= 0.5 * (value / 0.35) ** 2
        elif name == "knowledge":
            total -= 0.5 * ((value + 1.3) / 0.5) ** 2
    return total


class KnowsLaw:
    """The family only: sets of parameters drawn from the simulator's priors, weighted by how likely
    each makes the log so far. When the weights crowd onto a few sets, the sets are drawn again by
    their weights and each moved by a Metropolis step (and so too as the log grows) whose likelihood is the filters' estimate over
    the whole log replayed (particle marginal Metropolis-Hastings, as in SMC squared), so that the
    sets follow the posterior rather than stay where the prior put them."""
    name = KNOWS_LAW

    def __init__(self, family, law, groups, pass_mark, pass_chance, key, particles=50, sets=16, moves=True):
        self.family, self.law, self.groups, self.particles = family, law, groups, particles
        self.pass_mark, self.pass_chance, self.key, self.moves = pass_mark, pass_chance, key, moves
        draws = random.Random("reference-law:parameters:%s" % key)
        self.rng = random.Random("reference-law:moves:%s" % key)
        self.made = self.moved_at = 0
        self.log = []
        # Each entry: [engine, its log likelihood when last drawn]; a drawn-again set shares its engine.
        self.entries = [[self.engine(draw_parameters(family, draws)), 0.0] for _ in range(sets)]

    def engine(self, parameters, replay=()):
        self.made += 1
        # Every set on the same random numbers, replayed or not: the likelihoods of two sets then differ
        # by what the sets change, hardly by the particles' luck (which would stall the moves).
        e = Engine(parameters, self.law, self.groups, self.particles, random.Random("reference-law:%s" % self.key))
        for q, t, correct in replay:
            e.told(q, t, correct)
        return e

    def unique(self):
        return list({id(e): e for e, _ in self.entries}.values())

    def told(self, q, t, correct):
        self.log.append((q, t, correct))
        for engine in self.unique():
            engine.told(q, t, correct)

    def weights(self):
        logs = [e.loglik - base for e, base in self.entries]
        top = max(logs)
        w = [math.exp(x - top) for x in logs]
        total = sum(w)
        return [x / total for x in w]

    def move(self):
        w = self.weights()
        # Also when the log has grown by a quarter since the last move: the weights of a few sets can
        # stay even while all of them sit far from what the log says.
        grown = len(self.log) >= 1.25 * self.moved_at + 10
        if not self.moves or (1.0 / sum(x * x for x in w) >= len(w) / 2 and not grown):
            return
        self.moved_at = len(self.log)
        names = MOVED[self.family]
        xs = [coordinates(e.parameters, names) for e, _ in self.entries]
        scale = []
        for j, name in enumerate(names):
            m = sum(wi * x[j] for wi, x in zip(w, xs))
            sd = math.sqrt(sum(wi * (x[j] - m) ** 2 for wi, x in zip(w, xs)))
            low, high = BOUNDS[name]
            floor = 0.02 * ((high - low) if high < math.inf else 1.0)
            scale.append(max(0.7 * sd, floor))
        k = len(self.entries)
        step, u = 1.0 / k, self.rng.random() / k
        picks, cumulative, j = [], w[0], 0
        for _ in range(k):
            while u > cumulative and j < k - 1:
                j += 1
                cumulative += w[j]
            picks.append(j)
            u += step
        entries = []
        for j in picks:
            engine = self.entries[j][0]
            x = xs[j]
            y = [v + sd * self.rng.gauss(0, 1) for v, sd in zip(x, scale)]
            prior_ratio = log_prior(y, names) - log_prior(x, names)
            if prior_ratio > -math.inf:
                parameters = dict(engine.parameters)
                for name, v in zip(names, y):
                    parameters[name] = math.exp(v) if name == "ability" else v
                if "ability" in names:
                    parameters["tau"] = -1.2 - 0.6 * math.log(parameters["ability"])
                moved = self.engine(parameters, self.log)
                if math.log(self.rng.random() + 1e-300) < moved.loglik - engine.loglik + prior_ratio:
                    engine = moved
            entries.append([engine, engine.loglik])
        self.entries = entries

    def readiness(self, t):
        self.move()
        chances = {}
        total = 0.0
        for w, (e, _) in zip(self.weights(), self.entries):
            if w > 1e-6:
                if id(e) not in chances:
                    chances[id(e)] = self.pass_chance(e.group_chances(t), self.pass_mark)
                total += w * chances[id(e)]
        return total
