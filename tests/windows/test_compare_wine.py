#!/usr/bin/python3
"""The rules by which compare_wine.py holds the Windows build's lists to the
Linux build's, on one answer of eight points built as the object builds its
lists: a difference the rules allow passes, one they do not fails, whatever
list it is in and however small the value it sits on."""

import math
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import compare_wine  # noqa: E402

N = 8
W = compare_wine.grid(N)
STEP = W[2] - W[1]
PHI = [0.0, -0.4, -0.9, -1.5, -2.2, -3.0, -3.9, -4.9]
UNIT = math.ulp(2.0 * math.pi)


def answer():
    """The six lists of one filter message, in the order the box sends them."""
    phase_delay = [-(PHI[1] / W[1])] + [-(PHI[m] / W[m]) for m in range(1, N)]
    group = [-(PHI[q] - PHI[q - 1]) / (W[q] - W[q - 1]) for q in range(1, N)]
    lists = {
        5: [1.0, 1.5, 1.75, 1.875, 1.9375, 1.96875, 1.984375, 1.9921875],
        4: [1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125],
        3: group[:1] + group,
        2: phase_delay,
        1: list(PHI),
        0: [1.0, 0.9, 0.7, 0.4, 5.833186069622920e-16, 0.4, 0.7, 0.9],
    }
    return [{"box": "f", "outlet": outlet, "selector": "list", "values": values}
            for outlet, values in lists.items()]


def values_of(records, outlet):
    return next(record["values"] for record in records if record["outlet"] == outlet)


def changed(outlet, position, change):
    """The answer with one value of one list replaced by change(value)."""
    records = answer()
    values = values_of(records, outlet)
    values[position] = change(values[position])
    return records


# name, outlet, position, change, whether the rules let it pass
CASES = [
    ("magnitude 1e-13 relative", 0, 2, lambda v: v * (1 + 1e-13), True),
    ("magnitude 1e-11 relative", 0, 2, lambda v: v * (1 + 1e-11), False),
    ("magnitude of a notch, off in the fifth digit", 0, 4, lambda v: 5.832993422153956e-16,
     False),
    ("phase 5e-13 rad", 1, 3, lambda v: v + 5e-13, True),
    ("phase 2.3e-6 rad", 1, 3, lambda v: v + 2.3e-6, False),
    ("phase delay by one unit of the phase over the frequency", 2, 3,
     lambda v: v + UNIT / W[3], True),
    ("phase delay 1e-9", 2, 3, lambda v: v + 1e-9, False),
    ("group delay by two units of the phase over the step", 3, 5,
     lambda v: v + 2 * UNIT / STEP, True),
    ("group delay 1e-9", 3, 5, lambda v: v + 1e-9, False),
    ("impulse response 1e-13 relative", 4, 6, lambda v: v * (1 + 1e-13), True),
    ("step response 1e-11 relative", 5, 6, lambda v: v * (1 + 1e-11), False),
    ("nan against a number", 1, 2, lambda v: "nan", False),
    ("inf against -inf", 0, 1, lambda v: "-inf", False),
]


class ComparisonRules(unittest.TestCase):
    def test_identical_lists_match(self):
        self.assertEqual(compare_wine.compare_records(answer(), answer()), [])

    def test_each_difference_is_judged_by_its_list_rule(self):
        for name, outlet, position, change, passes in CASES:
            with self.subTest(name):
                problems = compare_wine.compare_records(answer(),
                                                        changed(outlet, position, change))
                self.assertEqual(problems == [], passes, problems)

    def test_nan_and_infinities_match_themselves(self):
        for text in ("nan", "inf", "-inf"):
            with self.subTest(text):
                linux = changed(1, 2, lambda v: text)
                windows = changed(1, 2, lambda v: text)
                self.assertEqual(compare_wine.compare_records(linux, windows), [])

    def test_a_list_of_another_length_fails(self):
        windows = answer()
        windows[0]["values"].append(2.0)
        self.assertNotEqual(compare_wine.compare_records(answer(), windows), [])

    def test_the_delay_bound_follows_the_phase_magnitude(self):
        # The same absolute difference that the last bits of a phase near
        # 2 pi do not allow is allowed where the phase is a thousand times
        # larger, as after many unwrapping turns.
        shift = 100 * UNIT / W[3]
        small_phase = changed(2, 3, lambda v: v + shift)
        self.assertNotEqual(compare_wine.compare_records(answer(), small_phase), [])

        def large_phase():
            records = answer()
            big = [1000.0 * v for v in PHI]
            values_of(records, 1)[:] = big
            values_of(records, 2)[:] = [-(big[1] / W[1])] + [-(big[m] / W[m])
                                                             for m in range(1, N)]
            return records

        windows = large_phase()
        values_of(windows, 2)[3] += shift
        self.assertEqual(compare_wine.compare_records(large_phase(), windows), [])


if __name__ == "__main__":
    unittest.main()
