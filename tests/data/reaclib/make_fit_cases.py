#!/usr/bin/python3
"""Reference rates for the seven-parameter fits, integrated with mpmath at 30 digits.

N_A<sigma v>(T9) = Cnr / sqrt(mu T9^3) * Integral_0^inf S(E) exp(-2 pi eta(E) - E K / T9) dE
with the program's constants (1/alpha = 137.036, m_u = 931.49386 MeV, K = 11.6049 T9/MeV,
c = 2.99792458E23 fm/s, N_A = 6.0221E23):
  Cnr = sqrt(8/pi / m_u * K^3) * c * N_A * 1E-37,  2 pi eta = 2 pi Z1 Z2 sqrt(m_u mu / 2) / (1/alpha) / sqrt(E),
mu = A1 A2 / (A1 + A2), E in MeV (centre of mass), S in MeV b, rate in cm^3 mol^-1 s^-1.
Temperatures: the standard grid from T9 = 0.01 to 10 (51 temperatures).

fit_n14pg.txt: 14N(p,g)15O, A1 = 1, Z1 = 1, A2 = 14, Z2 = 7, with the linear S-factor saved as
  the fit of data/examples/n14pg_rate.ttp ("fits" section):
  S(E) = 0.001938016989266393 - 9.545490304705753E-05 E  MeV b.
  Columns: T9, the rate, and the same rate with a resonance tail that a resonant calculation adds
  below T9 = 0.3 and switches off above it: rate * (1 + 0.25 (T9/0.3)^3) for T9 <= 0.3. The tail
  part is not smooth at T9 = 0.3 (the rate drops by 20 % from 0.30 to 0.35 against the trend).
fit_c12pg.txt: 12C(p,g)13N, A1 = 1, Z1 = 1, A2 = 12, Z2 = 6, a direct-capture term plus the broad
  1/2+ resonance at E_r = 0.4222 MeV (Gamma = 35.8 keV, taken constant) as a Breit-Wigner shape in S:
  S(E) = 1.4E-3 + S_r (Gamma/2)^2 / ((E - E_r)^2 + (Gamma/2)^2)  MeV b, for every E > 0, with the
  peak S_r from the resonance's strength: Gamma_gamma = 0.67 eV, Gamma_p = Gamma, omega = 1,
  sigma_peak = (pi / k^2) omega 4 Gamma_p Gamma_gamma / Gamma^2 (k^2 = 2 mu m_u E_r / (hbar c)^2,
  hbar c = 197.327 MeV fm, 1 b = 100 fm^2), S_r = sigma_peak E_r exp(2 pi eta(E_r)).
  Its strength omega gamma = omega Gamma_p Gamma_gamma / Gamma = 0.67E-6 MeV is the start of the
  fit's resonance set. Columns: T9, the rate.
Run: /usr/bin/python3 make_fit_cases.py   (from this folder)
"""
import os
from mpmath import mp, mpf, sqrt, exp, pi, quad, inf

mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))
INV_ALPHA, MU_U, K, C, NA, HBARC = (mpf("137.036"), mpf("931.49386"), mpf("11.6049"),
                                    mpf("2.99792458e23"), mpf("6.0221e23"), mpf("197.327"))
GRID = ["0.010", "0.011", "0.012", "0.013", "0.014", "0.015", "0.016", "0.018", "0.020", "0.025",
        "0.030", "0.040", "0.050", "0.060", "0.070", "0.080", "0.090", "0.10", "0.11", "0.12",
        "0.13", "0.14", "0.15", "0.16", "0.18", "0.20", "0.25", "0.30", "0.35", "0.40", "0.45",
        "0.50", "0.60", "0.70", "0.80", "0.90", "1", "1.25", "1.5", "1.75", "2", "2.5", "3", "3.5",
        "4", "5", "6", "7", "8", "9", "10"]


def rate(A1, Z1, A2, Z2, S, T9, points):
    mu = mpf(A1) * A2 / (A1 + A2)
    c2pieta = 2 * pi * Z1 * Z2 * sqrt(MU_U * mu / 2) / INV_ALPHA
    cnr = sqrt(8 / pi / MU_U * K**3) * C * NA * mpf("1e-37")
    T9 = mpf(T9)
    kT = T9 / K
    E0 = (c2pieta * kT / 2) ** (mpf(2) / 3)  # Gamow peak
    width = 4 * sqrt(E0 * kT / 3)
    cuts = sorted(set([mpf(0), max(E0 - 3 * width, mpf(0)) / 2, max(E0 - 3 * width, mpf("1e-30")),
                       E0, E0 + 3 * width, E0 + 10 * width] + [mpf(p) for p in points]))
    f = lambda E: S(E) * exp(-c2pieta / sqrt(E) - E / kT)
    integral = quad(f, cuts + [inf])
    return cnr * integral / sqrt(mu * T9**3)


def main():
    s0, s1 = mpf("0.001938016989266393"), mpf("-9.545490304705753E-05")
    n14 = lambda E: s0 + s1 * E
    with open(os.path.join(HERE, "fit_n14pg.txt"), "w") as out:
        out.write("# made by make_fit_cases.py: T9, 14N(p,g) non-resonant rate, the same with a "
                  "tail switched off above T9 = 0.3\n")
        for t in GRID:
            r = rate(1, 1, 14, 7, n14, t, [])
            tail = r * (1 + mpf("0.25") * (mpf(t) / mpf("0.3"))**3) if mpf(t) <= mpf("0.3") else r
            out.write("%s %s %s\n" % (t, mp.nstr(r, 17), mp.nstr(tail, 17)))
    # The same with the NUBASE2020 atomic masses that the shipped document holds
    # (tests/data/reaction/nubase_masses.txt), for the command line on that document.
    m1, m14 = mpf("1.0078250318977473103"), mpf("14.003074004218127533")
    with open(os.path.join(HERE, "fit_n14pg_atomic.txt"), "w") as out:
        out.write("# made by make_fit_cases.py: T9, 14N(p,g) non-resonant rate with atomic masses, "
                  "the same with a tail switched off above T9 = 0.3\n")
        for t in GRID:
            r = rate(m1, 1, m14, 7, n14, t, [])
            tail = r * (1 + mpf("0.25") * (mpf(t) / mpf("0.3"))**3) if mpf(t) <= mpf("0.3") else r
            out.write("%s %s %s\n" % (t, mp.nstr(r, 17), mp.nstr(tail, 17)))

    Er, G, Gg = mpf("0.4222"), mpf("0.0358"), mpf("0.67e-6")
    mu = mpf(12) / 13
    k2 = 2 * mu * MU_U * Er / HBARC**2
    sigma_peak = pi / k2 * 4 * Gg / G / 100  # b
    c2pieta = 2 * pi * 6 * sqrt(MU_U * mu / 2) / INV_ALPHA
    Sr = sigma_peak * Er * exp(c2pieta / sqrt(Er))
    c12 = lambda E: mpf("1.4e-3") + Sr * (G / 2)**2 / ((E - Er)**2 + (G / 2)**2)
    with open(os.path.join(HERE, "fit_c12pg.txt"), "w") as out:
        out.write("# made by make_fit_cases.py: T9, 12C(p,g) rate of direct capture and the broad "
                  "resonance (peak S = %s MeV b)\n" % mp.nstr(Sr, 6))
        for t in GRID:
            pts = [Er - 10 * G, Er - 2 * G, Er - G / 2, Er, Er + G / 2, Er + 2 * G, Er + 10 * G]
            out.write("%s %s\n" % (t, mp.nstr(rate(1, 1, 12, 6, c12, t, pts), 17)))


if __name__ == "__main__":
    main()
