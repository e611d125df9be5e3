#!/usr/bin/python3
"""Capture into loosely bound states: 16O(p,gamma)17F to the 1/2+ state at 0.495 MeV (proton
separation energy 0.105 MeV, 2s1/2) and to the 5/2+ ground state (0.600 MeV, 1d5/2), E1 from a
p wave (J = 3/2), in Woods-Saxon wells r0 = 1.25 * 16^(1/3) fm, a = 0.65 fm, Coulomb radius r0.

The model is the program's (make_potential_reference.py: V_eff = L(L+1)/r^2 + (V_N + V_C)/Kh,
e^2 = 1.44 MeV fm in the potential, eta from 1/alpha = 137.036, the capture formula with its
constants), solved here with scipy's DOP853 at rtol 1e-12, not with Numerov:
  - the final-state depth V0 is fitted (brentq) so that the state lies exactly at -S_p: the
    outward solution from the origin and the inward one from R_FAR = 1200 fm are matched by their
    Wronskian at r0;
  - the scattering state is integrated outward to R_FAR and brought to unit asymptotic amplitude
    with mpmath's Coulomb functions at 20 fm;
  - the radial integral is the sum h sum r_i u_i u_f over r_i = i h, h = 0.1 fm, as the program
    takes it, here out to R_FAR (the sums stopped at 60, 200 and 400 fm are written too: they show
    how much a fixed mesh misses).
The separation energies are those of the 2020 mass evaluation and of the 17F level scheme
(D.R. Tilley et al., Nucl. Phys. A564 (1993) 1). Masses are mass numbers (1 and 16), as in the
test input. Writes loose_reference.txt beside this script.
"""
import math
import os

import mpmath as mp
import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import brentq
from sympy import Rational
from sympy.physics.wigner import clebsch_gordan, wigner_6j

from make_potential_reference import (ATOL, HBARC, INV_ALPHA, MU_N, R_START, RTOL, Channel,
                                      start)

A1, Z1, A2, Z2 = 1, 1, 16, 8
R0 = 1.25 * 16 ** (1 / 3)
DIFFUSENESS = 0.65
RC = R0
R_FAR = 1200.0
H = 0.1
ENDS = (60.0, 200.0, 400.0, R_FAR)
V_INITIAL = -50.0
ENERGIES = (0.02, 0.1, 0.5)


class WideChannel(Channel):
    """The Woods-Saxon well without the overflow of exp() far outside."""

    def nuclear(self, r):
        x = (r - self.r0) / self.a
        return 0.0 if x > 700 else self.V0 / (1 + math.exp(x))


def solve(ch, eps, lo, hi, y0):
    points = [lo]
    if min(lo, hi) < ch.Rc < max(lo, hi):
        points.append(ch.Rc)
    points.append(hi)
    pieces, y = [], list(y0)
    for p, q in zip(points[:-1], points[1:]):
        sol = solve_ivp(ch.rhs(eps), (p, q), y, method="DOP853", rtol=RTOL, atol=ATOL,
                        dense_output=True)
        pieces.append(sol)
        y = sol.y[:, -1]
    return y, pieces


def evaluate(pieces, r):
    out = np.zeros_like(r)
    for sol in pieces:
        lo, hi = sorted((sol.t[0], sol.t[-1]))
        mask = (r >= lo - 1e-12) & (r <= hi + 1e-12)
        if mask.any():
            out[mask] = sol.sol(r[mask])[0]
    return out


def channel(V0, L):
    return WideChannel(A1, Z1, A2, Z2, "ws", V0, R0, DIFFUSENESS, RC, L)


def wronskian(V0, L, energy):
    ch = channel(V0, L)
    eps = energy / ch.Kh
    kappa = math.sqrt(-eps)
    yo, _ = solve(ch, eps, R_START, R0, start(L))
    yi, _ = solve(ch, eps, R_FAR, R0, [1e-30, -kappa * 1e-30])
    return (yo[0] * yi[1] - yo[1] * yi[0]) / math.hypot(*yo) / math.hypot(*yi)


def nodes(values):
    return int(np.sum(values[1:] * values[:-1] < 0))


