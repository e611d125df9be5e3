#!/usr/bin/python3
"""Closed-form references for the Monte Carlo rate uncertainties, at high precision.

Writes closed_forms.txt beside this script: one "key value" per line.

Reaction p + 12C (A1 = 1, Z1 = 1, A2 = 12, Z2 = 6) with the program's physical constants
(m_u = 931.49386 MeV, hbar c = 197.327 MeV fm, 1/alpha = 137.036, T9 = 11.6049 kT[MeV],
c = 2.99792458E10 cm/s, N_A = 6.0221E23). Rates in cm^3 mol^-1 s^-1 from the textbook forms
(C. Iliadis, Nuclear Physics of Stars, eqs. 3.10, 3.114, 2.184):

  narrow:  N_A (2 pi / (mu m_u kT))^(3/2) (hbar c)^2 c  omega gamma exp(-Er/kT)
  broad:   N_A sqrt(8 / (pi mu m_u)) c (kT)^(-3/2) Int sigma(E) E exp(-E/kT) dE,
           sigma(E) = pi / k^2  omega Gp(E) Gg(E) / ((E - Er)^2 + Gamma(E)^2 / 4),
           k^2 = 2 mu m_u E / (hbar c)^2, Gp(E) = Gp P(E) / P(Er), P = rho / (F^2 + G^2),
           Gg(E) = Gg ((E - Ef)/(Er - Ef))^(2 lambda + 1), integrated from 2 keV to infinity.

Porter-Thomas: the median of chi^2 with one degree of freedom, and the median of z^2 for a
standard normal z cut at |z| <= b (solves erf(sqrt(x/2)) = erf(b/sqrt(2))/2).
"""
import os
from mpmath import mp, mpf, sqrt, exp, pi, erf, findroot, quad, coulombf, coulombg, inf, log

mp.dps = 30

MU_U = mpf("931.49386")
HBARC = mpf("197.327")
INV_ALPHA = mpf("137.036")
K = mpf("11.6049")
C_CM = mpf("2.99792458E10")
NA = mpf("6.0221E23")

A1, Z1, A2, Z2 = 1, 1, 12, 6
mu = mpf(A1 * A2) / (A1 + A2)
mc2 = mu * MU_U


def narrow(strength, Er, T9):
    kT = T9 / K
    return NA * (2 * pi / (mc2 * kT)) ** mpf(1.5) * HBARC ** 2 * 1e-26 * C_CM * strength * exp(-Er / kT)


def penetration(l, a, E):
    k = sqrt(2 * mc2 * E) / HBARC
    eta = Z1 * Z2 / INV_ALPHA * sqrt(mc2 / (2 * E))
    rho = k * a
    F = coulombf(l, eta, rho)
    G = coulombg(l, eta, rho)
    return rho / (F * F + G * G)


def broad(l, twoJplus1, gI, Er, Gp, Gg, Gx, a, Ef, lam, T9):
    kT = T9 / K
    omega = mpf(twoJplus1) / gI
    PEr = penetration(l, a, Er)

    def sigmaE(E):
        k2 = 2 * mc2 * E / HBARC ** 2  # fm^-2
        gp = Gp * penetration(l, a, E) / PEr
        gg = Gg * ((E - Ef) / (Er - Ef)) ** (2 * lam + 1)
        G = Gx + gp + gg
        sigma = pi / k2 * omega * gp * gg / ((E - Er) ** 2 + G * G / 4) * 1e-26  # cm^2
        return sigma * E * exp(-E / kT)

    G0 = Gp + Gg + Gx
    # Break points every 10 keV up to Er + 10 Gamma, so that the quadrature resolves the Gamow
    # peak wherever it lies, then the resonance and the Boltzmann tail.
    points = [mpf("0.002") + mpf("0.01") * j for j in range(int((Er + 10 * G0) / mpf("0.01")))]
    points += [Er - G0, Er, Er + G0, Er + 10 * G0, Er + 60 * kT]
    points = sorted(set(p for p in points if p >= mpf("0.002")))
    integral = quad(sigmaE, points + [inf])
    return NA * sqrt(8 / (pi * mc2)) * C_CM * kT ** mpf(-1.5) * integral


def truncated_chi2_median(b):
    b = mpf(b)
    target = erf(b / sqrt(2)) / 2
    return findroot(lambda x: erf(sqrt(x / 2)) - target, (mpf("1e-9"), min(b * b, mpf(50))), solver="anderson")


lines = []
# A narrow resonance of strength 1E-6 MeV at 0.4 MeV; a narrow resonance at 1.0 MeV.
for T9 in ["0.1", "0.3", "1"]:
    lines.append(("narrow_0.4_%s" % T9, narrow(mpf("1E-6"), mpf("0.4"), mpf(T9))))
for T9 in ["0.2", "0.5"]:
    lines.append(("narrow_1.0_%s" % T9, narrow(mpf("1E-6"), mpf("1.0"), mpf(T9))))
# f.u. = 1.2: the relative standard deviation of the lognormal, sqrt(exp(ln(1.2)^2) - 1).
lines.append(("relative_sd_fu_1.2", sqrt(exp(log(mpf("1.2")) ** 2) - 1)))
# A broad s-wave resonance in p + 12C: Er = 0.5 MeV, Gp = 30 keV, Gg = 1 eV, J = 1/2 (2J+1 = 2,
# gI = 2), a = 4.1 fm, Ef = -1.944 MeV, E1.
for T9 in ["0.1", "0.3", "1", "3"]:
    lines.append(("broad_%s" % T9, broad(0, 2, 2, mpf("0.5"), mpf("0.03"), mpf("1E-6"), 0,
                                         mpf("4.1"), mpf("-1.944"), 1, mpf(T9))))
lines.append(("chi2_1_median", truncated_chi2_median(60)))
for b in ["0.5", "2"]:
    lines.append(("chi2_1_median_cut_%s" % b, truncated_chi2_median(b)))

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "closed_forms.txt"), "w") as f:
    f.write("# Written by closed_forms.py (mpmath, 30 digits); key value\n")
    for key, value in lines:
        f.write("%s %s\n" % (key, mp.nstr(value, 17)))
