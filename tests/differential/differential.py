#!/usr/bin/python3
"""Differential test of the sorvane object against an independent implementation.

Drives ovro-host --json with a few hundred random filters (biquad lists,
coefficient dictionaries of orders 1 to 12, zero-pole dictionaries with
conjugate pairs, stable and unstable, numpoints from 1 to 4096, fixed seed)
and compares every list with scipy.signal and numpy:

  magnitude       freqz / freqz_zpk on the same grid
  phase           the angle of the same response, modulo 2 pi, and numpy's
                  whole-turn unwrap of it
  phase delay     -phase / w of numpy's unwrapped phase (whole turns, then
                  half turns)
  group delay     the finite difference of that unwrapped phase
  impulse, step   lfilter on the coefficients (the recursion takes a[0] as 1),
                  or on the numpy.poly expansion of zeroes, poles and gain

Where an unwrapping decision is left to rounding (a difference within its
error of a threshold), the group delay is not compared at that point and the
unwrapped references are realigned after it by whole periods.

Every tolerance is a first-order error bound computed from the condition of
the case at that point, for our result and the reference each (see the
functions named *_bound). A point whose bound says the value is not
determined at all (a response within rounding of zero, a denominator within
rounding of zero, an overflowed recursion) is skipped and counted. A mismatch
prints the filter, the point and both values.
"""

import argparse
import dataclasses
import json
import math
import os
import subprocess
import sys
import tempfile
from collections import Counter

import numpy as np
from scipy import signal

EPS = float(np.finfo(float).eps)
TINY = float(np.finfo(float).smallest_subnormal)
PI = 3.141592653589793
TWO_PI = 6.283185307179586
HALF_PI = 1.5707963267948966

# A point whose relative error bound exceeds this is not determined enough to
# compare a phase or a quotient: the response there is within rounding of 0.
UNRESOLVED = 1e-2

SEED = 20261231
BIQUADS = 90
POLYNOMIALS = 120
ZERO_POLES = 120
MISMATCHES_SHOWN = 25


@dataclasses.dataclass
class Case:
    """One filter, the message that gives it to a box, and its references."""

    name: str
    description: str
    numpoints: int
    message: str  # the words after "send BOX"
    dictionary: dict | None = None
    # Frequency domain: coefficient form (b, a) or zero-pole form (z, p, gain).
    b: np.ndarray | None = None
    a: np.ndarray | None = None
    z: np.ndarray | None = None
    p: np.ndarray | None = None
    gain: float = 1.0
    # Time domain: the coefficients the recursion runs on (ta[0] is 1), and
    # bounds on their own rounding error (from the expansion of the roots).
    tb: np.ndarray | None = None
    ta: np.ndarray | None = None
    tb_error: np.ndarray | None = None
    ta_error: np.ndarray | None = None
    # Zero-pole cases whose poles all lie at the origin: the impulse response
    # is the expanded numerator itself.
    fir_expansion: bool = False


# ---- random filters ---------------------------------------------------------


def random_numpoints(rng, index):
    """1, 2, 3 and 4096 for the first cases of a kind, then log-uniform."""
    fixed = [1, 2, 3, 4096]
    if index < len(fixed):
        return fixed[index]
    return int(round(math.exp(rng.uniform(0.0, math.log(4096.0)))))


def conjugate_roots(rng, count, radius_low, radius_high):
    """count roots, real or in conjugate pairs, with radii in the range."""
    roots = []
    while len(roots) < count:
        radius = rng.uniform(radius_low, radius_high)
        if count - len(roots) >= 2 and rng.random() < 0.75:
            angle = rng.uniform(0.0, PI)
            roots += [radius * complex(math.cos(angle), math.sin(angle))]
            roots += [roots[-1].conjugate()]
        else:
            roots.append(complex(radius if rng.random() < 0.5 else -radius, 0.0))
    return np.array(roots, dtype=complex)


