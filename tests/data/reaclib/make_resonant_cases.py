#!/usr/bin/python3
"""Reference rates of resonant reactions for the seven-parameter fits, with mpmath at 30 digits.

Narrow resonance (isolated, width << kT), from first principles:
  N_A<sigma v> = N_A (2 pi / (mu m_u kT))^(3/2) (hbar c)^2 c omega_gamma exp(-E_r / kT)
  (mu m_u and kT in MeV, hbar c in MeV fm, c in fm/s, omega_gamma in MeV; fm^3 -> cm^3: 1E-39).
Non-resonant part: the integral of make_fit_cases.py,
  N_A<sigma v> = Cnr / sqrt(mu T9^3) * Integral_0^inf S(E) exp(-2 pi eta(E) - E K / T9) dE.
The program's constants: 1/alpha = 137.036, m_u = 931.49386 MeV, K = 1/k_B = 11.6049 T9/MeV,
hbar c = 197.327 MeV fm, c = 2.99792458E23 fm/s, N_A = 6.0221E23; mu = A1 A2 / (A1 + A2) in u.

Temperatures: the standard grid of 60 from T9 = 0.001 to 10 and 11 ... 20 beyond it (the range
where networks still evaluate an entry).

resonant_n14pg.txt: p + 14N (A1 = 1, Z1 = 1, A2 = 14, Z2 = 7), the linear S-factor of the example
  (make_fit_cases.py: S(E) = 0.001938016989266393 - 9.545490304705753E-05 E MeV b) and a narrow
  resonance at E_r = 0.14 MeV with omega_gamma = 1.5 micro-eV = 1.5E-12 MeV. The narrow term
  crosses the non-resonant rate near T9 = 0.1 (it is 0.9 of it there) and dominates up to T9 ~ 1.
  Numbers below 1E-300 are written as 0.
Columns: T9, rate, non-resonant part, narrow part.
resonant_ne22pg.txt: p + 22Ne (A1 = 1, Z1 = 1, A2 = 22, Z2 = 10), six narrow resonances with
  published-like centre-of-mass energies and strengths (eV):
      E_r (MeV)  omega_gamma (eV)
      0.0710     6.0E-10   (an upper limit, taken at its value)
      0.1490     1.5E-7
      0.1810     2.2E-6
      0.2480     8.2E-6
      0.4580     0.524
      0.5890     0.30
  Columns: T9, rate (the sum), then the six narrow terms in the order above.
Run: /usr/bin/python3 make_resonant_cases.py   (from this folder)
"""
import os
from mpmath import mp, mpf, sqrt, exp, pi, quad, inf

mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))
INV_ALPHA, MU_U, K, C, NA, HBARC = (mpf("137.036"), mpf("931.49386"), mpf("11.6049"),
                                    mpf("2.99792458e23"), mpf("6.0221e23"), mpf("197.327"))
GRID = ["0.001", "0.002", "0.003", "0.004", "0.005", "0.006", "0.007", "0.008", "0.009",
        "0.010", "0.011", "0.012", "0.013", "0.014", "0.015", "0.016", "0.018", "0.020", "0.025",
        "0.030", "0.040", "0.050", "0.060", "0.070", "0.080", "0.090", "0.10", "0.11", "0.12",
        "0.13", "0.14", "0.15", "0.16", "0.18", "0.20", "0.25", "0.30", "0.35", "0.40", "0.45",
        "0.50", "0.60", "0.70", "0.80", "0.90", "1", "1.25", "1.5", "1.75", "2", "2.5", "3", "3.5",
        "4", "5", "6", "7", "8", "9", "10"] + [str(t) for t in range(11, 21)]


def narrow(A1, A2, Er, wg_MeV, T9):
    mu = mpf(A1) * A2 / (A1 + A2)
    kT = mpf(T9) / K
    v = (2 * pi / (mu * MU_U * kT)) ** mpf(1.5) * HBARC**2 * C * wg_MeV * exp(-mpf(Er) / kT)
    return NA * v * mpf("1e-39")


def nonresonant(A1, Z1, A2, Z2, S, T9):
    mu = mpf(A1) * A2 / (A1 + A2)
    c2pieta = 2 * pi * Z1 * Z2 * sqrt(MU_U * mu / 2) / INV_ALPHA
    cnr = sqrt(8 / pi / MU_U * K**3) * C * NA * mpf("1e-37")
    T9 = mpf(T9)
    kT = T9 / K
    E0 = (c2pieta * kT / 2) ** (mpf(2) / 3)
    width = 4 * sqrt(E0 * kT / 3)
    cuts = sorted(set([mpf(0), max(E0 - 3 * width, mpf(0)) / 2, max(E0 - 3 * width, mpf("1e-30")),
                       E0, E0 + 3 * width, E0 + 10 * width]))
    f = lambda E: S(E) * exp(-c2pieta / sqrt(E) - E / kT)
    return cnr * quad(f, cuts + [inf]) / sqrt(mu * T9**3)


NE22 = [("0.0710", "6.0e-10"), ("0.1490", "1.5e-7"), ("0.1810", "2.2e-6"), ("0.2480", "8.2e-6"),
        ("0.4580", "0.524"), ("0.5890", "0.30")]


def num(x):
    """A number as the C++ reader takes it: below the smallest double, 0."""
    return "0" if x < mpf("1e-300") else mp.nstr(x, 17)


def main():
    s0, s1 = mpf("0.001938016989266393"), mpf("-9.545490304705753E-05")
    with open(os.path.join(HERE, "resonant_n14pg.txt"), "w") as out:
        out.write("# made by make_resonant_cases.py: T9, rate, non-resonant part, narrow part "
                  "(E_r = 0.14 MeV, omega gamma = 1.5E-12 MeV)\n")
        for t in GRID:
            nr = nonresonant(1, 1, 14, 7, lambda E: s0 + s1 * E, t)
            nw = narrow(1, 14, "0.14", mpf("1.5e-12"), t)
            out.write("%s %s %s %s\n" % (t, num(nr + nw), num(nr), num(nw)))
    with open(os.path.join(HERE, "resonant_ne22pg.txt"), "w") as out:
        out.write("# made by make_resonant_cases.py: T9, rate, the narrow terms of the resonances "
                  "at %s MeV\n" % ", ".join(e for e, _ in NE22))
        for t in GRID:
            terms = [narrow(1, 22, e, mpf(wg) * mpf("1e-6"), t) for e, wg in NE22]
            out.write("%s %s %s\n" % (t, num(sum(terms)), " ".join(num(x) for x in terms)))


if __name__ == "__main__":
    main()
