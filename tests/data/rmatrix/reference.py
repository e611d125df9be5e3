#!/usr/bin/python3
"""Reference numbers for the R-matrix capture model, at 30 digits with mpmath.

Independent of the C++ code: Coulomb functions from mpmath.coulombf/coulombg (derivatives by
mpmath.diff), Whittaker W from mpmath.whitw, Clebsch-Gordan and 6-j symbols from sympy, the
24-point Gauss-Laguerre rule from the roots of the Laguerre polynomial. The model formulas
(shift and penetration factors, pole conversion, internal and external amplitudes) are written
out here from their physics definitions.

Writes reference.txt beside this script: one line per quantity, "key value".
Run: /usr/bin/python3 tests/data/rmatrix/reference.py
"""
import os
import random

import mpmath as mp
from sympy import Rational
from sympy.physics.wigner import clebsch_gordan, wigner_6j

mp.mp.dps = 30

# Physical constants of the program (MeV, fm).
INV_ALPHA = mp.mpf('137.036')
NUCLEON = mp.mpf('931.49386')
HBARC = mp.mpf('197.327')
PI_MODEL = mp.mpf('3.1415926535')
TWO_PI_MODEL = mp.mpf('6.283185307')

out = []


def put(key, value):
    out.append('%s %s' % (key, mp.nstr(mp.mpf(value), 20)))


class Reaction:
    """12C + p: A1=1 Z1=1 A2=12 Z2=6, proton spin 1/2, 12C spin 0."""

    def __init__(self, A1, Z1, A2, Z2, i1x2, i2x2):
        self.A1, self.Z1, self.A2, self.Z2 = map(mp.mpf, (A1, Z1, A2, Z2))
        mu = self.A1 * self.A2 / (self.A1 + self.A2)
        self.Kh = HBARC ** 2 / (2 * NUCLEON * mu)
        self.Ceta = self.Z1 * self.Z2 * mp.sqrt(NUCLEON * mu / 2) / INV_ALPHA
        self.gI = (i1x2 + 1) * (i2x2 + 1)
        self.i1x2, self.i2x2 = i1x2, i2x2


class Transition:
    def __init__(self, Li, Ji2, L, Lf, Jf2, Ef, a):
        self.Li, self.Ji2, self.L, self.Lf, self.Jf2 = Li, Ji2, L, Lf, Jf2
        self.Ef, self.a = mp.mpf(Ef), mp.mpf(a)


def coul(r, t, E):
    """Shift factor S, penetration P, hard-sphere phase phi at energy E."""
    E = mp.mpf(E)
    eta = r.Ceta / mp.sqrt(abs(E))
    k = mp.sqrt(abs(E) / r.Kh)
    rho = k * t.a
    L = t.Li
    if E > 0:
        F = mp.coulombf(L, eta, rho)
        G = mp.coulombg(L, eta, rho)
        Fp = mp.diff(lambda x: mp.coulombf(L, eta, x), rho)
        Gp = mp.diff(lambda x: mp.coulombg(L, eta, x), rho)
        d = F * F + G * G
        return rho * (F * Fp + G * Gp) / d, rho / d, -mp.atan(F / G)
    W = mp.whitw(-eta, L + mp.mpf(1) / 2, 2 * rho)
    Wp = mp.diff(lambda z: mp.whitw(-eta, L + mp.mpf(1) / 2, z), 2 * rho)
    return 2 * rho * Wp / W, mp.mpf(0), mp.mpf(0)


def laguerre24():
    """Nodes of L_24 and the weights x / ((n+1) L_25(x))^2 times e^x."""
    n = 24
    nodes = mp.polyroots(mp.taylor(lambda x: mp.laguerre(n, 0, x), 0, n)[::-1],
                         maxsteps=400, extraprec=400)
    nodes = sorted(mp.re(x) for x in nodes)
    weights = [x / ((n + 1) * mp.laguerre(n + 1, 0, x)) ** 2 * mp.exp(x) for x in nodes]
    return nodes, weights


NODES, WEIGHTS = laguerre24()


