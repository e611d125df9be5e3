#!/usr/bin/python3
"""Reference rates of single broad resonances, computed with mpmath from the definition

    N_A<sigma v> = N_A sqrt(8 / (pi mu)) (kT)^(-3/2) Int_0^inf sigma(E) E exp(-E/kT) dE,
    sigma(E) = (pi / k^2) omega Gp(E) Gg(E) / ((E - Er)^2 + Gamma(E)^2 / 4),

with the energy-dependent widths of a single-level Breit-Wigner form without the shift:
    Gp(E) = Gp(Er) P_l(E) / P_l(Er),   P_l = rho / (F_l(eta, rho)^2 + G_l(eta, rho)^2), rho = k a,
    Gg(E) = Gg(Er) ((E - Ef) / (Er - Ef))^(2 lambda + 1),
    Gamma(E) = Gp(E) + Gg(E) + Gx (Gx the other channels, constant).
For a state below threshold (Er < 0) the particle width is Gp(E) = 2 P_l(E) Gp with Gp the
reduced quantity entered in the table. The Coulomb functions are mpmath's coulombf/coulombg,
the integral mpmath's adaptive quadrature (tanh-sinh) split at the Gamow peak and around the
resonance. Constants are the program's defaults (reduced mass from the masses as entered).

Writes broad_resonance.txt: one line per case and temperature,
    case  T9  rate
Cases:
  c12pg_1     12C(p,g), the 1/2+ level: l=0, Er=0.4214, Gp=0.0317, Gg=6.7E-7, a=4.11 fm,
              Ef=-1.9435, E1 (the table of the issue on broad resonances)
  c12pg_sub   the same level moved below threshold, Er=-0.1, reduced Gp=0.05 (tail only)
  narrow_1e-6 a narrow level Gamma/Er = 1E-6: l=0, Er=0.4214, Gp=4.214E-7, Gg=1E-9, a=4.11 fm
              with its narrow formula N_A (2 pi/(mu kT))^(3/2) hbar^2 omega gamma exp(-Er/kT)
              in a fourth column
Run: /usr/bin/python3 make_broad_resonance.py   (from this folder; about an hour)
"""
import os
import sys
from mpmath import mp, mpf, sqrt, exp, pi, quad, coulombf, coulombg

mp.dps = 25
HERE = os.path.dirname(os.path.abspath(__file__))

INV_ALPHA = mpf('137.036')
M_U = mpf('931.49386')        # MeV
HBARC = mpf('197.327')        # MeV fm
K = mpf('11.6049')            # T9 per MeV
C_LIGHT = mpf('2.99792458E+23')  # fm/s
N_A = mpf('6.0221E+23')

A1, Z1, A2, Z2 = mpf('1.007825'), 1, mpf(12), 6
MU = A1 * A2 / (A1 + A2)       # mass units
OMEGA = mpf(1)                 # (2J+1)/((2I1+1)(2I2+1)) = 2/2 for J = 1/2, I = 1/2, 0


def k_of(E):  # wave number, fm^-1
    return sqrt(2 * MU * M_U * E) / HBARC


def eta_of(E):
    return Z1 * Z2 / INV_ALPHA * sqrt(MU * M_U / (2 * E))


def penetrability(l, a, E):
    rho = k_of(E) * a
    eta = eta_of(E)
    F = coulombf(l, eta, rho)
    G = coulombg(l, eta, rho)
    return rho / (F * F + G * G)


