#!/usr/bin/python3
"""How far the radial mesh must reach: the p + 12C capture S-factor (the example's potentials)
with the radial integral stopped at N h = 20, 50, 60 fm and at 150 fm, where the bound state
has decayed to 1E-13 of its peak (the converged value).

The wave functions come from make_potential_reference.py (scipy DOP853 at rtol 1e-12, mpmath
Coulomb functions; not Numerov). The integral is taken on the mesh r_i = i h, h = 0.1 fm, as
the program takes it, so that only its upper end changes. Writes mesh_reference.txt.
"""
import math
import os

from sympy import Rational
from sympy.physics.wigner import clebsch_gordan, wigner_6j

from make_potential_reference import (HBARC, INV_ALPHA, MU_N, Channel, bound_state,
                                      scattering_state)

H = 0.1
ENDS = (20.0, 50.0, 60.0, 150.0)


def main():
    A1, Z1, A2, Z2 = 1, 1, 12, 6
    chf = Channel(A1, Z1, A2, Z2, "ws", -38.756, 2.9, 0.6, 2.9, 1)
    Ef, uf = bound_state(chf, 0, ENDS[-1] + 10)
    chi = Channel(A1, Z1, A2, Z2, "ws", -50.0, 2.9, 0.6, 2.9, 0)
    # E1, s wave into the p-wave ground state, all spins 1/2, g = 2, spectroscopic factor 1.
    lam, li, lf = 1, 0, 1
    A = A1 + A2
    Clam = 8 * math.pi * 3 * 2 * ((Z1 * (A2 / A) + Z2 * (-A1 / A)) / 3) ** 2 / (1 * 100 * 2)
    half = Rational(1, 2)
    cg = float(clebsch_gordan(li, lam, lf, 0, 0, 0))
    sixj = float(wigner_6j(half, half, lam, li, lf, half))
    K = Clam * 2 * 2 * (2 * li + 1) * (cg * sixj) ** 2
    mu = A1 * A2 / A
    out = ["# p + 12C -> 13N(1/2-) E1 capture from the s wave, Woods-Saxon wells of the example",
           "# (final V0 -38.756, initial V0 -50, r0 2.9, a 0.6, Rc 2.9 fm); radial integral on the",
           "# mesh r_i = i*0.1 fm stopped at r_N. Made by make_mesh_reference.py.",
           "# mesh E(MeV) rN(fm) | S(MeV b)"]
    for E in (0.01, 0.1):
        _, ui, k, eta = scattering_state(chi, E, ENDS[-1])
        total, i = 0.0, 1
        partial = {}
        for end in ENDS:
            while i * H <= end + 1e-9:
                r = i * H
                total += r * ui(r) * uf(r)
                i += 1
            partial[end] = H * total
        for end in ENDS:
            integral = partial[end]
            sigma = K * ((E - Ef) / HBARC) ** 3 / (k * k * INV_ALPHA) * \
                math.sqrt(mu * MU_N / (2 * E)) * integral ** 2
            S = sigma * E * math.exp(2 * math.pi * eta)
            out.append("mesh %g %g | %.10e" % (E, end, S))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mesh_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
