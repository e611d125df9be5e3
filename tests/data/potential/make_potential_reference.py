#!/usr/bin/python3
"""Independent reference numbers for the potential-model tests.

The radial equation u'' = (V_eff(r) - eps) u is solved with scipy's adaptive DOP853 integrator at
rtol 1e-12 (not with Numerov), the Coulomb functions come from mpmath and the angular factors
from sympy. Writes potential_reference.txt beside this script.

Conventions (the same as the program's): V_eff = L(L+1)/r^2 + (V_N + V_C)/Kh in fm^-2,
Kh = hbarc^2/(2 m_u mu), e^2 = 1.44 MeV fm in the potential, eta = Z1 Z2 sqrt(m_u mu/2)/(1/alpha)/sqrt(E).

Bound states: outward solution from the origin (u ~ r^(L+1)) and inward solution from 60 fm
(any start decays inward relative to the growing solution), matched by the Wronskian at the
nuclear radius; the energy of the state with nr nodes is found by brentq. This is the bound
state of the whole half-line; the program's mesh ends at N h = 20 fm, which moves the energy by
far less than the tolerances of the tests (the state has decayed to 1E-3 of its peak there).

Scattering states: outward solution from the origin to the end of the mesh, matched to
cos(d) F + sin(d) G through u and u' at 20 fm (or the end of the mesh when it is shorter). Cross section and S-factor by the capture formula
  sigma = K ((E-Ef)/hbarc)^(2 lam+1) / (k^2 (1/alpha)) sqrt(mu m_u/(2E)) I^2,  S = sigma E exp(2 pi eta)
with K = 8pi (2lam+1)(lam+1) [(Z1 (A2/A)^lam + Z2 (-A1/A)^lam)/(2lam+1)!!]^2 / (lam 100 g)
         (2Jf+1)(2Ji+1)(2li+1) [<li 0 lam 0|lf 0> {Jf Ji lam; li lf I}]^2 SF
and the radial integral taken, like the program's, as I = h sum_{i=1..N} r_i^lam u_i(r_i) u_f(r_i)
over the mesh r_i = i h (so that the comparison checks the wave functions, not the quadrature).
"""
import math
import os

import mpmath as mp
import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import brentq
from sympy import Rational
from sympy.physics.wigner import clebsch_gordan, wigner_6j

HBARC = 197.327
MU_N = 931.49386
INV_ALPHA = 137.036
E2 = 1.44
RTOL = 1e-12
ATOL = 1e-30


class Channel:
    def __init__(self, A1, Z1, A2, Z2, form, V0, r0, a, Rc, L):
        self.A1, self.Z1, self.A2, self.Z2 = A1, Z1, A2, Z2
        self.form, self.V0, self.r0, self.a, self.Rc, self.L = form, V0, r0, a, Rc, L
        self.mu = A1 * A2 / (A1 + A2)
        self.Kh = HBARC ** 2 / 2 / MU_N / self.mu
        self.Ceta = Z1 * Z2 * math.sqrt(MU_N * self.mu / 2) / INV_ALPHA

    def nuclear(self, r):
        if self.form == "gauss":
            return self.V0 * math.exp(-(r / self.r0) ** 2)
        return self.V0 / (1 + math.exp((r - self.r0) / self.a))

    def coulomb(self, r):
        z = self.Z1 * self.Z2
        if r < self.Rc:
            return E2 * z * (3 - (r / self.Rc) ** 2) / (2 * self.Rc)
        return E2 * z / r

    def veff(self, r):
        return self.L * (self.L + 1) / r ** 2 + (self.nuclear(r) + self.coulomb(r)) / self.Kh

    def rhs(self, eps):
        return lambda r, y: [y[1], (self.veff(r) - eps) * y[0]]

    def integrate(self, eps, r_from, r_to, y0, dense=False):
        # Break at the edge of the Coulomb sphere, where V_C has a jump in its second derivative.
        points = [r_from]
        if min(r_from, r_to) < self.Rc < max(r_from, r_to):
            points.append(self.Rc)
        points.append(r_to)
        pieces = []
        y = list(y0)
        for lo, hi in zip(points[:-1], points[1:]):
            sol = solve_ivp(self.rhs(eps), (lo, hi), y, method="DOP853", rtol=RTOL, atol=ATOL,
                            dense_output=dense)
            pieces.append(sol)
            y = sol.y[:, -1]
        return y, pieces


