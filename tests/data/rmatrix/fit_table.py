#!/usr/bin/python3
"""Several one-pole fit fixtures, their starts, and their least-squares minima, independent of
the C++ code.

22 synthetic S-factor points of p + 12C (E1 capture to the 13N ground state at -1.9435 MeV,
Li = 0, Lf = 1, a = 5 fm) at energies 0.15 ... 1.0 MeV in 21 equal steps, made from the one-pole
R-matrix model of reference.py (mpmath) with the true parameters below and 5 % Gaussian errors
(fixed seeds). The first set is made from E_r = 0.42 MeV, width entry -0.035 MeV (total width),
Gamma_gamma = 0.67E-6 MeV, C = 0.4, and its first start is 0.425, -0.040, 0.6E-6, 0.45.

The parameter-independent pieces (channel factors and external integrals at the data energies)
are computed once in mpmath. The pole conversion needs the shift and penetration factors at the
resonance energy E_r and the shift at E_r + 0.001 MeV; these are taken from barycentric
Chebyshev interpolants of the mpmath values on 0.2 ... 0.75 MeV (their largest relative error at
check points between the nodes is printed below, and written to the output). The model is then
evaluated in double precision.

The minimum of each set is found by scipy.optimize.least_squares (trust-region reflective,
x_scale="jac", central-difference Jacobian with steps of 1E-5 of each parameter, tolerances
1E-15) from the true parameters, from every start, and from 40 random
starts up to 40 % off; the lowest chi-square is kept, and the spread of the parameters over the
runs that reach it is printed. The standard errors are sqrt(diag((J^T J)^-1)), J the Jacobian of
the weighted residuals by central differences.

For the first set, the 68 % profile interval of each parameter is found too: the two values
where the chi-square minimised over the other three parameters is one above the minimum
(Brent's method), written as "profile_lower" and "profile_upper".

Writes fit_table.txt: for every set a block
  "set k", "true ...", "S E S dS" lines (22), "start ..." lines (each followed by a comment with
  the point where scipy goes from that start alone), "min x...", "err ...", "chi2_per_point ...".
Runs that end with a positive width entry (a reduced width, the same physics in its other form)
are not counted.
Run: /usr/bin/python3 tests/data/rmatrix/fit_table.py   (takes a few minutes)
"""
import os
import random
import sys

import mpmath as mp
import numpy
from scipy.optimize import brentq, least_squares

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import reference as ref  # noqa: E402

mp.mp.dps = 20
r = ref.Reaction(1, 1, 12, 6, 1, 0)
t = ref.Transition(0, 1, 1, 1, 1, '-1.9435', '5.0')
b = ref.Bound(r, t, 1)
ENERGIES = [mp.mpf('0.15') + (mp.mpf('0.85') * k) / 21 for k in range(22)]

TABLE = []
for E in ENERGIES:
    S, P, phi = ref.coul(r, t, E)
    X, Y = ref.external_integrals(r, t, b, E)
    eta = r.Ceta / mp.sqrt(E)
    K = ref.PI_MODEL * (t.Ji2 + 1) * r.Kh * mp.exp(ref.TWO_PI_MODEL * eta) / (100 * r.gI)
    TABLE.append([float(v) for v in (E, S, P, phi, X, Y, K)])
TAB = numpy.array(TABLE)
TH = float(b.T)
JB = float(b.J)
EF = float(t.Ef)

# Chebyshev interpolants of S(E) and P(E) for the pole conversion.
LO, HI, NODES = 0.2, 0.75, 48
cheb = [0.5 * (LO + HI) + 0.5 * (HI - LO) * numpy.cos(numpy.pi * (k + 0.5) / NODES)
        for k in range(NODES)]
SP = [ref.coul(r, t, mp.mpf(x))[:2] for x in cheb]
SN = numpy.array([float(v[0]) for v in SP])
PN = numpy.array([float(v[1]) for v in SP])
CN = numpy.array(cheb)
WB = numpy.array([(-1) ** k * numpy.sin(numpy.pi * (k + 0.5) / NODES) for k in range(NODES)])


def interp(values, x):
    d = x - CN
    if numpy.any(d == 0):
        return values[numpy.argmin(numpy.abs(d))]
    q = WB / d
    return float(numpy.sum(q * values) / numpy.sum(q))


