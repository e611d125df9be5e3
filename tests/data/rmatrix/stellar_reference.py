#!/usr/bin/python3
"""The 12C(p,g) R-matrix curve of the shipped example at stellar energies, and the non-resonant
rate integral built from it, at high precision with mpmath.

Written from the physics, independently of the C++ code: the channel factors come from
mpmath.coulombf/coulombg (derivatives by mpmath.diff), the bound-state tail from mpmath.whitw,
the angular factors from sympy. The resonant phase is formed with atan2 at 60 digits: below
0.03 MeV the penetration factor is below 1E-20, and the working precision keeps that phase
beside the pi that atan2 returns where 1 - S R < 0.

Parameters: those of data/examples/c12pg_rmatrix.trm (p + 12C, Li = 0, Ji = 1/2, E1 to the
1/2- ground state of 13N at Ef = -1.9435 MeV, a = 5 fm, one pole observed at
Er = 0.422204511975036 MeV with total width 0.0357897890734143 MeV and gamma width
9.49337460645646E-09 MeV, C = -0.40191544801381).

Writes stellar_reference.txt beside this script:
  "S <E> <S(E) MeV b>"
  "rate <T9> <Emin> <Emax> <I>" with I = int_Emin^Emax S(E) exp(-2 pi eta(E) - E/kT) dE (MeV^2 b),
  kT = T9 / 11.6049 MeV, over the window E0 -+ Delta of the Gamow peak, by Gauss-Legendre
  quadrature (nodes from numpy); the script checks that 24 and 32 nodes agree to 1E-9.
Also writes rmatrix_rate_reference.txt: the S-factor and the rate N_A<sigma v> at T9 = 0.01 ...
0.1 of the pole and C saved in data/examples/c12pg_rmatrix.trm (see shipped_rates below).
Run: /usr/bin/python3 tests/data/rmatrix/stellar_reference.py [--shipped-only]
"""
import os

import mpmath as mp
import numpy
from sympy import Rational
from sympy.physics.wigner import clebsch_gordan, wigner_6j

mp.mp.dps = 60

INV_ALPHA = mp.mpf('137.036')
NUCLEON = mp.mpf('931.49386')
HBARC = mp.mpf('197.327')
INV_BOLTZMANN = mp.mpf('11.6049')
PI_MODEL = mp.mpf('3.1415926535')    # the model's K factor uses these digits
TWO_PI_MODEL = mp.mpf('6.283185307')

A1, Z1, A2, Z2 = mp.mpf(1), mp.mpf(1), mp.mpf(12), mp.mpf(6)
MU = A1 * A2 / (A1 + A2)
KH = HBARC ** 2 / (2 * NUCLEON * MU)           # hbar^2 / 2 mu, MeV fm^2
CETA = Z1 * Z2 * mp.sqrt(NUCLEON * MU / 2) / INV_ALPHA
GI = 2 * 1                                     # (2 I1 + 1)(2 I2 + 1): proton 1/2, 12C 0
LI, JI2, L, LF, JF2 = 0, 1, 1, 1, 1            # spins doubled
EF = mp.mpf('-1.9435')
A = mp.mpf(5)
S_CHANNEL = 1                                  # channel spin 1/2 (doubled)

ER = mp.mpf('0.422204511975036')
WIDTH = mp.mpf('-0.0357897890734143')          # minus the total width
GG = mp.mpf('9.49337460645646E-09')
C = mp.mpf('-0.40191544801381')


def eta(E):
    return CETA / mp.sqrt(E)


def coul(E):
    """Shift factor, penetration factor and hard-sphere phase at E > 0 and the channel radius."""
    e = eta(E)
    rho = mp.sqrt(E / KH) * A
    F = mp.coulombf(LI, e, rho)
    G = mp.coulombg(LI, e, rho)
    Fp = mp.diff(lambda x: mp.coulombf(LI, e, x), rho)
    Gp = mp.diff(lambda x: mp.coulombg(LI, e, x), rho)
    d = F * F + G * G
    return rho * (F * Fp + G * Gp) / d, rho / d, -mp.atan(F / G)


def laguerre24():
    n = 24
    nodes = mp.polyroots(mp.taylor(lambda x: mp.laguerre(n, 0, x), 0, n)[::-1],
                         maxsteps=600, extraprec=600)
    nodes = sorted(mp.re(x) for x in nodes)
    weights = [x / ((n + 1) * mp.laguerre(n + 1, 0, x)) ** 2 * mp.exp(x) for x in nodes]
    return nodes, weights


NODES, WEIGHTS = laguerre24()

# Bound state: Whittaker tail outside a, its normalisation, the E1 multipole factor.
KAPPA = mp.sqrt(-EF / KH)
ETAF = CETA / mp.sqrt(-EF)
W = lambda x: mp.whitw(-ETAF, LF + mp.mpf(1) / 2, x)
XNODES = [x / 4 + 2 * KAPPA * A for x in NODES]
WNODES = [W(x) for x in XNODES]
JNORM = sum(w * Wx ** 2 for w, Wx in zip(WEIGHTS, WNODES)) / (2 * KAPPA * 4)
THETA = C * mp.sqrt(2 / A) / W(2 * KAPPA * A)
cg = mp.mpf(clebsch_gordan(LI, L, LF, 0, 0, 0).evalf(50))
sixj = mp.mpf(wigner_6j(Rational(JF2, 2), LF, Rational(S_CHANNEL, 2), LI, Rational(JI2, 2),
                        L).evalf(50))
