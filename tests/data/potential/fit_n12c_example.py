#!/usr/bin/python3
"""The potentials of the n + 12C example (data/examples/n12c_capture.tpm), fitted to published
values, and the thermal capture cross section they give.

Published values:
  - free n + 12C scattering length a = +6.1 fm (bound coherent length of carbon 6.65 fm times
    A/(A+1) = 12/13), thermal capture cross section 3.53 mb at 0.0253 eV (lab):
    S. F. Mughabghab, Atlas of Neutron Resonances;
  - 13C levels relative to n + 12C: 1/2- ground state at -4.946 MeV, 1/2+ at -1.857 MeV
    (Ex = 3.089 MeV): F. Ajzenberg-Selove, Nucl. Phys. A523 (1991) 1.

Fit (Woods-Saxon wells, diffuseness 0.6 fm, no Coulomb potential):
  - final 1/2- state (p wave, no node): r0 = 2.9 fm, V0 so that the state lies at -4.946 MeV;
  - s wave (initial state and 1/2+ level): V0 and r0 so that the scattering length is +6.1 fm
    and the 2s state (one node) lies at -1.857 MeV.
Then the E1 capture s -> p into the ground state at thermal energy (E_cm = 0.0253 eV * 12/13.00335)
with spectroscopic factor 1, the mesh of the example (h = 0.1 fm, N = 600).

Solved with the ODE machinery of make_potential_reference.py (scipy DOP853, not Numerov).
Writes n12c_example_fit.txt beside this script.
"""
import math
import os

import numpy as np
from scipy.optimize import brentq
from sympy import Rational

from make_potential_reference import R_START, Channel, bound_state, capture, start

DIFFUSENESS = 0.6
A_SCATTERING = 6.1
E_GROUND = -4.946
E_2S = -1.857
E_THERMAL = 0.0253e-6 * 12 / 13.0033548  # MeV, centre of mass
SIGMA_THERMAL = 3.53e-3  # b


def channel(V0, r0, L):
    return Channel(1, 0, 12, 6, "ws", V0, r0, DIFFUSENESS, 0.0, L)


def scattering_length(V0, r0, R=40.0):
    y, _ = channel(V0, r0, 0).integrate(0.0, R_START, R, start(0))
    return R - y[0] / y[1]


def level(V0, r0, L, nr, r_far=60.0):
    """Energy (MeV) of the state with nr nodes, from the zeros of the matching Wronskian."""
    ch = channel(V0, r0, L)
    rm = max(r0, 1.0)

    def wronskian(eps):
        yo, _ = ch.integrate(eps, R_START, rm, start(L))
        kappa = math.sqrt(max(-eps, 1e-8))
        yi, _ = ch.integrate(eps, r_far, rm, [1e-30, -kappa * 1e-30])
        return (yo[0] * yi[1] - yo[1] * yi[0]) / math.hypot(*yo) / math.hypot(*yi)

    vmin = min(ch.veff(r) for r in np.linspace(0.05, 20, 4000))
    grid = np.linspace(vmin, -1e-6, 80)
    values = [wronskian(e) for e in grid]
    roots = sorted(brentq(wronskian, e0, e1, xtol=1e-15, rtol=1e-14)
                   for e0, e1, w0, w1 in zip(grid[:-1], grid[1:], values[:-1], values[1:])
                   if w0 * w1 < 0)
    return roots[nr] * ch.Kh if len(roots) > nr else 0.0


def swave_depth(r0):
    """The depth giving the scattering length with the 2s state bound: deepening the well, the
    scattering length jumps from -inf to +inf each time a new s state becomes bound and then
    falls; the root wanted is where it falls through the target after the second jump."""
    depths = np.arange(-5.0, -200.0, -0.5)
    lengths = [scattering_length(V, r0) for V in depths]
    jumps = 0
    for V0, V1, a0, a1 in zip(depths[:-1], depths[1:], lengths[:-1], lengths[1:]):
        if a0 < 0 < a1:
            jumps += 1
        elif jumps == 2 and a0 > A_SCATTERING > a1:
            return brentq(lambda V: scattering_length(V, r0) - A_SCATTERING, V1, V0, xtol=1e-9)
    raise ValueError("no depth for r0 = %g" % r0)


def main():
    Vf = brentq(lambda V: level(V, 2.9, 1, 0) - E_GROUND, -45.0, -33.0, xtol=1e-9)
    r0s = brentq(lambda r0: level(swave_depth(r0), r0, 0, 1) - E_2S, 2.0, 2.9, xtol=1e-6)
    Vs = swave_depth(r0s)
    final = {"potential": ("ws", Vf, 2.9, DIFFUSENESS, 0.0), "L": 1, "nr": 0,
             "J": Rational(1, 2), "I": Rational(1, 2), "SF": 1.0}
    initial = {"potential": ("ws", Vs, r0s, DIFFUSENESS, 0.0), "l": 0, "J": Rational(1, 2)}
    Ef, delta, sigma, S = capture((1, 0, 12, 6, 1, 0), final, initial, 1, E_THERMAL, N=600, h=0.1)
    out = [
        "# n + 12C example: Woods-Saxon wells fitted by fit_n12c_example.py (a = 0.6 fm).",
        "# final V0 r0 | E(1/2-) ; swave V0 r0 | a(fm) E(2s) ; thermal E_cm | sigma(b, SF=1) S",
        "final %.6f 2.9 | %.6f" % (Vf, level(Vf, 2.9, 1, 0)),
        "swave %.6f %.6f | %.6f %.6f" % (Vs, r0s, scattering_length(Vs, r0s),
                                         level(Vs, r0s, 0, 1)),
        "thermal %.10e | %.10e %.10e" % (E_THERMAL, sigma, S),
        "# the spectroscopic factor that would give %.2f mb: %.4f" % (
            SIGMA_THERMAL * 1e3, SIGMA_THERMAL / sigma),
    ]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "n12c_example_fit.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