checks = []
for x in (0.2731, 0.41944, 0.5555, 0.6912):
    s, p, _ = ref.coul(r, t, mp.mpf(x))
    checks.append(max(abs(interp(SN, x) / float(s) - 1), abs(interp(PN, x) / float(p) - 1)))
INTERP_ERROR = max(checks)
print('largest relative interpolation error', INTERP_ERROR)


def model(params):
    Er, w, gg, C = params
    if not (LO < Er < HI - 0.001):
        return None
    s0, p0 = interp(SN, Er), interp(PN, Er)
    sd = (interp(SN, Er + 0.001) - s0) / 0.001
    wr = -w / (2 * p0) if w < 0 else w
    g2 = wr / (1 - sd * wr)
    El = Er + s0 * g2
    v = numpy.sign(gg) * numpy.sqrt(abs(gg) / wr) / s0
    F = (Er - EF) ** 3
    M = numpy.sqrt(g2) / (El - Er)
    u = v / M
    g = numpy.sign(u) * u * u / F
    E, S, P, phi, X, Y, K = TAB.T
    R = g2 / (El - E)
    A = numpy.sqrt(g2) * numpy.sign(g) * numpy.sqrt(abs(g) * (E - EF) ** 3) / (El - E)
    delta = phi + numpy.arctan2(P * R, 1 - S * R)
    Uint = A * numpy.sqrt(2 * P / ((1 - S * R) ** 2 + (P * R) ** 2))
    theta = C * TH
    norm = theta / numpy.sqrt(1 + JB * theta ** 2)
    Uext = (X * numpy.cos(delta) + Y * numpy.sin(delta)) * norm
    return K * (Uint + Uext) ** 2


# A check of the double-precision model against reference.py's mpmath S-factor at one point.
formal = ref.link_to_formal(r, t, [('0.42', '-0.035', '6.7e-7')])
mS = ref.sfactor(r, t, b, formal, mp.mpf('0.4'), ENERGIES[7])
MODEL_CHECK = abs(model([0.42, -0.035, 6.7e-7, 0.4])[7] / float(mS[2] if isinstance(mS, tuple)
                                                                  else mS) - 1)
print('double-precision model against mpmath, relative', MODEL_CHECK)

SETS = [
    # true parameters, noise seed, starts (the first set's first start is the issue's)
    ([0.42, -0.035, 0.67e-6, 0.4], 7,
     [[0.425, -0.040, 0.6e-6, 0.45], [0.42 * 1.05, -0.035 * 1.3, 0.67e-6 * 0.7, 0.4 * 1.3],
      [0.42 * 0.95, -0.035 * 0.7, 0.67e-6 * 1.3, 0.4 * 0.7]]),
    ([0.415, -0.031, 0.50e-6, 0.35], 11, None),
    ([0.43, -0.040, 0.80e-6, 0.45], 23, None),
    ([0.422, -0.036, 0.60e-6, 0.30], 31, None),
    ([0.41, -0.033, 0.72e-6, 0.42], 47, None),
    ([0.425, -0.038, 0.55e-6, 0.38], 59, None),
]

rng_starts = random.Random(2026)
out = ['# made by fit_table.py: fit fixtures, their starts and their least-squares minima',
       '# largest relative interpolation error of S, P: %.3g' % INTERP_ERROR,
       '# double-precision model against mpmath at one point, relative: %.3g' % MODEL_CHECK]