class Bound:
    def __init__(self, r, t, s):
        self.kappa = mp.sqrt(-t.Ef / r.Kh)
        self.etaf = r.Ceta / mp.sqrt(-t.Ef)
        mu = t.Lf + mp.mpf(1) / 2
        self.W = lambda x: mp.whitw(-self.etaf, mu, x)
        self.Wa = self.W(2 * self.kappa * t.a)
        self.x = [xk / 4 + 2 * self.kappa * t.a for xk in NODES]
        self.J = sum(w * self.W(x) ** 2 for w, x in zip(WEIGHTS, self.x)) / (2 * self.kappa * 4)
        self.Jexact = mp.quad(lambda rr: self.W(2 * self.kappa * rr) ** 2, [t.a, t.a + 20, mp.inf])
        self.T = mp.sqrt(2 / t.a) / self.Wa
        L = t.L
        cg = clebsch_gordan(t.Li, L, t.Lf, 0, 0, 0)
        sixj = wigner_6j(Rational(t.Jf2, 2), t.Lf, Rational(s, 2), t.Li, Rational(t.Ji2, 2), L)
        A = r.A1 + r.A2
        eL = r.Z1 * (-r.A2 / A) ** L + r.Z2 * (r.A1 / A) ** L
        DL = [1, 9, 225][L]
        self.M = (mp.mpf(cg.evalf(40)) * mp.mpf(sixj.evalf(40)) *
                  mp.sqrt((L + 1) * mp.mpf('11.52') * (2 * L + 1) * (t.Jf2 + 1) * (2 * t.Li + 1) /
                          (L * DL)) * eL / (2 * self.kappa) ** (L + 1))


def external_integrals(r, t, b, E):
    E = mp.mpf(E)
    k = mp.sqrt(E / r.Kh)
    v = mp.sqrt(4 * r.Kh * E)
    kg = ((E - t.Ef) / HBARC) ** (t.L + mp.mpf(1) / 2)
    eta = r.Ceta / mp.sqrt(E)
    X = Y = mp.mpf(0)
    for w, x in zip(WEIGHTS, b.x):
        rho = k * x / (2 * b.kappa)
        tj = w * b.W(x) * x ** t.L
        X += mp.coulombf(t.Li, eta, rho) * tj
        Y += mp.coulombg(t.Li, eta, rho) * tj
    f = kg * b.M / (4 * mp.sqrt(v))
    return X * f, Y * f


def link_to_formal(r, t, poles):
    """Observed (Er, width entry, gamma width) -> formal (E_lambda, gamma^2, g), multi-level."""
    n = len(poles)
    Er = [mp.mpf(p[0]) for p in poles]
    S, Sd, w = [], [], []
    for i, (e, wi, gg) in enumerate(poles):
        s0, p0, _ = coul(r, t, e)
        s1, _, _ = coul(r, t, mp.mpf(e) + mp.mpf('0.001'))
        S.append(s0)
        Sd.append((s1 - s0) / mp.mpf('0.001'))
        wi = mp.mpf(wi)
        w.append(-wi / (2 * p0) if wi < 0 else wi)
    sums = [mp.mpf(0)] * n
    for _ in range(500):
        g2 = [(1 - S[i] * sums[i]) ** 2 * w[i] / (1 - Sd[i] * w[i]) for i in range(n)]
        El = [Er[i] + S[i] * g2[i] / (1 - S[i] * sums[i]) for i in range(n)]
        new = [sum(g2[j] / (El[j] - Er[i]) for j in range(n) if j != i) for i in range(n)]
        done = all(new[i] == 0 or abs(1 - sums[i] / new[i]) < mp.mpf('1e-25') for i in range(n))
        sums = new
        if done:
            break
    F = [(Er[i] - t.Ef) ** (2 * t.L + 1) for i in range(n)]
    M = mp.matrix(n, n)
    v = mp.matrix(n, 1)
    for i in range(n):
        for j in range(n):
            M[i, j] = mp.sqrt(g2[j] * F[i] / F[j]) / (El[j] - Er[i])
        gg = mp.mpf(poles[i][2])
        v[i] = mp.sign(gg) * mp.sqrt(abs(gg) / w[i]) / S[i]
    u = mp.lu_solve(M, v)
    return [(El[i], g2[i], mp.sign(u[i]) * u[i] ** 2 / F[i]) for i in range(n)]


