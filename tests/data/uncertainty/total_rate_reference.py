#!/usr/bin/python3
"""Reference for the total rate (non-resonant + resonances) and its sampled uncertainty.

Writes total_rate_reference.txt beside this script.

Model: p + 12C (A1 = 1, Z1 = 1, A2 = 12, Z2 = 6) with the program's physical constants
(m_u = 931.49386 MeV, hbar c = 197.327 MeV fm, 1/alpha = 137.036, T9 = 11.6049 kT[MeV],
c = 2.99792458E10 cm/s, N_A = 6.0221E23), three independent terms:

  non-resonant: constant S = 1.5E-3 MeV b, times a normalisation factor, lognormal of mean 1 and
                relative standard deviation 0.25;
                N_A sqrt(8 / (pi mu m_u)) c (kT)^(-3/2) Int_0^inf S exp(-E/kT - 2 pi eta) dE
                (mpmath quad over the whole energy range);
  resonance 1:  narrow, Er = 0.15 MeV, omega gamma = 1.5E-11 MeV, lognormal of mean omega gamma and
                relative standard deviation 0.4;
  resonance 2:  narrow, Er = 0.30 MeV, omega gamma = 5E-9 MeV, relative standard deviation 0.15;
                narrow: N_A (2 pi / (mu m_u kT))^(3/2) (hbar c)^2 c omega gamma exp(-Er/kT).

A lognormal of mean m and standard deviation s has mu = ln m - ln(1 + s^2/m^2)/2 and
sigma^2 = ln(1 + s^2/m^2). The total rate a X + b Y1 + c Y2 is sampled by numpy (4 000 000
samples, fixed seed): its 0.16, 0.50 and 0.84 quantiles, the standard deviation of ln rate, the
mean share of each term. The sampling noise of a run of 20 000 samples (the size the test uses) is
the standard deviation of each quantity over 200 disjoint batches of 20 000.

Lines: "T9 <t> nonres <a> res1 <b> res2 <c> total <a+b+c>", then
"T9 <t> <quantity> <value> noise <sd for 20000 samples>".
"""
import os
import numpy as np
from mpmath import mp, mpf, sqrt, exp, pi, quad, inf

mp.dps = 30

MU_U = mpf("931.49386")
HBARC = mpf("197.327")
INV_ALPHA = mpf("137.036")
K = mpf("11.6049")
C_CM = mpf("2.99792458E10")
NA = mpf("6.0221E23")
mc2 = mpf(1 * 12) / 13 * MU_U
Z1Z2 = 6

S0 = mpf("1.5E-3")
RES = [(mpf("0.15"), mpf("1.5E-11")), (mpf("0.30"), mpf("5E-9"))]
SPREADS = [0.25, 0.4, 0.15]  # normalisation, resonance 1, resonance 2 (relative)
T9S = [mpf("0.15"), mpf("0.2"), mpf("0.3")]


def narrow(strength, Er, T9):
    kT = T9 / K
    return NA * (2 * pi / (mc2 * kT)) ** mpf(1.5) * HBARC ** 2 * 1e-26 * C_CM * strength * exp(-Er / kT)


def nonresonant(S, T9):
    kT = T9 / K
    two_pi_eta = lambda E: 2 * pi * Z1Z2 / INV_ALPHA * sqrt(mc2 / (2 * E))
    f = lambda E: S * mpf("1e-24") * exp(-E / kT - two_pi_eta(E))
    E0 = (pi * Z1Z2 / INV_ALPHA * sqrt(mc2 / 2) * kT) ** (mpf(2) / 3)
    return NA * sqrt(8 / (pi * mc2)) * C_CM * kT ** mpf(-1.5) * quad(f, [0, E0 / 4, E0 / 2, E0, 2 * E0, 4 * E0, inf])


def lognormal(rng, s, n):
    sigma = np.sqrt(np.log1p(s * s))
    return np.exp(-0.5 * sigma * sigma + sigma * rng.standard_normal(n))


N, BATCH = 4_000_000, 20_000
lines = ["# Written by total_rate_reference.py (mpmath, numpy)"]
for T9 in T9S:
    a = nonresonant(S0, T9)
    b, c = (narrow(s, Er, T9) for Er, s in RES)
    lines.append("T9 %s nonres %.17g res1 %.17g res2 %.17g total %.17g" % (T9, a, b, c, a + b + c))
    rng = np.random.default_rng(20261213)
    terms = [float(x) * lognormal(rng, s, N) for x, s in zip((a, b, c), SPREADS)]
    total = terms[0] + terms[1] + terms[2]

    def summary(t, parts):
        q = np.quantile(t, [0.16, 0.50, 0.84])
        return {"low": q[0], "median": q[1], "high": q[2], "fu": np.exp(np.log(t).std(ddof=1)),
                "share_nonres": (parts[0] / t).mean(), "share_res1": (parts[1] / t).mean(),
                "share_res2": (parts[2] / t).mean()}

    whole = summary(total, terms)
    batches = [summary(total[k:k + BATCH], [p[k:k + BATCH] for p in terms])
               for k in range(0, 200 * BATCH, BATCH)]
    for key in whole:
        noise = np.std([bt[key] for bt in batches], ddof=1)
        lines.append("T9 %s %s %.17g noise %.6g" % (T9, key, whole[key], noise))

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "total_rate_reference.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
