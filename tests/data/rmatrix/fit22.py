#!/usr/bin/python3
"""A fit fixture and its true least-squares minimum, independent of the C++ code.

22 synthetic S-factor points of p + 12C (E1 capture to the 13N ground state, a = 5 fm), made
from the one-pole R-matrix model of reference.py (mpmath) with E_r = 0.42 MeV, Gamma = 35 keV,
Gamma_gamma = 0.67 eV and C = 0.4, at 0.30, 0.32, ..., 0.72 MeV, with 5 % errors and fixed
Gaussian noise (seed 16). The minimum of chi^2 = sum ((S(x) - S_k) / dS_k)^2 is found by
scipy.optimize.least_squares (MINPACK Levenberg-Marquardt, tolerances 1E-15) started from the
true parameters, with the model in mpmath; the standard errors are the square roots of the
diagonal of (J^T J)^-1, J the Jacobian of the weighted residuals by central differences.

Writes fit22.dat (reaction record, then "E S dS") and fit22_minimum.txt:
  "x E_r width_entry Gamma_gamma C", "err ...", "chi2_per_point value", and "corr ...", the
  correlation matrix cov_ij / (err_i err_j) row by row.
Run: /usr/bin/python3 tests/data/rmatrix/fit22.py
"""
import os
import random
import sys

import mpmath as mp
import numpy
from scipy.optimize import least_squares

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import reference as ref  # noqa: E402  (the physics of the model, written from its definitions)

mp.mp.dps = 25
r = ref.Reaction(1, 1, 12, 6, 1, 0)
t = ref.Transition(0, 1, 1, 1, 1, '-1.9435', '5.0')
b = ref.Bound(r, t, 1)
ENERGIES = [mp.mpf('0.30') + mp.mpf('0.02') * k for k in range(22)]

# Everything of an energy that does not depend on the parameters.
TABLE = []
for E in ENERGIES:
    S, P, phi = ref.coul(r, t, E)
    X, Y = ref.external_integrals(r, t, b, E)
    eta = r.Ceta / mp.sqrt(E)
    K = ref.PI_MODEL * (t.Ji2 + 1) * r.Kh * mp.exp(ref.TWO_PI_MODEL * eta) / (100 * r.gI)
    TABLE.append((E, S, P, phi, X, Y, K))


def model(params):
    Er, w, gg, C = (mp.mpf(v) for v in params)
    (El, g2, g), = ref.link_to_formal(r, t, [(Er, w, gg)])
    theta = C * b.T
    norm = theta / mp.sqrt(1 + b.J * theta ** 2)
    out = []
    for E, S, P, phi, X, Y, K in TABLE:
        R = g2 / (El - E)
        A = mp.sqrt(g2) * mp.sign(g) * mp.sqrt(abs(g) * (E - t.Ef) ** (2 * t.L + 1)) / (El - E)
        delta = phi + mp.atan2(P * R, 1 - S * R)
        Uint = A * mp.sqrt(2 * P / ((1 - S * R) ** 2 + (P * R) ** 2))
        Uext = (X * mp.cos(delta) + Y * mp.sin(delta)) * norm
        out.append(K * (Uint + Uext) ** 2)
    return out


TRUE = ['0.42', '-0.035', '6.7e-7', '0.4']
clean = model(TRUE)
rng = random.Random(16)
S_DATA, DS = [], []
for s in clean:
    dS = s * mp.mpf('0.05')
    S_DATA.append(s + rng.gauss(0, 1) * dS)
    DS.append(dS)


def residuals(p):
    return numpy.array([float((m - s) / d) for m, s, d in zip(model(p), S_DATA, DS)])


x0 = numpy.array([float(v) for v in TRUE])
fit = least_squares(residuals, x0, method='lm', x_scale=numpy.abs(x0), ftol=1e-15, xtol=1e-15,
                    gtol=1e-15)
x = fit.x
chi2 = float(numpy.sum(fit.fun ** 2)) / len(ENERGIES)

# Jacobian by central differences at relative steps of 1E-6, in mpmath.
J = numpy.zeros((len(ENERGIES), 4))
for j in range(4):
    h = abs(x[j]) * 1e-6
    up, down = list(x), list(x)
    up[j] += h
    down[j] -= h
    mu, md = model(up), model(down)
    J[:, j] = [float((a - c) / (2 * h) / d) for a, c, d in zip(mu, md, DS)]
cov = numpy.linalg.inv(J.T @ J)
err = numpy.sqrt(numpy.diag(cov))

with open(os.path.join(here, 'fit22.dat'), 'w') as f:
    f.write('1 1 12 6 1 0\n')
    for E, s, d in zip(ENERGIES, S_DATA, DS):
        f.write('%s %s %s\n' % (mp.nstr(E, 6), mp.nstr(s, 15), mp.nstr(d, 15)))
with open(os.path.join(here, 'fit22_minimum.txt'), 'w') as f:
    f.write('# made by fit22.py: true minimum of the chi-square of fit22.dat\n')
    f.write('x %s\n' % ' '.join('%.12g' % v for v in x))
    f.write('err %s\n' % ' '.join('%.6g' % v for v in err))
    f.write('chi2_per_point %.10g\n' % chi2)
    corr = cov / numpy.outer(err, err)
    f.write('corr %s\n' % ' '.join('%.6g' % v for v in corr.flatten()))
print('x', x, 'err', err, 'chi2/point', chi2, 'status', fit.status, fit.message)