def sfactor(r, t, b, formal, C, E):
    E = mp.mpf(E)
    S, P, phi = coul(r, t, E)
    R = sum(g2 / (El - E) for El, g2, g in formal)
    A = sum(mp.sqrt(g2) * mp.sign(g) * mp.sqrt(abs(g) * (E - t.Ef) ** (2 * t.L + 1)) / (El - E)
            for El, g2, g in formal)
    # Resonant phase: the argument of 1 / (1 - (S - iP) R), continuous through 90 degrees at the
    # resonance energy, so that the internal amplitude (the modulus form below) and the external
    # one (through cos and sin of delta) keep their relative sign across the resonance.
    delta = phi + mp.atan2(P * R, 1 - S * R)
    # The phase shift shown: modulo 180 degrees, within +-90 degrees of phi.
    shown = phi + mp.atan(P * R / (1 - S * R))
    Uint = A * mp.sqrt(2 * P / ((1 - S * R) ** 2 + (P * R) ** 2))
    Uext = mp.mpf(0)
    if C != 0:
        X, Y = external_integrals(r, t, b, E)
        theta = C * b.T
        Uext = (X * mp.cos(delta) + Y * mp.sin(delta)) * theta / mp.sqrt(1 + b.J * theta ** 2)
    eta = r.Ceta / mp.sqrt(E)
    K = PI_MODEL * (t.Ji2 + 1) * r.Kh * mp.exp(TWO_PI_MODEL * eta) / (100 * r.gI)
    return K * Uint ** 2, K * Uext ** 2, K * (Uint + Uext) ** 2, shown * 180 / PI_MODEL, phi * 180 / PI_MODEL


def breit_wigner(r, t, Er, Gamma, Gg, E):
    """Textbook one-level Breit-Wigner S-factor with energy-dependent proton and gamma widths.

    The total width is the proton width: the model's width entry is the entrance-channel width,
    and the gamma width (4.5E-7 of 1E-3 MeV here) is left out of the denominator as it is there.
    """
    E, Er = mp.mpf(E), mp.mpf(Er)
    _, PEr, _ = coul(r, t, Er)
    _, PE, _ = coul(r, t, E)
    Gp = Gamma * PE / PEr
    Ggam = Gg * ((E - t.Ef) / (Er - t.Ef)) ** (2 * t.L + 1)
    k2 = E / r.Kh
    omega = mp.mpf(t.Ji2 + 1) / r.gI
    sigma = mp.pi / k2 * omega * Gp * Ggam / ((E - Er) ** 2 + Gp ** 2 / 4) / 100
    return sigma * E * mp.exp(2 * mp.pi * r.Ceta / mp.sqrt(E))