def rate(T9, l, Er, Gp, Gg, Gx, a, Ef, lam):
    kT = mpf(T9) / K
    PEr = penetrability(l, a, Er) if Er > 0 else None

    def sigmaE(E):  # sigma(E) E in fm^2 MeV
        P = penetrability(l, a, E)
        gp = Gp * P / PEr if Er > 0 else 2 * P * Gp
        gg = Gg * ((E - Ef) / (Er - Ef)) ** (2 * lam + 1)
        gam = gp + gg + Gx
        return pi / k_of(E) ** 2 * E * OMEGA * gp * gg / ((E - Er) ** 2 + gam * gam / 4)

    def f(E):
        return sigmaE(E) * exp(-E / kT)
    b = 2 * pi * eta_of(mpf(1))
    E0 = (b * kT / 2) ** (mpf(2) / 3)
    D = 4 * sqrt(E0 * kT / 3)
    lo = E0 / 25
    hi = max(E0 + 12 * D, (Er if Er > 0 else 0) + 40 * kT)
    cuts = {E0 - 3 * D, E0 - D, E0, E0 + D, E0 + 3 * D}
    if Er > 0:
        G = Gp + Gg + Gx
        for n in (-30, -10, -3, -1, -0.3, 0, 0.3, 1, 3, 10, 30, 100):
            cuts.add(Er + n * G)
        for n in (1, 3, 10):
            cuts.add(Er + n * kT)
    pts = [lo] + sorted(c for c in cuts if lo < c < hi) + [hi]
    integral = quad(f, pts)   # fm^2 MeV^2
    v = sqrt(8 / (pi * MU * M_U)) * C_LIGHT   # fm/s per sqrt(MeV)
    return N_A * v * kT ** mpf(-1.5) * integral * mpf('1E-39')


def narrow(T9, strength, Er):
    kT = mpf(T9) / K
    return N_A * (2 * pi / (MU * M_U * kT)) ** mpf(1.5) * HBARC ** 2 * strength * \
        exp(-Er / kT) * C_LIGHT * mpf('1E-39')


T9S = ['0.02', '0.03', '0.05', '0.07', '0.1', '0.14', '0.2', '0.25', '0.3', '0.38', '0.45',
       '0.455', '0.5', '0.7', '1', '1.5', '2', '3']

def lines(case):
    if case == 'c12pg_1':
        for T in T9S:
            r = rate(T, 0, mpf('0.4214'), mpf('0.0317'), mpf('6.7E-7'), 0, mpf('4.11'),
                     mpf('-1.9435'), 1)
            yield 'c12pg_1\t%s\t%s' % (T, mp.nstr(r, 15))
    elif case == 'c12pg_sub':
        for T in ['0.02', '0.05', '0.1', '0.3', '1', '3']:
            r = rate(T, 0, mpf('-0.1'), mpf('0.05'), mpf('6.7E-7'), 0, mpf('4.11'),
                     mpf('-1.9435'), 1)
            yield 'c12pg_sub\t%s\t%s' % (T, mp.nstr(r, 15))
    elif case == 'narrow_1e-6':
        Er, Gp, Gg = mpf('0.4214'), mpf('4.214E-7'), mpf('1E-9')
        for T in ['0.3', '0.5', '1', '2', '3']:
            r = rate(T, 0, Er, Gp, Gg, 0, mpf('4.11'), mpf('-1.9435'), 1)
            n = narrow(T, OMEGA * Gp * Gg / (Gp + Gg), Er)
            yield 'narrow_1e-6\t%s\t%s\t%s' % (T, mp.nstr(r, 15), mp.nstr(n, 15))


CASES = ['c12pg_1', 'c12pg_sub', 'narrow_1e-6']

if __name__ == '__main__':
    # With case names as arguments the lines of those cases are printed (to run cases side by
    # side); without, every case is computed and the table written.
    if len(sys.argv) > 1:
        for case in sys.argv[1:]:
            for line in lines(case):
                print(line, flush=True)
        sys.exit(0)
    out = []
    for case in CASES:
        for line in lines(case):
            out.append(line)
            print(line, flush=True)
    with open(os.path.join(HERE, 'broad_resonance.txt'), 'w') as f:
        f.write('# case\tT9\trate (cm^3 mol^-1 s^-1)\t[narrow formula]\n')
        f.write('# written by make_broad_resonance.py (mpmath)\n')
        f.write('\n'.join(out) + '\n')