def evaluate(pieces, r):
    for sol in pieces:
        lo, hi = sorted((sol.t[0], sol.t[-1]))
        if lo - 1e-12 <= r <= hi + 1e-12:
            return sol.sol(r)[0]
    raise ValueError(r)


R_START = 1e-5
R_FAR = 60.0


def start(L):
    return [R_START ** (L + 1), (L + 1) * R_START ** L]


def bound_state(ch, nr, r_far=R_FAR):
    rm = max(ch.r0, 1.0)
    def wronskian(eps):
        yo, _ = ch.integrate(eps, R_START, rm, start(ch.L))
        kappa = math.sqrt(max(-eps, 1e-8))
        yi, _ = ch.integrate(eps, r_far, rm, [1e-30, -kappa * 1e-30])
        return (yo[0] * yi[1] - yo[1] * yi[0]) / math.hypot(*yo) / math.hypot(*yi)
    vmin = min(ch.veff(r) for r in np.linspace(0.05, 20, 4000))
    grid = np.linspace(vmin, -1e-6, 80)
    values = [wronskian(e) for e in grid]
    roots = []
    for e0, e1, w0, w1 in zip(grid[:-1], grid[1:], values[:-1], values[1:]):
        if w0 * w1 < 0:
            roots.append(brentq(wronskian, e0, e1, xtol=1e-15, rtol=1e-14))
    # The deepest state has no node, the next one node, ...
    roots.sort()
    eps = roots[nr]
    _, outer = ch.integrate(eps, R_START, rm, start(ch.L), dense=True)
    kappa = math.sqrt(-eps)
    _, inner = ch.integrate(eps, r_far, rm, [1e-30, -kappa * 1e-30], dense=True)
    scale = evaluate(outer, rm) / evaluate(inner, rm)
    def u(r):
        return evaluate(outer, r) if r <= rm else scale * evaluate(inner, r)
    rs = np.linspace(R_START, r_far, int(r_far * 1000) + 1)
    us = np.array([u(r) for r in rs])
    norm = math.sqrt(np.trapz(us ** 2, rs))
    sign = 1.0 if u(15.0) > 0 else -1.0
    return eps * ch.Kh, (lambda r: sign * u(r) / norm)


def scattering_state(ch, E, R):
    k = math.sqrt(E / ch.Kh)
    eta = ch.Ceta / math.sqrt(E)
    eps = E / ch.Kh
    y, pieces = ch.integrate(eps, R_START, R, start(ch.L), dense=True)
    # Matched at 20 fm at most: the potential's e^2 = 1.44 MeV fm and the hbar c alpha of eta
    # differ by 1.5E-5, a phase that grows slowly with the matching radius (1E-4 rad at 100 fm);
    # the program matches near the end of the nuclear range.
    Rm = min(R, 20.0)
    for sol in pieces:
        if sol.t[0] <= Rm <= sol.t[-1]:
            y = sol.sol(Rm)
    R = Rm
    rho = k * R
    F = float(mp.coulombf(ch.L, eta, rho))
    G = float(mp.coulombg(ch.L, eta, rho))
    Fp = float(mp.diff(lambda x: mp.coulombf(ch.L, eta, x), rho))
    Gp = float(mp.diff(lambda x: mp.coulombg(ch.L, eta, x), rho))
    # u = a F + b G, u' = k (a F' + b G')
    det = F * Gp - G * Fp
    a = (y[0] * Gp - G * y[1] / k) / det
    b = (F * y[1] / k - y[0] * Fp) / det
    delta = math.atan(b / a)
    amplitude = math.copysign(math.hypot(a, b), a)
    return delta, (lambda r: evaluate(pieces, r) / amplitude), k, eta


