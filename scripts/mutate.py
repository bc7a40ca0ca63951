#!/usr/bin/env python3
# Mutation run over the numerical core: applies one mutant of the table
# below at a time to a copy of the tree, rebuilds its dev build
# incrementally, runs the tests and records each mutant as killed (with
# the failing tests), survived or not compiled, one JSON line per mutant.
#   scripts/mutate.py COPY RESULTS [--only ID ...] [--tests REGEX] [--jobs N]
# COPY is a new or empty directory the script fills with the tree (build/
# and .git left out) and configures once; later runs reuse it, so remove
# it to take the tree anew. A mutant names its file, a
# text that occurs in it exactly once and what replaces it, so that the
# table outlives line shifts; one whose text is no longer found is
# reported as such, not run.
import argparse
import json
import pathlib
import re
import shutil
import subprocess
import sys
import time

R = "source/response/"

# (id, file, text, replacement)
MUTANTS = [
    # The plain stage's bound and acceptance.
    ("ge1", R + "grid_evaluation.h",
     "running_bound_factor = 3.5004;", "running_bound_factor = 3.3;"),
    ("ge2", R + "grid_evaluation.h",
     "running_bound_unit_factor = 0.50006;", "running_bound_unit_factor = 0.45;"),
    ("ge3", R + "grid_evaluation.cpp",
     "(p_re * p_re + p_im * p_im)) *", "(p_re * p_re + 0.0 * p_im)) *"),
    ("ge4", R + "plain_horner_kernels.h",
     "unit_factor * (p_re * p_re + p_im * p_im)", "unit_factor * (p_re * p_re + (p_im - p_im) * p_im)"),
    ("ge5", R + "plain_horner_kernels.h",
     "(lane_abs(next_re) + lane_abs(next_im))", "lane_abs(next_re)"),
    ("ge6", R + "plain_horner_kernels.h",
     "lane_less_equal(bound * bound,", "lane_less(bound * bound,"),
    ("ge7", R + "grid_evaluation.cpp",
     "if (whole < n) {", "if (whole + 1 < n) {"),
    # Constants of precision.h.
    ("pr1", R + "precision.h",
     "acceptance_tolerance = 3e-11;", "acceptance_tolerance = 3.4e-11;"),
    ("pr2", R + "precision.h",
     "pi_mid = 0x1.1a62633145c07p-53;", "pi_mid = 0x1.0a62633145c07p-53;"),
    ("pr3", R + "precision.h",
     "pi_low = -0x1.f1976b7ed8fbcp-109;", "pi_low = -0x1.c1976b7ed8fbcp-109;"),
    # The shifted basis.
    ("sb1", R + "shifted_basis.h",
     "shifted_bound_factor = 3.2365;", "shifted_bound_factor = 3.0;"),
    ("sb2", R + "shifted_basis.cpp",
     "(1.002 + 1.001 * t_abs[j])", "1.002"),
    ("sb3", R + "shifted_basis.cpp",
     "(std::fabs(hi[k]) + std::fabs(hi[k + 1]))", "std::fabs(hi[k])"),
    ("sb4", R + "shifted_basis.cpp",
     "lo[j] = (std::fabs(lo[j]) + error[j])", "lo[j] = (error[j])"),
    ("sb5", R + "shifted_basis.cpp",
     "i <= level; ++i", "i < level; ++i"),
    ("sb6", R + "shifted_horner_kernels.h",
     "(lane_abs(next_re) + lane_abs(next_im)) + sj)",
     "(lane_abs(next_re) + lane_abs(next_im)) + (sj - sj))"),
    # Root products.
    ("rp1", R + "root_products.cpp",
     "(1.0 + sqrt_five) * unit_roundoff", "sqrt_five * unit_roundoff"),
    ("rp2", R + "root_products.cpp",
     "circle_bound_grow = 1.01;", "circle_bound_grow = 0.93;"),
    ("rp3", R + "root_products.cpp",
     "scaled[j].error += scaled[k].error;", "scaled[j].error = scaled[k].error;"),
    ("rp4", R + "root_products.cpp",
     "larger < 1.0 ? 0", "larger <= 1.0 ? 0"),
    ("rp5", R + "root_products.cpp",
     "plain_unit_error * unit_roundoff * sigma", "0.9 * plain_unit_error * unit_roundoff * sigma"),
    ("rp6", R + "root_products.cpp",
     "(r.sigma + std::fabs(r.neg_re) + std::fabs(r.neg_im))", "(r.sigma + std::fabs(r.neg_re))"),
    ("rp7", R + "root_products_kernels.h",
     "lane_max(lane_abs(f_re), lane_abs(f_im))", "(lane_abs(f_re) + lane_abs(f_im))"),
    ("rp8", R + "root_products_kernels.h",
     "(v.error_sum / v.size_product + L::broadcast(run.other_error))",
     "(v.error_sum / v.size_product)"),
    ("rp9", R + "root_products.cpp",
     "scaled[k - 1].neg_im == scaled[k].neg_im;", "true;"),
    ("rp10", R + "root_products_kernels.h",
     "factors_held<Lane> && k > 0 &&", "factors_held<Lane> &&"),
    ("rp11", R + "root_products_kernels.h",
     "lane_less_equal(bound, L::broadcast(acceptance_tolerance))) ? 0 : 1;",
     "lane_less_equal(bound, L::broadcast(1.0))) ? 0 : 1;"),
    # The zero-pole magnitude's powers of two.
    ("zm1", R + "magnitude_values_kernels.h",
     "highest = traits::broadcast(1023.0);", "highest = traits::broadcast(1024.0);"),
    ("zm2", R + "magnitude_values_kernels.h",
     "lowest = traits::broadcast(-1022.0);", "lowest = traits::broadcast(-1023.0);"),
    # Double-double bound and certification.
    ("ch1", R + "certified_horner.cpp",
     "running +\n         unit_roundoff * complex_modulus(v);",
     "running +\n         0.0 * complex_modulus(v);"),
    ("ch2", R + "certified_horner.cpp",
     "return 3.84 * (steps + 1)", "return 3.5 * (steps + 1)"),
    ("ch3", R + "fixed_unit_values.h",
     "std::ldexp(10.0 + 2.0 * std::numbers::sqrt2, unit_halvings)",
     "std::ldexp(10.0, unit_halvings)"),
    ("ch4", R + "certified_horner.cpp",
     "rounding += smallest_subnormal;", "rounding += 0.0;"),
    ("ch5", R + "certified_horner.cpp",
     "complex_modulus(v.value) - v.rounding;", "complex_modulus(v.value);"),
    # Fixed point.
    ("fp1", R + "fixed_point.h",
     "sticky |= (v << (64 + base)) != 0;", "sticky &= (v << (64 + base)) != 0;"),
    ("fp2", R + "fixed_point.h",
     "shift != 0 && word + 1 < limbs", "shift != 0 && word + 2 < limbs"),
    ("fp3", R + "fixed_point.h",
     "~std::uint64_t{0} - (limbs - 1);", "~std::uint64_t{0} - 1;"),
    # Unit values.
    ("uv1", R + "unit_values.cpp",
     "stride * 3.2 * request", "stride * 3.0 * request"),
    ("uv2", R + "unit_values.cpp",
     "if (n - 2 * pairs > 1) {", "if (n - 2 * pairs > 2) {"),
    ("uv3", R + "unit_values_kernels.h",
     "lane_select_less(t + t, n + half * upper, one, zero)", "lane_select_less(t + t, n, one, zero)"),
    ("uv4", R + "unit_values_kernels.h",
     "u.cos.hi + ((u.cos.lo - u.sin.hi * d) - u.cos.hi * half_d2)",
     "u.cos.hi + ((u.cos.lo) - u.cos.hi * half_d2)"),
    # Unwrapping.
    ("uw2", R + "unwrap_arithmetic.h",
     "return std::fabs(d) > threshold;", "return std::fabs(d) >= threshold;"),
    ("uw4", R + "unwrap.cpp",
     "difference_across_turns(phi, before, k.whole, whole_before)",
     "difference_across_turns(phi, before, whole_before, k.whole)"),
    ("uw5", R + "unwrap.cpp",
     "k.all += k.whole - whole_before;", "k.all += 0.0 * (k.whole - whole_before);"),
    ("uw6", R + "unwrap_arithmetic.h",
     "fast_two_sum(p.hi, p.lo + m * pi_mid)", "fast_two_sum(p.hi, p.lo)"),
    # Phase angles.
    ("pa1", R + "phase_angles_kernels.h",
     "const auto upper = lane_less_equal(d, n + n);", "const auto upper = lane_less(d, n + n);"),
    ("pa2", R + "phase_angles_kernels.h",
     "((numerator - product.hi) - product.lo) - q * denominator_low;",
     "((numerator - product.hi) - product.lo) - q * (denominator_low - denominator_low);"),
    ("pa3", R + "phase_angles_kernels.h",
     "((high.lo + m * constant(quarter_pi_low)) + sigma * tail)", "(high.lo + sigma * tail)"),
    ("pa4", R + "phase_angles_kernels.h",
     "lane_equal(a_im, zero), lane_less(zero, a_re)", "lane_equal(a_im, zero), lane_less_equal(zero, a_re)"),
    # Magnitudes.
    ("mv1", R + "magnitude_values.cpp",
     "exponent >= -1022.0 && exponent <= 1023.0", "exponent >= -1022.0 && exponent <= 1024.0"),
    ("mv2", R + "magnitude_values_kernels.h",
     "(lane_sqrt(b_squared) / lane_sqrt(a_squared)) * scale", "lane_sqrt(b_squared / a_squared) * scale"),
    # Time recursion and subnormal feedback.
    ("tr1", R + "time_recursion.cpp",
     "tiny_limit = 0x1p-960;", "tiny_limit = 0x1p-1000;"),
    ("tr2", R + "time_recursion.cpp",
     "for (std::size_t i = 0; i < known; ++i) {\n    running += b[i];",
     "for (std::size_t i = 0; i + 1 < known; ++i) {\n    running += b[i];"),
    ("tr3", R + "time_recursion.cpp",
     "s.load(i - 1 - held - K)", "s.load(i - held - K)"),
    ("sf1", R + "subnormal_feedback.cpp",
     "std::copysign(0.5, remainder)", "std::copysign(0.5, -remainder)"),
    ("sf2", R + "subnormal_feedback.cpp",
     "if (distance[0] == 0.5 || distance[1] == 0.5)", "if (distance[0] == 0.5)"),
    ("sf3", R + "subnormal_feedback.cpp",
     "return 0x1p50 / total;", "return 0x1p53 / total;"),
    ("sf4", R + "subnormal_feedback.cpp",
     "within_limit >= order && std::fabs(numerator) <= integer_limit", "within_limit >= order"),
]