for k, (true, seed, starts) in enumerate(SETS):
    rng = random.Random(seed)
    clean = model(true)
    dS = 0.05 * clean
    Sd = clean + numpy.array([rng.gauss(0, 1) for _ in clean]) * dS
    if starts is None:
        # Starts 5 ... 30 % off in every parameter at once, signs at random; the shift of the
        # resonance energy is capped at 0.02 MeV (about half a width, 5 % of its value), since
        # the scale of an energy is the width, not the energy itself.
        starts = []
        for _ in range(3):
            s = []
            for j, v in enumerate(true):
                f = rng_starts.uniform(0.05, 0.30) * rng_starts.choice((-1, 1))
                s.append(v * (1 + f) if j != 0 else v + max(-0.02, min(0.02, v * f)))
            starts.append(s)

    def residuals(p):
        with numpy.errstate(invalid='ignore'):
            m = model(p)
        if m is None or not numpy.all(numpy.isfinite(m)):
            return numpy.full(len(Sd), 1e6)
        return (m - Sd) / dS

    best = None
    reached = []
    local = {}
    rng_ms = random.Random(1000 + seed)
    trials = [true] + starts + [[v * (1 + rng_ms.uniform(-0.4, 0.4)) for v in true]
                                for _ in range(40)]
    for x0 in trials:
        try:
            fit = least_squares(residuals, numpy.array(x0), method='trf', x_scale='jac',
                                jac='3-point', diff_step=1e-5, ftol=1e-15, xtol=1e-15,
                                gtol=1e-15, max_nfev=20000)
        except ValueError:
            continue
        c2 = float(numpy.sum(fit.fun ** 2)) / len(Sd)
        if fit.x[1] >= 0:
            continue  # a positive width entry is a reduced width: the other form, not counted
        reached.append((c2, fit.x))
        if any(x0 is s for s in starts):
            print('  scipy from start', x0, '->', fit.x, 'chi2/pt', c2)
            local[id(x0)] = (c2, fit.x)
        if best is None or c2 < best[0]:
            best = (c2, fit.x)
    chi2, x = best
    J = numpy.zeros((len(Sd), 4))
    for j in range(4):
        h = abs(x[j]) * 1e-6
        up, down = list(x), list(x)
        up[j] += h
        down[j] -= h
        J[:, j] = (model(up) - model(down)) / (2 * h) / dS
    cov = numpy.linalg.inv(J.T @ J)
    err = numpy.sqrt(numpy.diag(cov))
    same = [xx for c2, xx in reached if c2 < chi2 * (1 + 1e-9)]
    spread = max(max(abs(xx[j] - x[j]) / err[j] for xx in same) for j in range(4))
    print('set', k + 1, 'min', x, 'err', err, 'chi2/pt', chi2, 'runs at the minimum',
          len(same), 'of', len(reached), 'largest spread / err', spread)
    out.append('set %d' % (k + 1))
    out.append('true %s' % ' '.join('%.12g' % v for v in true))
    for E, s, d in zip(TAB[:, 0], Sd, dS):
        out.append('S %.15g %.15g %.15g' % (E, s, d))
    for s in starts:
        out.append('start %s' % ' '.join('%.12g' % v for v in s))
        c2, xl = local[id(s)]
        out.append('# scipy from this start alone: chi2/pt %.10g at %s' %
                   (c2, ' '.join('%.9g' % v for v in xl)))
    out.append('min %s' % ' '.join('%.12g' % v for v in x))
    out.append('err %s' % ' '.join('%.6g' % v for v in err))
    out.append('chi2_per_point %.10g' % chi2)

    if k == 0:
        # The 68 % profile interval of each parameter of the first set: the values where the
        # chi-square (sum), minimised over the other three, is one above its minimum (Brent's
        # method on the profile, each profile point a fit of the other three from the minimum
        # moved along the covariance).
        total = chi2 * len(Sd)
        lower, upper = [], []
        for j in range(4):
            def profile(tj):
                others = [i for i in range(4) if i != j]
                guess = x + cov[:, j] / cov[j, j] * (tj - x[j])

                def res3(q):
                    full = numpy.array(x, dtype=float)
                    full[j] = tj
                    full[others] = q
                    return residuals(full)
                g = least_squares(res3, guess[others], method='trf', x_scale='jac',
                                  jac='3-point', diff_step=1e-5, ftol=1e-15, xtol=1e-15,
                                  gtol=1e-15, max_nfev=20000)
                return float(numpy.sum(g.fun ** 2)) - total - 1
            for side, store in ((-1, lower), (1, upper)):
                far = x[j] + side * 1.5 * err[j]
                while profile(far) < 0:
                    far = x[j] + 1.5 * (far - x[j])
                store.append(brentq(profile, x[j], far, xtol=1e-10 * abs(x[j]), rtol=1e-13))
        out.append('profile_lower %s' % ' '.join('%.12g' % v for v in lower))
        out.append('profile_upper %s' % ' '.join('%.12g' % v for v in upper))
        print('profile lower', lower, 'upper', upper)

with open(os.path.join(here, 'fit_table.txt'), 'w') as f:
    f.write('\n'.join(out) + '\n')