def capture(reaction, final, initial, lam, E, N=200, h=0.1):
    A1, Z1, A2, Z2, I1x2, I2x2 = reaction
    chf = Channel(A1, Z1, A2, Z2, *final["potential"], final["L"])
    Ef, uf = bound_state(chf, final["nr"], max(R_FAR, N * h + 10))
    chi = Channel(A1, Z1, A2, Z2, *initial["potential"], initial["l"])
    delta, ui, k, eta = scattering_state(chi, E, N * h)
    A = A1 + A2
    s1 = 2 - int(A1 + 0.1) % 2
    s2 = 2 - int(A2 + 0.1) % 2
    g = (s1 * I1x2 + 1) * (s2 * I2x2 + 1)
    dfact = [1, 3, 15, 105, 945][lam]
    Clam = 8 * math.pi * (2 * lam + 1) * (lam + 1) * ((Z1 * (A2 / A) ** lam + Z2 * (-A1 / A) ** lam) / dfact) ** 2 / (lam * 100 * g)
    Jf, Ji, I = final["J"], initial["J"], final["I"]
    li, lf = initial["l"], final["L"]
    cg = float(clebsch_gordan(li, lam, lf, 0, 0, 0))
    sixj = float(wigner_6j(Jf, Ji, lam, li, lf, I))
    K = Clam * (2 * Jf + 1) * (2 * Ji + 1) * (2 * li + 1) * (cg * sixj) ** 2 * final["SF"]
    rs = [i * h for i in range(1, N + 1)]
    integral = h * sum(r ** lam * ui(r) * uf(r) for r in rs)
    mu = A1 * A2 / A
    sigma = K * ((E - Ef) / HBARC) ** (2 * lam + 1) / (k * k * INV_ALPHA) * math.sqrt(mu * MU_N / (2 * E)) * integral ** 2
    S = sigma * E * math.exp(2 * math.pi * eta)
    return Ef, math.degrees(delta), sigma, S