def bound_state(L, nr, energy):
    """The depth that binds the state with nr nodes at `energy`, and the normalised u(r)."""
    depths = np.linspace(-90.0, -20.0, 71)
    w = [wronskian(v, L, energy) for v in depths]
    for v0, v1, w0, w1 in zip(depths[:-1], depths[1:], w[:-1], w[1:]):
        if w0 * w1 >= 0:
            continue
        V0 = brentq(lambda v: wronskian(v, L, energy), v0, v1, xtol=1e-12)
        ch = channel(V0, L)
        eps = energy / ch.Kh
        _, outer = solve(ch, eps, R_START, R0, start(L))
        _, inner = solve(ch, eps, R_FAR, R0, [1e-30, -math.sqrt(-eps) * 1e-30])
        scale = evaluate(outer, np.array([R0]))[0] / evaluate(inner, np.array([R0]))[0]

        def u(r, outer=outer, inner=inner, scale=scale):
            r = np.asarray(r, float)
            return np.where(r <= R0, evaluate(outer, r), scale * evaluate(inner, r))

        rs = np.linspace(R_START, R_FAR, int(R_FAR * 200) + 1)
        us = u(rs)
        if nodes(us[rs > 0.5]) != nr:
            continue
        norm = math.sqrt(np.trapz(us ** 2, rs))
        sign = 1.0 if u(np.array([30.0]))[0] > 0 else -1.0
        return V0, (lambda r, u=u, k=sign / norm: k * u(r))
    raise RuntimeError("no depth binds L=%d nr=%d at %g MeV" % (L, nr, energy))


def scattering_state(L, E):
    ch = channel(V_INITIAL, L)
    k = math.sqrt(E / ch.Kh)
    eta = ch.Ceta / math.sqrt(E)
    _, pieces = solve(ch, E / ch.Kh, R_START, R_FAR, start(L))
    Rm = 20.0
    y = evaluate(pieces, np.array([Rm]))[0]
    for sol in pieces:
        if sol.t[0] <= Rm <= sol.t[-1]:
            y, yp = sol.sol(Rm)
    rho = k * Rm
    F = float(mp.coulombf(L, eta, rho))
    G = float(mp.coulombg(L, eta, rho))
    Fp = float(mp.diff(lambda x: mp.coulombf(L, eta, x), rho))
    Gp = float(mp.diff(lambda x: mp.coulombg(L, eta, x), rho))
    det = F * Gp - G * Fp
    a = (y * Gp - G * yp / k) / det
    b = (F * yp / k - y * Fp) / det
    amplitude = math.copysign(math.hypot(a, b), a)
    return (lambda r: evaluate(pieces, np.asarray(r, float)) / amplitude), k, eta


def main():
    out = ["# 16O(p,gamma)17F, E1 from the p wave (J = 3/2, Woods-Saxon V0 = -50 MeV) into loosely",
           "# bound states; r0 = 1.25*16^(1/3) fm, a = 0.65 fm, Rc = r0, masses 1 and 16, SF = 1.",
           "# Made by make_loose_reference.py (scipy DOP853, mpmath Coulomb functions).",
           "# state NAME lf nr Jf(x2) Ef(MeV) | V0(MeV) fitted to bind at Ef",
           "# capture NAME E(MeV) | S(MeV b) with the integral to 60, 200, 400 and 1200 fm"]
    mu = A1 * A2 / (A1 + A2)
    lam, li, Ji, I = 1, 1, Rational(3, 2), Rational(1, 2)
    g = 2 * 1  # (2 I1 + 1)(2 I2 + 1)
    A = A1 + A2
    Clam = 8 * math.pi * 3 * 2 * ((Z1 * (A2 / A) + Z2 * (-A1 / A)) / 3) ** 2 / (1 * 100 * g)
    waves = {E: scattering_state(li, E) for E in ENERGIES}
    r = np.arange(1, int(round(R_FAR / H)) + 1) * H
    for name, lf, nr, Jf, Ef in (("f17_half", 0, 1, Rational(1, 2), -0.105),
                                 ("f17_ground", 2, 0, Rational(5, 2), -0.600)):
        V0, uf = bound_state(lf, nr, Ef)
        out.append("state %s %d %d %d %.4f | %.9f" % (name, lf, nr, int(2 * Jf), Ef, V0))
        cg = float(clebsch_gordan(li, lam, lf, 0, 0, 0))
        sixj = float(wigner_6j(Jf, Ji, lam, li, lf, I))
        K = Clam * (2 * Jf + 1) * (2 * Ji + 1) * (2 * li + 1) * (cg * sixj) ** 2
        ufs = uf(r)
        for E in ENERGIES:
            ui, k, eta = waves[E]
            partial = np.cumsum(r * ui(r) * ufs) * H
            values = []
            for end in ENDS:
                integral = partial[int(round(end / H)) - 1]
                sigma = K * ((E - Ef) / HBARC) ** 3 / (k * k * INV_ALPHA) * \
                    math.sqrt(mu * MU_N / (2 * E)) * integral ** 2
                values.append(sigma * E * math.exp(2 * math.pi * eta))
            out.append("capture %s %g | %s" % (name, E, " ".join("%.10e" % v for v in values)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "loose_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