def main():
    r = Reaction(1, 1, 12, 6, 1, 0)
    # 1/2+ capture (Li = 0, Ji = 1/2) by E1 to the 1/2- ground state of 13N (Lf = 1, Jf = 1/2).
    t = Transition(0, 1, 1, 1, 1, '-1.9435', '5.0')
    s = 1  # channel spin 1/2
    put('Kh', r.Kh)
    put('Ceta', r.Ceta)

    for E in ['0.1', '0.42', '1.0', '-0.5']:
        S, P, phi = coul(r, t, E)
        put('coul_L0_%s_S' % E, S)
        put('coul_L0_%s_P' % E, P)
        put('coul_L0_%s_phi' % E, phi)
    t1 = Transition(1, 3, 1, 1, 1, '-1.9435', '5.0')
    for E in ['0.3', '1.5']:
        S, P, phi = coul(r, t1, E)
        put('coul_L1_%s_S' % E, S)
        put('coul_L1_%s_P' % E, P)
        put('coul_L1_%s_phi' % E, phi)

    b = Bound(r, t, s)
    put('kappa', b.kappa)
    put('etaf', b.etaf)
    put('Wa', b.Wa)
    put('J', b.J)
    put('J_exact', b.Jexact)
    put('T', b.T)
    put('M', b.M)
    for E in ['0.2', '0.6']:
        X, Y = external_integrals(r, t, b, E)
        put('X_%s' % E, X)
        put('Y_%s' % E, Y)

    # One pole, observed: the 0.4215 MeV 1/2+ resonance, total width 31.7 keV, gamma width 0.45 eV.
    pole = [('0.4215', '-0.0317', '4.5e-7')]
    formal = link_to_formal(r, t, pole)
    put('one_El', formal[0][0])
    put('one_g2', formal[0][1])
    put('one_g', formal[0][2])
    for E in ['0.2', '0.35', '0.43', '0.6', '1.0']:
        Sint, Sext, Stot, d, phi = sfactor(r, t, b, formal, mp.mpf('1.5'), E)
        put('one_%s_Sint' % E, Sint)
        put('one_%s_Sext' % E, Sext)
        put('one_%s_S' % E, Stot)
        put('one_%s_delta' % E, d)

    # Direct capture alone (no pole): delta is the hard-sphere phase.
    for E in ['0.2', '0.6']:
        put('nopole_%s_Sext' % E, sfactor(r, t, b, [], mp.mpf('1.5'), E)[1])

    # A narrow pole (1 keV) against the textbook Breit-Wigner formula, C = 0.
    narrow = [('0.4215', '-0.001', '4.5e-7')]
    fn = link_to_formal(r, t, narrow)
    for E in ['0.4205', '0.4215', '0.4225', '0.419']:
        put('bw_%s' % E, breit_wigner(r, t, '0.4215', mp.mpf('0.001'), mp.mpf('4.5e-7'), E))

    # A far pole (5 MeV, 10 keV) seen at 0.3 MeV: delta close to phi.
    far = link_to_formal(r, t, [('5.0', '-0.01', '1e-6')])
    Sint, Sext, Stot, d, phi = sfactor(r, t, b, far, 0, '0.3')
    put('far_delta', d)
    put('far_phi', phi)

    # Two poles with gamma widths of the same and of opposite signs, C = 0.
    for tag, g2sign in [('same', '1e-6'), ('opposite', '-1e-6')]:
        two = [('0.4', '-0.03', '1e-6'), ('1.0', '-0.05', g2sign)]
        f2 = link_to_formal(r, t, two)
        for i, (El, g2, g) in enumerate(f2):
            put('two_%s_El%d' % (tag, i + 1), El)
            put('two_%s_g2%d' % (tag, i + 1), g2)
            put('two_%s_g%d' % (tag, i + 1), g)
        for E in ['0.7', '0.25']:
            put('two_%s_%s_S' % (tag, E), sfactor(r, t, b, f2, 0, E)[2])

    # Synthetic data for the minimisation: 40 energies, the one-pole model with C = 0.35 (a direct
    # capture of about 1.5 keV b at 0.2 MeV, as for 12C(p,g)), 5 % errors and fixed Gaussian noise
    # (seed 20261213).
    rng = random.Random(20261213)
    lines = []
    for k in range(40):
        E = mp.mpf('0.15') + mp.mpf('0.02') * k
        Stot = sfactor(r, t, b, formal, mp.mpf('0.35'), E)[2]
        z = rng.gauss(0, 1)
        dS = Stot * mp.mpf('0.05')
        lines.append('%s %s %s' % (mp.nstr(E, 10), mp.nstr(Stot + z * dS, 15), mp.nstr(dS, 15)))

    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'reference.txt'), 'w') as f:
        f.write('# made by reference.py (mpmath, 30 digits); key value\n')
        f.write('\n'.join(out) + '\n')
    with open(os.path.join(here, 'synthetic_fit.dat'), 'w') as f:
        f.write('1 1 12 6 1 0\n')
        f.write('\n'.join(lines) + '\n')
    print('wrote', len(out), 'reference values and', len(lines), 'synthetic points')


if __name__ == '__main__':
    main()