def run(cmd, cwd, timeout):
    started = time.monotonic()
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout + p.stderr, time.monotonic() - started
    except subprocess.TimeoutExpired:
        return None, "", time.monotonic() - started


def prepare(source, copy, jobs):
    if not (copy / "build/dev/build.ninja").exists():
        if copy.exists() and any(copy.iterdir()):
            sys.exit(f"{copy} is neither empty nor a copy this script made")
        shutil.copytree(source, copy, dirs_exist_ok=True,
                        ignore=lambda d, names: [n for n in names if n == ".git" or (
                            pathlib.Path(d) == source and n == "build")])
        subprocess.run(["cmake", "--preset", "dev"], cwd=copy, check=True, capture_output=True)
    subprocess.run(["cmake", "--build", "--preset", "dev", "-j", str(jobs)], cwd=copy, check=True,
                   capture_output=True)


def failed_tests(output):
    part = output.split("The following tests FAILED:", 1)
    if len(part) < 2:
        return []
    # Names of parameterised tests carry "  # GetParam() = ..." after them.
    return [m.group(1) for m in re.finditer(r"^\s*\d+ - (.+?)(?:\s+# .*)? \([^()]*\)\s*$",
                                             part[1], re.M)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("copy", type=pathlib.Path)
    parser.add_argument("results", type=pathlib.Path)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--tests", help="ctest -R regex; the whole dev suite when absent")
    parser.add_argument("--jobs", type=int, default=4, help="build jobs; tests use one more")
    args = parser.parse_args()
    source = pathlib.Path(__file__).resolve().parent.parent
    copy = args.copy.resolve()
    prepare(source, copy, args.jobs)
    tests = ["ctest", "--preset", "dev", "-j", str(args.jobs + 1), "--timeout", "120"]
    if args.tests:
        tests += ["-R", args.tests]
    with args.results.open("a") as results:
        for ident, name, text, replacement in MUTANTS:
            if args.only and ident not in args.only:
                continue
            path = copy / name
            original = path.read_text()
            record = {"id": ident, "file": name, "from": text, "to": replacement}
            if original.count(text) != 1:
                record["result"] = f"text found {original.count(text)} times"
            else:
                record["line"] = original[: original.index(text)].count("\n") + 1
                path.write_text(original.replace(text, replacement))
                try:
                    code, out, seconds = run(["cmake", "--build", "--preset", "dev", "-j",
                                              str(args.jobs)], copy, 1200)
                    record["build_seconds"] = round(seconds, 1)
                    if code is None:
                        record["result"] = "build timed out"
                    elif code != 0:
                        record["result"] = "not compiled"
                    else:
                        code, out, seconds = run(tests, copy, 1800)
                        record["test_seconds"] = round(seconds, 1)
                        failing = failed_tests(out)
                        record["result"] = ("killed (suite timed out)" if code is None else
                                            "killed" if code != 0 else "survived")
                        record["failing"] = failing
                        if code != 0 and not failing:
                            record["output"] = out[-2000:]
                finally:
                    path.write_text(original)
            results.write(json.dumps(record) + "\n")
            results.flush()
            print(ident, record["result"], record.get("failing", [])[:4], flush=True)
    # Leave the copy's build matching its unmutated sources.
    run(["cmake", "--build", "--preset", "dev", "-j", str(args.jobs)], copy, 1200)


if __name__ == "__main__":
    sys.exit(main())