EL = Z1 * (-A2 / (A1 + A2)) ** L + Z2 * (A1 / (A1 + A2)) ** L
MULTIPOLE = (cg * sixj * mp.sqrt((L + 1) * mp.mpf('11.52') * (2 * L + 1) * (JF2 + 1) *
                                 (2 * LI + 1) / (L * 9)) * EL / (2 * KAPPA) ** (L + 1))


def external(E):
    """Overlap of the bound-state tail with F and G outside a, times the photon factor."""
    k = mp.sqrt(E / KH)
    v = mp.sqrt(4 * KH * E)
    photon = ((E - EF) / HBARC) ** (L + mp.mpf(1) / 2)
    e = eta(E)
    X = Y = mp.mpf(0)
    for w, x, Wx in zip(WEIGHTS, XNODES, WNODES):
        rho = k * x / (2 * KAPPA)
        t = w * Wx * x ** L
        X += mp.coulombf(LI, e, rho) * t
        Y += mp.coulombg(LI, e, rho) * t
    f = photon * MULTIPOLE / (4 * mp.sqrt(v))
    return X * f, Y * f


def formal_pole():
    """One observed pole -> formal E_lambda, gamma^2, g (boundary parameter 0)."""
    S0, P0, _ = coul(ER)
    S1, _, _ = coul(ER + mp.mpf('0.001'))
    Sdot = (S1 - S0) / mp.mpf('0.001')
    w = -WIDTH / (2 * P0)                          # reduced width from the total width
    g2 = w / (1 - Sdot * w)
    El = ER + S0 * g2
    # gamma strength: g F = |Gamma_gamma| gamma^2 / w, F = (Er - Ef)^(2L+1)
    g = mp.sign(GG) * abs(GG) * g2 / w / (ER - EF) ** (2 * L + 1)
    return El, g2, g


EL_POLE, G2_POLE, G_POLE = formal_pole()


def sfactor(E):
    E = mp.mpf(E)
    S, P, phi = coul(E)
    R = G2_POLE / (EL_POLE - E)
    Amp = mp.sqrt(G2_POLE) * mp.sign(G_POLE) * mp.sqrt(abs(G_POLE) * (E - EF) ** (2 * L + 1)) / (
        EL_POLE - E)
    delta = phi + mp.atan2(P * R, 1 - S * R)
    Uint = Amp * mp.sqrt(2 * P / ((1 - S * R) ** 2 + (P * R) ** 2))
    X, Y = external(E)
    Uext = (X * mp.cos(delta) + Y * mp.sin(delta)) * THETA / mp.sqrt(1 + JNORM * THETA ** 2)
    K = PI_MODEL * (JI2 + 1) * KH * mp.exp(TWO_PI_MODEL * eta(E)) / (100 * GI)
    return K * (Uint + Uext) ** 2


def gauss_legendre(f, a, b, n):
    # nodes and weights of numpy (double precision: ample for an integral checked to 1E-9)
    xs, ws = numpy.polynomial.legendre.leggauss(n)
    total = mp.mpf(0)
    for x, w in zip(xs, ws):
        total += mp.mpf(float(w)) * f((a + b) / 2 + (b - a) / 2 * mp.mpf(float(x)))
    return total * (b - a) / 2


def set_pole(er, width, gg, c):
    """Another observed pole and C: the formal pole and the tail normalisation follow."""
    global ER, WIDTH, GG, C, THETA, EL_POLE, G2_POLE, G_POLE
    ER, WIDTH, GG, C = mp.mpf(er), mp.mpf(width), mp.mpf(gg), mp.mpf(c)
    THETA = C * mp.sqrt(2 / A) / W(2 * KAPPA * A)
    EL_POLE, G2_POLE, G_POLE = formal_pole()


def fitted_example():
    lines = []
    for E in ['0.005', '0.01', '0.015', '0.02', '0.03', '0.05', '0.1', '0.2', '0.3', '0.42',
              '0.6', '1.0']:
        lines.append('S %s %s' % (E, mp.nstr(sfactor(E), 15)))
        print(lines[-1], flush=True)

    CE0 = (mp.pi * Z1 * Z2 / INV_ALPHA * mp.sqrt(NUCLEON * MU / 2) / INV_BOLTZMANN) ** (
        mp.mpf(2) / 3)
    mp.mp.dps = 40
    for T9 in ['0.02', '0.05', '0.1']:
        T9 = mp.mpf(T9)
        kT = T9 / INV_BOLTZMANN
        E0 = CE0 * T9 ** (mp.mpf(2) / 3)
        delta = 4 * mp.sqrt(E0 * kT / 3)
        lo, hi = E0 - delta, E0 + delta
        integrand = lambda E: sfactor(E) * mp.exp(-2 * mp.pi * eta(E) - E / kT)
        I24 = gauss_legendre(integrand, lo, hi, 24)
        I32 = gauss_legendre(integrand, lo, hi, 32)
        assert abs(I24 / I32 - 1) < mp.mpf('1e-9'), (I24, I32)
        lines.append('rate %s %s %s %s' % (mp.nstr(T9, 6), mp.nstr(lo, 17), mp.nstr(hi, 17),
                                           mp.nstr(I32, 15)))
        print(lines[-1], flush=True)
    mp.mp.dps = 60
    write('stellar_reference.txt',
          '# made by stellar_reference.py (mpmath); S E S(E) / rate T9 Emin Emax integral', lines)