def main():
    out = []
    out.append("# Potential-model reference numbers, made by make_potential_reference.py (scipy DOP853")
    out.append("# rtol 1e-12, mpmath Coulomb functions, sympy coupling coefficients).")
    out.append("#")
    out.append("# bound NAME A1 Z1 A2 Z2 FORM V0 r0 a Rc L nr | E(MeV) u(1fm) u(3fm) u(5fm) u(10fm)")
    bound_cases = [
        ("p12C_ws_p", (1, 1, 12, 6), ("ws", -38.8, 2.9, 0.6, 2.9), 1, 0),
        ("p12C_ws_s1", (1, 1, 12, 6), ("ws", -60.0, 2.9, 0.6, 2.9), 0, 1),
        ("ag_gauss_s", (4, 2, 12, 6), ("gauss", -60.0, 3.0, 0.0, 3.5), 0, 1),
        ("n12C_gauss_p", (1, 0, 12, 6), ("gauss", -45.0, 3.2, 0.0, 0.0), 1, 0),
    ]
    for name, (A1, Z1, A2, Z2), pot, L, nr in bound_cases:
        ch = Channel(A1, Z1, A2, Z2, *pot, L)
        E, u = bound_state(ch, nr)
        form = "1" if pot[0] == "ws" else "0"
        values = " ".join("%.10e" % u(r) for r in (1.0, 3.0, 5.0, 10.0))
        out.append("bound %s %g %g %g %g %s %g %g %g %g %d %d | %.10f %s" % (
            name, A1, Z1, A2, Z2, form, pot[1], pot[2], pot[3], pot[4], L, nr, E, values))

    # Depths of the shipped examples: the physical binding energies of 13N and 13C ground states.
    out.append("#")
    out.append("# depth NAME A1 Z1 A2 Z2 r0 a Rc L nr Etarget | V0 (Woods-Saxon depth binding at Etarget)")
    for name, (A1, Z1, A2, Z2), target in (("p12C", (1, 1, 12, 6), -1.9435), ("n12C", (1, 0, 12, 6), -4.9463)):
        def miss(V0):
            return bound_state(Channel(A1, Z1, A2, Z2, "ws", V0, 2.9, 0.6, 2.9, 1), 0)[0] - target
        V0 = brentq(miss, -60.0, -36.0, xtol=1e-9)
        out.append("depth %s %g %g %g %g 2.9 0.6 2.9 1 0 %g | %.6f" % (name, A1, Z1, A2, Z2, target, V0))

    out.append("#")
    out.append("# capture NAME A1 Z1 A2 Z2 I1 I2 | final: V0 r0 a Rc lf nr Jf I SF | initial: V0 r0 a l Ji | lam E")
    out.append("#   | Ef(MeV) delta(deg) sigma(b) S(MeV b)   (Woods-Saxon, N=200, h=0.1; spins as physical values)")
    p12c_final = {"potential": ("ws", -38.8, 2.9, 0.6, 2.9), "L": 1, "nr": 0, "J": Rational(1, 2), "I": Rational(1, 2), "SF": 1.0}
    n12c_final = {"potential": ("ws", -38.8, 2.9, 0.6, 2.9), "L": 1, "nr": 0, "J": Rational(1, 2), "I": Rational(1, 2), "SF": 0.8}
    swave = {"potential": ("ws", -50.0, 2.9, 0.6, 2.9), "l": 0, "J": Rational(1, 2)}
    dwave = {"potential": ("ws", -45.0, 2.9, 0.6, 2.9), "l": 2, "J": Rational(3, 2)}
    cases = [
        ("p12C_s", (1, 1, 12, 6, 1, 0), p12c_final, swave, 1, 0.1),
        ("p12C_s", (1, 1, 12, 6, 1, 0), p12c_final, swave, 1, 0.5),
        ("p12C_d", (1, 1, 12, 6, 1, 0), p12c_final, dwave, 1, 0.5),
        ("n12C_s", (1, 0, 12, 6, 1, 0), n12c_final, swave, 1, 0.1),
    ]
    for name, reaction, final, initial, lam, E in cases:
        Ef, delta, sigma, S = capture(reaction, final, initial, lam, E)
        fp, ip = final["potential"], initial["potential"]
        out.append("capture %s %g %g %g %g %g %g | %g %g %g %g %d %d %s %s %g | %g %g %g %d %s | %d %g | %.10f %.10e %.10e %.10e" % (
            name, *reaction, fp[1], fp[2], fp[3], fp[4], final["L"], final["nr"], final["J"], final["I"], final["SF"],
            ip[1], ip[2], ip[3], initial["l"], initial["J"], lam, E, Ef, delta, sigma, S))

    # The shipped example documents (data/examples/*.tpm): 1000 mesh points of 0.1 fm.
    out.append("#")
    out.append("# example FILE E | Ef(MeV) delta(deg) sigma(b) S(MeV b)")
    p12c_example = dict(p12c_final, potential=("ws", -38.756, 2.9, 0.6, 2.9))
    # n + 12C: the wells of fit_n12c_example.py as the document holds them (four decimals).
    n12c_example = dict(p12c_final, potential=("ws", -38.8718, 2.9, 0.6, 2.9))
    n12c_initial = {"potential": ("ws", -80.5106, 2.3283, 0.6, 2.9), "l": 0, "J": Rational(1, 2)}
    for name, reaction, final, initial, E in (
            ("p12c_capture.tpm", (1, 1, 12, 6, 1, 0), p12c_example, swave, 0.1),
            ("p12c_capture.tpm", (1, 1, 12, 6, 1, 0), p12c_example, swave, 1.0),
            ("n12c_capture.tpm", (1, 0, 12, 6, 1, 0), n12c_example, n12c_initial, 0.01),
            ("n12c_capture.tpm", (1, 0, 12, 6, 1, 0), n12c_example, n12c_initial, 0.5)):
        Ef, delta, sigma, S = capture(reaction, final, initial, 1, E, N=1000, h=0.1)
        out.append("example %s %g | %.10f %.10e %.10e %.10e" % (name, E, Ef, delta, sigma, S))
    # The thermal capture cross section of the n + 12C example: 0.0253 eV in the laboratory.
    out.append("#")
    out.append("# thermal FILE E_cm(MeV) | Ef(MeV) delta(deg) sigma(b) S(MeV b)")
    E = 0.0253e-6 * 12 / 13.0033548
    Ef, delta, sigma, S = capture((1, 0, 12, 6, 1, 0), n12c_example, n12c_initial, 1, E, N=1000, h=0.1)
    out.append("thermal n12c_capture.tpm %.10e | %.10f %.10e %.10e %.10e" % (E, Ef, delta, sigma, S))

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "potential_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
