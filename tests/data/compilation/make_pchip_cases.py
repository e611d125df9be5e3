#!/usr/bin/python3
"""Reference values of compilation tables interpolated between their temperatures.

The interpolant is the monotone piecewise-cubic Hermite one (PCHIP) of ln(rate) against ln(T9),
here SciPy's scipy.interpolate.PchipInterpolator built on the whole table, evaluated at the
points one third and two thirds of the way (in ln T9) between every two neighbouring
temperatures.

Tables:
  ca88 c12(p,g)n13   the 60 rates of the entry in data/list_ca88 (rising over 55 decades)
  ca88 n14(n,p)c14   the 60 rates of the entry in data/list_ca88 (falls, then rises: a minimum
                     near T9 = 0.08 that the interpolant must not undershoot)
  step               a hand table of a rate that steps up by a factor 1000 between T9 = 0.3
                     and 0.4 (a resonance coming in), flat on both sides; a cubic through four
                     points overshoots there, the monotone interpolant stays flat.

Writes pchip_cases.txt: "table T9 rate" lines, T9 and rate to 17 digits.
Run: /usr/bin/python3 make_pchip_cases.py   (from this folder)
"""
import os
import numpy as np
from scipy.interpolate import PchipInterpolator

HERE = os.path.dirname(os.path.abspath(__file__))
T9GRID = [0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009, 0.010, 0.011, 0.012,
          0.013, 0.014, 0.015, 0.016, 0.018, 0.020, 0.025, 0.030, 0.040, 0.050, 0.060, 0.070,
          0.080, 0.090, 0.10, 0.11, 0.12, 0.13, 0.14, 0.15, 0.16, 0.18, 0.20, 0.25, 0.30, 0.35,
          0.40, 0.45, 0.50, 0.60, 0.70, 0.80, 0.90, 1, 1.25, 1.5, 1.75, 2, 2.5, 3, 3.5, 4, 5, 6,
          7, 8, 9, 10]
STEP_T9 = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6]
STEP_RATE = [1.0, 1.0, 1.0, 1000.0, 1000.0, 1000.0]


def ca88_rates(name):
    for line in open(os.path.join(HERE, "..", "..", "..", "data", "list_ca88")):
        f = line.split()
        if f and f[0] == name:
            return [float(x) for x in f[8:68]]
    raise SystemExit(name + " not in list_ca88")


def cases(table, t9, rate):
    lt, lr = np.log(np.array(t9)), np.log(np.array(rate))
    p = PchipInterpolator(lt, lr)
    out = []
    for k in range(len(t9) - 1):
        for frac in (1.0 / 3.0, 2.0 / 3.0):
            x = lt[k] + frac * (lt[k + 1] - lt[k])
            out.append("%s %.17g %.17g" % (table, np.exp(x), np.exp(p(x))))
    return out


def main():
    lines = cases("c12pg", T9GRID, ca88_rates("c12(p,g)n13"))
    lines += cases("n14np", T9GRID, ca88_rates("n14(n,p)c14"))
    lines += cases("step", STEP_T9, STEP_RATE)
    with open(os.path.join(HERE, "pchip_cases.txt"), "w") as f:
        f.write("# made by make_pchip_cases.py: table, T9, PCHIP of ln(rate) against ln(T9)\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
