#!/usr/bin/python3
"""Reference compilation rates of 12C(p,g)13N at temperatures of a regular grid.

CA88: the analytic expression of Caughlan & Fowler, ADNDT 40, 283 (1988) for 12C(p,g)13N,
evaluated with mpmath at 30 digits:
  N_A<sv> = 2.04E7 T9^-2/3 exp(-13.690 T9^-1/3 - (T9/1.500)^2)
              * (1 + 0.030 T9^1/3 + 1.19 T9^2/3 + 0.254 T9 + 2.06 T9^4/3 + 1.12 T9^5/3)
            + 1.08E5 T9^-3/2 exp(-4.925/T9) + 2.15E5 T9^-3/2 exp(-18.179/T9)
KESTO: the NACRE lower, adopted and upper rates of 12C(p,g)13N as tabulated in the shipped list
(data/list_kesto), whose tabulation starts at Tmin = 0.007 on the standard grid; at a standard-grid
temperature the expected values are those table entries, read here from the file.

Writes compilation_c12pg.txt, tab-separated:
  ca88  T9  rate
  kesto T9  lower adopted upper      (T9 on the standard grid)
  nokesto T9                         (below Tmin: no value)
Run: /usr/bin/python3 make_compilation_cases.py   (from this folder)
"""
import os
from mpmath import mp, mpf, exp, cbrt

mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))

T9GRID = ["0.001", "0.002", "0.003", "0.004", "0.005", "0.006", "0.007", "0.008", "0.009",
          "0.010", "0.011", "0.012", "0.013", "0.014", "0.015", "0.016", "0.018", "0.020",
          "0.025", "0.030", "0.040", "0.050", "0.060", "0.070", "0.080", "0.090", "0.10", "0.11",
          "0.12", "0.13", "0.14", "0.15", "0.16", "0.18", "0.20", "0.25", "0.30", "0.35", "0.40",
          "0.45", "0.50", "0.60", "0.70", "0.80", "0.90", "1", "1.25", "1.5", "1.75", "2", "2.5",
          "3", "3.5", "4", "5", "6", "7", "8", "9", "10"]


def ca88_c12pg(t9):
    t9 = mpf(t9)
    x = cbrt(t9)
    poly = 1 + mpf("0.030") * x + mpf("1.19") * x**2 + mpf("0.254") * t9 + mpf("2.06") * x**4 \
        + mpf("1.12") * x**5
    nonres = mpf("2.04e7") / x**2 * exp(-mpf("13.690") / x - (t9 / mpf("1.500"))**2) * poly
    res = mpf("1.08e5") * t9**mpf("-1.5") * exp(-mpf("4.925") / t9) \
        + mpf("2.15e5") * t9**mpf("-1.5") * exp(-mpf("18.179") / t9)
    return nonres + res


def kesto_c12pg():
    path = os.path.join(HERE, "..", "..", "..", "data", "list_kesto")
    lines = open(path).read().split("\n")
    for i, line in enumerate(lines):
        f = line.split()
        if f and f[0] == "c12(p,g)n13":
            tmin, n = float(f[2]), int(f[3])
            rows = [lines[i + m].split()[:n] for m in (1, 2, 3)]
            first = next(k for k, t in enumerate(T9GRID) if float(t) > tmin - 0.0001)
            return {T9GRID[first + j]: [rows[0][j], rows[1][j], rows[2][j]] for j in range(n)}
    raise SystemExit("c12(p,g)n13 not in list_kesto")


def main():
    out = []
    # The regular grid T9 = 2, 3, 4, 5 (start 2, step 1), and temperatures between the points of
    # the standard grid (0.275 and 2.2 lie where the interpolation of the table errs most).
    for t9 in ["2", "3", "4", "5", "0.275", "2.2", "0.0045"]:
        out.append("ca88\t%s\t%s" % (t9, mp.nstr(ca88_c12pg(t9), 12)))
    table = kesto_c12pg()
    for t9 in ["2", "3", "4", "5", "0.007", "0.008"]:
        out.append("kesto\t%s\t%s" % (t9, "\t".join(table[t9])))
    for t9 in ["0.005", "0.006"]:
        out.append("nokesto\t%s" % t9)
    with open(os.path.join(HERE, "compilation_c12pg.txt"), "w") as f:
        f.write("# compilation_c12pg: made by make_compilation_cases.py (mpmath, 30 digits; KESTO from data/list_kesto)\n")
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