def real_poly(roots):
    """numpy.poly of real or conjugate-paired roots, as real coefficients."""
    return np.real(np.poly(roots)) if len(roots) else np.array([1.0])


def biquad_case(rng, index):
    style = index % 5
    if style == 0:
        b0, b1, b2, a1, a2 = rng.uniform(-2.0, 2.0, 5)
        description = "biquad, random coefficients"
    else:
        if style in (1, 2):
            radius, kind = rng.uniform(0.05, 0.999), "stable"
        elif style == 3:
            radius, kind = rng.uniform(0.2, 0.95), "stable, real poles"
        else:
            radius, kind = rng.uniform(1.0, 1.2), "unstable"
        if style == 3:
            poles = rng.uniform(-radius, radius, 2)
            a1, a2 = -(poles[0] + poles[1]), poles[0] * poles[1]
        else:
            angle = rng.uniform(0.0, PI)
            a1, a2 = -2.0 * radius * math.cos(angle), radius * radius
        if style == 2:
            # Zeroes on the unit circle: a notch or a lowpass-like pair.
            zero_angle = rng.uniform(0.0, PI)
            scale = rng.uniform(0.1, 2.0)
            b0, b1, b2 = scale, -2.0 * scale * math.cos(zero_angle), scale
        else:
            b0, b1, b2 = rng.normal(0.0, 1.0, 3)
        description = f"biquad, {kind}"
    b = np.array([b0, b1, b2], dtype=float)
    a = np.array([1.0, a1, a2], dtype=float)
    words = " ".join(repr(float(v)) for v in (b0, b1, b2, a1, a2))
    return Case(
        name=f"q{index}",
        description=description,
        numpoints=random_numpoints(rng, index),
        message=words,
        b=b,
        a=a,
        tb=b,
        ta=a,
    )


