#!/usr/bin/python3
# The spread of the sampled non-resonant rate of the shipped 14N(p,g)15O example
# (data/examples/n14pg_rate.ttp), at 30 digits with mpmath, from its inputs as the document holds
# them: the chosen fit S(E) = c1 + c2 E (MeV b, E in MeV), the covariance C of (c1, c2) and the
# relative normalisation uncertainty n of the data ("uncertainties" section, record "fit",2).
#
# The rate is N * (c1 I0 + c2 I1) times factors that are not sampled, with
#   Ij = integral_0^inf E^j exp(-2 pi eta(E) - E/kT) dE,  2 pi eta = 2 pi Z1 Z2 alpha sqrt(mu c^2 / 2E),
# mu = m1 m2 / (m1 + m2) with the NUBASE2020 atomic masses of 1H and 14N that the document's
# reaction record holds (tests/data/reaction/nubase_masses.txt). The coefficients are
# drawn from a normal law, so the relative variance of c1 I0 + c2 I1 is
#   v = (I0^2 C11 + 2 I0 I1 C12 + I1^2 C22) / (c1 I0 + c2 I1)^2,
# and the normalisation N is lognormal with sigma_N^2 = ln(1 + n^2). ln rate then has the variance
# sigma^2 = sigma_N^2 + ln(1 + v) (the second term is that of a lognormal of the same relative
# spread; for a normal law of relative spread 0.07 the two differ by less than 1 % in sigma).
from mpmath import mp, mpf, sqrt, exp, log, pi, quad, inf

mp.dps = 30
c1, c2 = mpf("0.001317999448519595"), mpf("0.004573102124180739")
C11, C12, C22 = (mpf("1.002295641618685E-08"), mpf("-6.484186675038973E-08"),
                 mpf("4.516711927840582E-07"))
n = mpf("0.072")
alpha = 1 / mpf("137.035999084")
u = mpf("931.49410242")  # MeV
m1, m2 = mpf("1.0078250318977473103"), mpf("14.003074004218127533")
mu = m1 * m2 / (m1 + m2) * u
kB = mpf("8.617333262e-11")  # MeV/K

print("# made by n14pg_example_spread.py: T9, sigma of ln rate, f.u. = exp(sigma)")
for T9 in ["0.01", "0.03", "0.1", "0.3"]:
    kT = kB * mpf(T9) * mpf("1e9")
    w = lambda E: exp(-2 * pi * 7 * alpha * sqrt(mu / (2 * E)) - E / kT)
    E0 = (pi * 7 * alpha * sqrt(mu / 2) * kT) ** (mpf(2) / 3)  # the Gamow peak
    cuts = [0, E0 / 4, E0 / 2, E0, 2 * E0, 4 * E0, 10 * E0, inf]
    I0 = quad(w, cuts)
    I1 = quad(lambda E: E * w(E), cuts)
    v = (I0**2 * C11 + 2 * I0 * I1 * C12 + I1**2 * C22) / (c1 * I0 + c2 * I1) ** 2
    sigma = sqrt(log(1 + n**2) + log(1 + v))
    print(T9, mp.nstr(sigma, 12), mp.nstr(exp(sigma), 12))