def write(name, head, lines):
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, name), 'w') as f:
        f.write(head + '\n')
        f.write('\n'.join(lines) + '\n')


# The rate N_A <sigma v> (cm^3 mol^-1 s^-1) of the shipped document's curve at T9 = 0.01 ... 0.1:
#   N_A <sigma v> = N_A sqrt(8 / (pi mu m_u)) (kT)^(-3/2) int_0^inf S(E) exp(-2 pi eta - E/kT) dE,
# with N_A = 6.02214076E23 /mol, m_u c^2 = 931.49386 MeV (the model's nucleon mass), c =
# 2.99792458E10 cm/s, 1 b = 1E-24 cm^2. The curve is smooth between 4 keV and 0.35 MeV (its
# nearest singularities: E = 0 and the resonance at 0.42 - 0.018 i MeV), so S is evaluated at
# Chebyshev nodes in ln E on two pieces, [0.004, 0.1] and [0.1, 0.35] MeV, and the interpolant is
# checked against S at points between the nodes: they agree to 1E-6, far below the 1 % that the
# rate window's linear interpolation is held to. The integral runs from 4 keV to 0.35 MeV, where
# the Gamow factor is below 1E-9 of its peak at every temperature (checked).
N_A = mp.mpf('6.02214076e23')
C_LIGHT = mp.mpf('2.99792458e10')


def chebyshev_piece(a, b, n):
    ua, ub = mp.log(a), mp.log(b)
    nodes = [mp.cos(mp.pi * (k + mp.mpf(1) / 2) / n) for k in range(n)]
    values = [sfactor(mp.exp((ua + ub) / 2 + (ub - ua) / 2 * x)) for x in nodes]
    coef = [2 * sum(v * mp.cos(j * mp.pi * (k + mp.mpf(1) / 2) / n)
                    for k, v in enumerate(values)) / n for j in range(n)]
    coef[0] /= 2

    def S(E):
        x = (2 * mp.log(E) - ua - ub) / (ub - ua)
        b1 = b2 = mp.mpf(0)
        for c in reversed(coef[1:]):
            b1, b2 = 2 * x * b1 - b2 + c, b1
        return x * b1 - b2 + coef[0]
    return S


def shipped_rates():
    lo, mid, hi = mp.mpf('0.004'), mp.mpf('0.1'), mp.mpf('0.35')
    low = chebyshev_piece(lo, mid, 18)
    high = chebyshev_piece(mid, hi, 24)
    S = lambda E: low(E) if E <= mid else high(E)
    lines = []
    for E in ['0.0047', '0.013', '0.037', '0.071', '0.13', '0.23', '0.33']:
        exact = sfactor(E)
        assert abs(S(mp.mpf(E)) / exact - 1) < mp.mpf('1e-6'), (E, S(mp.mpf(E)), exact)
        lines.append('S %s %s' % (E, mp.nstr(exact, 15)))
        print(lines[-1], flush=True)
    b = 2 * mp.pi * CETA
    for k in range(1, 11):
        T9 = mp.mpf(k) / 100
        kT = T9 / INV_BOLTZMANN
        g = lambda E: mp.exp(-b / mp.sqrt(E) - E / kT)
        peak = g((b * kT / 2) ** (mp.mpf(2) / 3))
        assert g(lo) < mp.mpf('1e-9') * peak and g(hi) < mp.mpf('1e-9') * peak, T9
        integral = mp.quad(lambda E: S(E) * g(E), [lo, mid, hi])
        rate = N_A * mp.sqrt(8 / (mp.pi * MU * NUCLEON)) * C_LIGHT * kT ** (-mp.mpf(3) / 2) * (
            integral * mp.mpf('1e-24'))
        lines.append('rate %s %s' % (mp.nstr(T9, 6), mp.nstr(rate, 15)))
        print(lines[-1], flush=True)
    write('rmatrix_rate_reference.txt',
          '# made by stellar_reference.py (mpmath); S E S(E) / rate T9 N_A<sigma v> (cm^3/mol/s)',
          lines)


if __name__ == '__main__':
    import sys
    if '--shipped-only' not in sys.argv:
        fitted_example()
    # The pole and C saved in data/examples/c12pg_rmatrix.trm (grid row 4, columns 1-3; row 1,
    # column 4).
    set_pole('0.422200116819515', '-0.0357940417279868', '9.61498625096733E-09',
             '-0.401949426421047')
    shipped_rates()