def polynomial_case(rng, index):
    order = 1 + index % 12
    style = (index // 12) % 10
    if style == 0:
        # A classic design in direct form.
        cutoff = rng.uniform(0.05, 0.9)
        family = ["butter", "cheby1", "cheby2", "ellip"][rng.integers(0, 4)]
        if family == "butter":
            b, a = signal.butter(order, cutoff)
        elif family == "cheby1":
            b, a = signal.cheby1(order, 1.0, cutoff)
        elif family == "cheby2":
            b, a = signal.cheby2(order, 40.0, cutoff)
        else:
            b, a = signal.ellip(order, 1.0, 40.0, cutoff)
        description = f"{family} lowpass, order {order}, cutoff {cutoff:.3f}"
    else:
        numerator_order = int(rng.integers(0, order + 1))
        if style == 1:
            b = rng.normal(0.0, 1.0, order + 1)
            a = np.array([1.0])
            description = f"FIR, order {order}"
        elif style == 2:
            b = rng.normal(0.0, 1.0, numerator_order + 1)
            a = real_poly(conjugate_roots(rng, order, 0.9, 1.15))
            description = f"unstable, order {order}"
        else:
            b = rng.normal(0.0, 1.0, numerator_order + 1)
            a = real_poly(conjugate_roots(rng, order, 0.0, 0.98))
            description = f"stable, order {order}"
    b = np.asarray(b, dtype=float)
    a = np.asarray(a, dtype=float)
    numerator = [float(v) for v in b]
    denominator = [float(v) for v in a]
    if style == 4:
        # The frequency computations use a[0] as stored, the recursion as 1.
        a[0] = rng.uniform(0.5, 2.0)
        denominator[0] = float(a[0])
        description += ", a[0] not 1"
    if style == 5:
        # Integer atoms count as their values.
        b = np.array([math.comb(len(b) - 1, k) for k in range(len(b))], dtype=float)
        numerator = [math.comb(len(b) - 1, k) for k in range(len(b))]
        denominator[0] = 1
        description += ", integer numerator"
    ta = a.copy()
    ta[0] = 1.0
    return Case(
        name=f"c{index}",
        description=description,
        numpoints=random_numpoints(rng, index),
        message=f"dictionary d_c{index}",
        dictionary={
            "schema": "draskel",
            "response": "lowpass",
            "topology": "direct",
            "numerator": numerator,
            "denominator": denominator,
        },
        b=b,
        a=a,
        tb=b,
        ta=ta,
    )


def interleaved(roots):
    values = []
    for root in roots:
        values += [float(root.real), float(root.imag)]
    return values


def expansion_error(roots, scale):
    """Bound of the rounding error of each coefficient of scale * prod(z - r)
    as poly_from_roots and numpy.poly form it: both multiply the linear
    factors in complex arithmetic, so coefficient i errs by at most about
    4 (n + 1) eps times coefficient i of prod(z + |r|)."""
    majorant = np.real(np.poly(-np.abs(roots))) if len(roots) else np.array([1.0])
    return 4.0 * (len(roots) + 1) * EPS * abs(scale) * majorant


def zero_pole_case(rng, index):
    pole_count = 1 + index % 12
    style = (index // 12) % 10
    gain = float(rng.normal(0.0, 1.0))
    if style == 9 and index % 2 == 0:
        gain = 0.0
    if style in (0, 1):
        poles = np.zeros(pole_count, dtype=complex)
        description = f"zero-pole FIR, {pole_count} poles at the origin"
    elif style == 2:
        poles = conjugate_roots(rng, pole_count, 0.9, 1.15)
        description = f"zero-pole, unstable, {pole_count} poles"
    else:
        poles = conjugate_roots(rng, pole_count, 0.0, 0.98)
        description = f"zero-pole, stable, {pole_count} poles"
    if gain == 0.0:
        description += ", gain 0"
    zero_count = pole_count
    if style == 3:
        # Fewer zeroes than poles: the numerator is delayed by the missing count.
        zero_count = int(rng.integers(0, pole_count))
        description += f", {zero_count} zeroes"
    if style in (0, 4):
        zeroes = conjugate_roots(rng, zero_count, 1.0, 1.0)
        description += ", zeroes on the unit circle"
    else:
        zeroes = conjugate_roots(rng, zero_count, 0.0, 1.5)
    zero_values = interleaved(zeroes)
    pole_values = interleaved(poles)
    if style == 5:
        # Values beyond the ones used play no part: an odd last pole value and
        # a zero more than there are poles.
        pole_values.append(float(rng.normal()))
        zero_values += [float(rng.normal()), float(rng.normal())]
        description += ", unused extra values"
    dictionary = {
        "schema": "draskel",
        "response": "lowpass",
        "topology": "direct",
        "ripple": 0.5,
        "gain": gain,
        "zeroes": zero_values,
        "poles": pole_values,
    }
    n = pole_count + 1
    numerator = np.concatenate([np.zeros(pole_count - zero_count), gain * real_poly(zeroes)])
    denominator = real_poly(poles)
    tb_error = np.concatenate(
        [np.zeros(pole_count - zero_count), expansion_error(zeroes, gain)]
    )
    ta_error = expansion_error(poles, 1.0)
    if style == 6:
        # Both forms: the dictionary's own coefficients of n values each feed
        # the time responses, the roots magnitude and phase.
        numerator = numerator + rng.normal(0.0, 0.01, n)
        dictionary["numerator"] = [float(v) for v in numerator]
        dictionary["denominator"] = [float(v) for v in denominator]
        tb_error = np.zeros(n)
        ta_error = np.zeros(n)
        description += ", own coefficients"
    elif style == 7:
        # Own coefficients of the wrong length are not used: the roots are
        # expanded as if there were none.
        dictionary["numerator"] = [1.0]
        dictionary["denominator"] = [1.0, 0.5]
        description += ", own coefficients of the wrong length"
    return Case(
        name=f"z{index}",
        description=description,
        numpoints=random_numpoints(rng, index),
        message=f"dictionary d_z{index}",
        dictionary=dictionary,
        z=zeroes,
        p=poles,
        gain=gain,
        tb=numerator,
        ta=denominator,
        tb_error=tb_error,
        ta_error=ta_error,
        fir_expansion=style in (0, 1),
    )


def make_cases(seed):
    rng = np.random.default_rng(seed)
    cases = [biquad_case(rng, i) for i in range(BIQUADS)]
    cases += [polynomial_case(rng, i) for i in range(POLYNOMIALS)]
    cases += [zero_pole_case(rng, i) for i in range(ZERO_POLES)]
    return cases


# ---- running the host -------------------------------------------------------


def run_host(host, modules, cases, folder):
    lines = []
    for case in cases:
        lines.append(f"new {case.name} sorvane @numpoints {case.numpoints}")
        if case.dictionary is not None:
            path = os.path.join(folder, f"d_{case.name}.json")
            with open(path, "w", encoding="utf-8") as file:
                json.dump(case.dictionary, file)
            lines.append(f"dict d_{case.name} {path}")
        lines.append(f"send {case.name} {case.message}")
        lines.append(f"delete {case.name}")
    script = "\n".join(lines) + "\n"
    result = subprocess.run(
        # The cases include unnormalised denominators and odd root counts on
        # purpose: the host's notes on them are left out, its errors are not.
        [host, "--json", "--quiet", "--modules", modules, "-"],
        input=script,
        capture_output=True,
        text=True,
        check=False,
    )
    if result.returncode != 0 or result.stderr:
        sys.exit(f"ovro-host failed (status {result.returncode}):\n{result.stderr}")
    received = {}
    for line in result.stdout.splitlines():
        record = json.loads(line)
        outlets = received.setdefault(record["box"], {})
        if record["outlet"] in outlets:
            sys.exit(f"box {record['box']} sent twice on outlet {record['outlet']}")
        if record["selector"] != "list":
            sys.exit(f"box {record['box']} sent the selector {record['selector']}")
        outlets[record["outlet"]] = np.array([float(v) for v in record["values"]], dtype=float)
    return received


# ---- references and error bounds --------------------------------------------


def grid(n):
    """The grid as the object forms it: w_i = ((i * (1/N)) * 0.5) * 2 pi."""
    return ((np.arange(n, dtype=float) * (1.0 / n)) * 0.5) * TWO_PI


def scipy_grid(w):
    """freqz and freqz_zpk turn w into 2 pi w / fs, which may move it by an ulp."""
    return 2 * np.pi * w / (2 * np.pi)


def polynomial_bound(c, w, w_reference):
    """Bound of the error of the value of sum c[k] e^{-jkw} as either side
    forms it. The k-th term carries the rounding of its argument k w (half
    an ulp of k w <= n pi eps / 2), of its cosine and sine, of the product and
    of the running sum; the reference evaluates by Horner's rule from e^{-jw},
    whose rounding grows by about 3 eps per power. Both stay below
    4 (n + 1) eps sum|c|. The reference's grid is off by |w_ref - w|, which
    moves its k-th term by at most k |c[k]| |w_ref - w|."""
    magnitude = np.abs(c)
    k = np.arange(len(c), dtype=float)
    rounding = 4.0 * (len(c) + 1) * EPS * magnitude.sum()
    return rounding, np.sum(k * magnitude) * np.abs(w_reference - w)


def product_bound(roots, w, w_reference):
    """Bound of the relative error of prod(e^{jw} - r) as either side forms
    it: each factor errs by about 2 eps (1 + |r|) absolutely (the unit-circle
    point and the subtraction), so relatively by that over |e^{jw} - r|, and
    each complex product adds about 3 eps. The reference's grid is off by
    |w_ref - w|, which moves each factor by as much."""
    ours = np.zeros_like(w)
    grid_shift = np.zeros_like(w)
    unit = np.exp(1j * w)
    # A factor of exactly 0 makes the bound infinite or NaN: not resolved.
    with np.errstate(divide="ignore", invalid="ignore"):
        for root in roots:
            distance = np.abs(unit - root)
            ours += (2.0 * (1.0 + abs(root)) * EPS) / distance + 3.0 * EPS
            grid_shift += np.abs(w_reference - w) / distance
    return ours, grid_shift


def frequency_reference(case, w):
    """The reference response H, its relative error bound for our value and
    the reference together, and the raw phase as the object forms it
    (arg numerator - arg denominator)."""
    w_reference = scipy_grid(w)
    if case.z is None:
        _, numerator = signal.freqz(case.b, [1.0], worN=w)
        _, denominator = signal.freqz(case.a, [1.0], worN=w)
        b_round, b_shift = polynomial_bound(case.b, w, w_reference)
        a_round, a_shift = polynomial_bound(case.a, w, w_reference)
        with np.errstate(divide="ignore", invalid="ignore"):
            relative_b = (2.0 * b_round + b_shift) / np.abs(numerator)
            relative_a = (2.0 * a_round + a_shift) / np.abs(denominator)
        magnitude = np.abs(numerator) / np.abs(denominator)
    else:
        used = case.z[: len(case.p)]
        _, numerator = signal.freqz_zpk(used, [], 1.0, worN=w)
        _, denominator = signal.freqz_zpk(case.p, [], 1.0, worN=w)
        z_ours, z_shift = product_bound(used, w, w_reference)
        p_ours, p_shift = product_bound(case.p, w, w_reference)
        relative_b = 2.0 * z_ours + z_shift
        relative_a = 2.0 * p_ours + p_shift
        # The gain enters with its sign; the phase does not depend on it.
        magnitude = case.gain * np.abs(numerator) / np.abs(denominator)
    # A value within its error bound of the negative real axis has an angle
    # of +pi or -pi, whichever the rounding gives: its raw phase is known
    # only up to a whole turn there.
    with np.errstate(invalid="ignore"):
        on_cut = (
            (numerator.real < 0) & (np.abs(numerator.imag) <= relative_b * np.abs(numerator))
        ) | ((denominator.real < 0) & (np.abs(denominator.imag) <= relative_a * np.abs(denominator)))
    if case.z is None:
        # At w = 0 the object's sine sums are exactly +0, so a negative value
        # has the angle +pi there; the reference's may carry a signed zero.
        numerator = numerator.copy()
        denominator = denominator.copy()
        numerator[0] = complex(numerator[0].real, 0.0)
        denominator[0] = complex(denominator[0].real, 0.0)
        on_cut[0] = False
    raw = np.angle(numerator) - np.angle(denominator)
    return magnitude, relative_b, relative_a, raw, on_cut


def wrapped(d):
    """d reduced into [-pi, pi]."""
    return np.remainder(d + PI, TWO_PI) - PI


def unwrap_reference(raw, phase_bound, on_cut):
    """numpy's whole-turn unwrap, then its half-turn unwrap; the points at
    which the decision of either pass is not determined by the bound; and the
    points where the raw phase steps by more than 3 pi.

    A decision is not determined where a difference lies within its error of
    a threshold, next to a point that is not resolved, or next to a point on
    the branch cut of an angle whose step is large enough that the other
    branch would step by more than 3 pi. The raw phase is the difference of
    two principal angles, so it can step by up to 4 pi where both wrap at
    once; numpy then takes out two turns, while the object takes out at most
    one turn per point, as it is designed to."""
    first = np.unwrap(raw)
    second = np.unwrap(first, period=PI)
    n = len(raw)
    undecided = np.zeros(n, dtype=bool)
    beyond_three_pi = np.zeros(n, dtype=bool)
    turns = np.zeros(n)
    if n > 1:
        step_bound = phase_bound[1:] + phase_bound[:-1]
        raw_step = np.abs(np.diff(raw))
        first_step = np.abs(np.diff(first))
        undecided[1:] = (
            (np.abs(raw_step - PI) <= step_bound)
            | (np.abs(raw_step - 3.0 * PI) <= step_bound)
            | (np.abs(first_step - HALF_PI) <= step_bound)
        )
        unresolved = ~np.isfinite(phase_bound) | (phase_bound > UNRESOLVED)
        undecided[1:] |= unresolved[1:] | unresolved[:-1]
        undecided[1:] |= (on_cut[1:] | on_cut[:-1]) & (raw_step >= PI - step_bound)
        beyond_three_pi[1:] = (raw_step > 3.0 * PI) & ~undecided[1:]
        corrections = (np.abs(np.diff(second - raw)) > HALF_PI).astype(float)
        turns[1:] = np.cumsum(corrections)
    return first, second, undecided, beyond_three_pi, turns


def recursion_bound(case, x, y_reference):
    """Bound of the error of the first N samples of the recursion
    y[i] = sum tb[j] x[i-j] - sum ta[k] y[i-k], k >= 1, for our literal
    direct form and for lfilter's transposed form together. Each sample's
    own rounding d[i] is at most (nb + na + 2) eps times the sum of the
    magnitudes of its terms, and an error of the coefficients themselves (from
    the expansion of the roots) adds |tb error| * |x| + |ta error| * |y|. The
    computed samples then solve the recursion with d added to its input, so
    they are off by the response of 1/ta to d: at most |h| * d, h being the
    impulse response of 1/ta. Below the normal range each operation errs by
    up to half the smallest subnormal instead."""
    tb, ta = case.tb, case.ta
    n = len(x)
    gamma = (len(tb) + len(ta) + 2) * EPS
    ax = np.abs(x)
    ay = np.abs(y_reference)
    feedback = np.concatenate([[0.0], np.abs(ta[1:])])
    with np.errstate(over="ignore", invalid="ignore"):
        local = gamma * (signal.lfilter(np.abs(tb), [1.0], ax) + signal.lfilter(feedback, [1.0], ay))
        if case.tb_error is not None:
            local += signal.lfilter(case.tb_error, [1.0], ax)
            local += signal.lfilter(np.concatenate([[0.0], case.ta_error[1:]]), [1.0], ay)
        local += (len(tb) + len(ta)) * TINY
        # Ours and the reference's each.
        local *= 2.0
        h = signal.lfilter([1.0], ta, np.eye(1, n).ravel())
        return np.convolve(np.abs(h), local)[:n]


def aligned(ours, reference, undecided, usable, free_start, period):
    """The unwrapped reference, shifted segment by segment by the multiple of
    period that brings it nearest ours at the segment's first usable point.
    A segment begins at every undecided step: a decision that rounding may
    take either way moves every later value by whole periods, and nothing
    else may. The first segment moves only when free_start (its branch at
    point 0 is rounding's choice), and then by whole turns."""
    segment = np.cumsum(undecided)
    result = reference.copy()
    for number in np.unique(segment):
        if number == 0 and not free_start:
            continue
        step = TWO_PI if number == 0 else period
        members = segment == number
        points = np.nonzero(members & usable & np.isfinite(ours))[0]
        if len(points):
            first = points[0]
            result[members] += step * np.round((ours[first] - reference[first]) / step)
    return result


# ---- comparison -------------------------------------------------------------


class Comparison:
    def __init__(self):
        self.checked = Counter()
        self.skipped = Counter()
        self.failed = Counter()
        self.worst = {}
        self.notes = Counter()
        self.shown = 0

    def check(self, case, quantity, ours, reference, tolerance, mask, distance=None):
        """Checks ours against reference where mask holds; distance, when
        given, measures the difference (the phase modulo 2 pi)."""
        index = np.nonzero(mask)[0]
        self.skipped[quantity] += len(mask) - len(index)
        if len(index) == 0:
            return
        self.checked[quantity] += len(index)
        difference = ours[index] - reference[index]
        error = np.abs(distance(difference) if distance else difference)
        # Equal infinities and NaN in both are the same value.
        same = (ours[index] == reference[index]) | (
            np.isnan(ours[index]) & np.isnan(reference[index])
        )
        error = np.where(same, 0.0, error)
        limit = tolerance[index]
        bad = ~(error <= limit)
        with np.errstate(divide="ignore", invalid="ignore"):
            ratio = np.where(limit > 0, error / limit, np.where(error > 0, np.inf, 0.0))
            ratio = np.where(bad, np.inf, ratio)
        finite = ratio[np.isfinite(ratio)]
        if len(finite):
            self.worst[quantity] = max(self.worst.get(quantity, 0.0), float(finite.max()))
        for position in np.nonzero(bad)[0]:
            self.failed[quantity] += 1
            if self.shown < MISMATCHES_SHOWN:
                self.shown += 1
                point = int(index[position])
                print(
                    f"MISMATCH {quantity} of {case.name} ({case.description}, numpoints "
                    f"{case.numpoints}) at point {point}: ours {ours[point]!r}, reference "
                    f"{reference[point]!r}, difference {error[position]:.3e}, tolerance "
                    f"{limit[position]:.3e}\n  filter: {describe(case)}"
                )

    def check_exact(self, case, quantity, ours, expected):
        self.check(case, quantity, ours, expected, np.zeros(len(expected)), np.ones(len(expected), bool))


def describe(case):
    if case.dictionary is not None:
        return json.dumps(case.dictionary)
    return f"list {case.message}"


def compare_case(case, lists, comparison):
    n = case.numpoints
    for outlet in range(6):
        if outlet not in lists:
            print(f"MISSING outlet {outlet} of {case.name} ({describe(case)})")
            comparison.failed["lists"] += 1
            return
        if len(lists[outlet]) != n:
            print(f"LENGTH of outlet {outlet} of {case.name}: {len(lists[outlet])}, wanted {n}")
            comparison.failed["lists"] += 1
            return
    magnitude, phase, phase_delay, group_delay, impulse, step = (lists[i] for i in range(6))
    w = grid(n)

    reference, relative_b, relative_a, raw, on_cut = frequency_reference(case, w)
    relative = relative_b + relative_a
    with np.errstate(invalid="ignore"):
        resolved_a = relative_a < 0.5
    # |ours - ref| <= |ref| (relative_b + relative_a) / (1 - relative_a), to
    # first order, plus the rounding of the final quotient and square roots.
    with np.errstate(invalid="ignore", divide="ignore"):
        magnitude_tolerance = np.abs(reference) * (relative / (1.0 - relative_a) + 4.0 * EPS)
    finite = np.isfinite(reference) & np.isfinite(magnitude_tolerance)
    comparison.check(case, "magnitude", magnitude, reference, magnitude_tolerance, resolved_a & finite)

    # The phase: an absolute error of asin(relative) <= relative (1 + relative)
    # for the value, plus the rounding of the two angles and their difference.
    with np.errstate(invalid="ignore"):
        phase_bound = relative * (1.0 + relative) + 8.0 * EPS * TWO_PI
        resolved = np.isfinite(phase_bound) & (relative <= UNRESOLVED)
    first, second, undecided, beyond_three_pi, turns = unwrap_reference(
        raw, np.where(resolved, phase_bound, np.inf), on_cut
    )
    comparison.notes["raw phase steps beyond 3 pi"] += int(beyond_three_pi.sum())
    undecided |= beyond_three_pi
    # The branch at point 0 may be rounding's choice as well.
    free_start = bool(on_cut[0])
    # Each whole or half turn added moves a value by up to an ulp of its size.
    unwrap_rounding = 2.0 * EPS * (np.abs(second) + TWO_PI) * (turns + 1.0)
    comparison.check(
        case, "phase (mod 2 pi)", phase, raw, phase_bound + unwrap_rounding, resolved, distance=wrapped
    )
    first = aligned(phase, first, undecided, resolved, free_start, TWO_PI)
    comparison.check(case, "phase (unwrapped)", phase, first, phase_bound + unwrap_rounding, resolved)

    if n == 1:
        # Neither delay has a second point to work from: both are 0.
        comparison.check_exact(case, "delays at 1 point", phase_delay, np.zeros(1))
        comparison.check_exact(case, "delays at 1 point", group_delay, np.zeros(1))
    else:
        with np.errstate(divide="ignore", invalid="ignore"):
            # The object's own second-pass phase, from point 1 on.
            usable = resolved.copy()
            usable[0] = False
            second = aligned(-phase_delay * w, second, undecided, usable, free_start, PI)
            delay_reference = -second / w
            delay_reference[0] = -first[1] / w[1]
            delay_tolerance = (phase_bound + unwrap_rounding) / w
            delay_tolerance[0] = (phase_bound[1] + unwrap_rounding[1]) / w[1]
            delay_tolerance += 4.0 * EPS * np.abs(delay_reference)
        delay_mask = resolved.copy()
        delay_mask[0] = resolved[1]
        comparison.check(case, "phase delay", phase_delay, delay_reference, delay_tolerance, delay_mask)

        dw = np.diff(w)
        step_bound = phase_bound[1:] + phase_bound[:-1] + unwrap_rounding[1:] + unwrap_rounding[:-1]
        gd_reference = np.empty(n)
        gd_tolerance = np.empty(n)
        gd_reference[1:] = (-1.0 / dw) * np.diff(second)
        gd_tolerance[1:] = step_bound / dw + 4.0 * EPS * np.abs(gd_reference[1:])
        gd_reference[0], gd_tolerance[0] = gd_reference[1], gd_tolerance[1]
        gd_mask = ~undecided
        gd_mask[0] = gd_mask[1]
        gd_mask &= np.isfinite(gd_tolerance)
        comparison.check(case, "group delay", group_delay, gd_reference, gd_tolerance, gd_mask)

    for quantity, ours, x in (
        ("impulse", impulse, np.eye(1, n).ravel()),
        ("step", step, np.ones(n)),
    ):
        with np.errstate(over="ignore", invalid="ignore"):
            expected = signal.lfilter(case.tb, case.ta, x)
        bound = recursion_bound(case, x, expected)
        # Beyond the range of doubles the two recursions may overflow at
        # different samples: such samples are not compared.
        usable = np.isfinite(expected) & np.isfinite(bound) & (np.abs(expected) < 1e300)
        usable = np.cumsum(~usable) == 0
        name = quantity
        if quantity == "impulse" and case.fir_expansion:
            name = "impulse (zero-pole expansion)"
        comparison.check(case, name, ours, expected, bound, usable)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the ovro-host program")
    parser.add_argument("--modules", required=True, help="the folder of sorvane's module file")
    parser.add_argument("--seed", type=int, default=SEED)
    options = parser.parse_args()

    cases = make_cases(options.seed)
    with tempfile.TemporaryDirectory() as folder:
        received = run_host(options.host, options.modules, cases, folder)
    comparison = Comparison()
    for case in cases:
        compare_case(case, received.get(case.name, {}), comparison)

    print(f"filters compared: {len(cases)} (seed {options.seed})")
    for quantity in comparison.checked | comparison.skipped:
        worst = comparison.worst.get(quantity, 0.0)
        print(
            f"  {quantity:32s} points checked {comparison.checked[quantity]:8d}, "
            f"not determined (skipped) {comparison.skipped[quantity]:6d}, "
            f"worst error/tolerance {worst:.3g}, failed {comparison.failed[quantity]}"
        )
    for note, count in comparison.notes.items():
        print(f"  {note}: {count} (one turn taken out there by design; not compared)")
    print(f"points checked: {sum(comparison.checked.values())}")
    failures = sum(comparison.failed.values())
    if failures:
        print(f"FAILED: {failures} points outside their tolerance")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
