#!/usr/bin/python3
# Closed forms of the command-line uncertainty tests (tests/cli/uncertainty_command_test.cpp),
# at 30 digits with mpmath. A narrow resonance's rate is proportional to its strength; a strength
# drawn lognormally with mean m and standard deviation s has sigma^2 = ln(1 + s^2/m^2) and
# mu = ln m - sigma^2/2. For f.u. = e^sigma = 1.2:
#   s/m = sqrt(exp(ln(1.2)^2) - 1)      (the relative uncertainty typed in the document, in %)
#   median/r = exp(-sigma^2/2), low = median/1.2, high = median*1.2  (r: rate of the mean strength)
# A normalisation of relative standard deviation 0.1 (mean 1): f.u. = exp(sqrt(ln 1.01)),
# median/r = 1/sqrt(1.01).
from mpmath import mp, mpf, sqrt, exp, log

mp.dps = 30
sigma = log(mpf("1.2"))
print("strength_relative_sd_percent", mp.nstr(100 * sqrt(exp(sigma**2) - 1), 20))
print("strength_median_over_rate", mp.nstr(exp(-sigma**2 / 2), 20))
print("normalisation_fu", mp.nstr(exp(sqrt(log(mpf("1.01")))), 20))
print("normalisation_median_over_rate", mp.nstr(1 / sqrt(mpf("1.01")), 20))
# Two data sets of equal weight in a fit, one with a 10 % normalisation and one without: the fit's
# normalisation is their weighted mean, 5 %, so f.u. = exp(sqrt(ln(1 + 0.05^2))).
print("normalisation_half_fu", mp.nstr(exp(sqrt(log(1 + mpf("0.05") ** 2))), 20))
# The example resonance file data/examples/c12pg_resonances.dat at T9 = 1, where its 0.4214 MeV
# resonance makes the rate (share 0.99998): its rate is proportional to Gg to 1.4E-5 (Gg/Gamma),
# so the 0.2 keV of Gp does not show, and dGg = 0.03 eV of Gg = 0.49 eV gives
# sigma^2 = ln(1 + (0.03/0.49)^2); the energy's 0.6 keV adds about (dE/kT)^2 through exp(-Er/kT),
# kT = 0.0861733 T9 MeV (Boltzmann's constant 8.617333E-11 MeV/K), 5E-5 against 3.7E-3.
kT = mpf("8.617333262e-11") * mpf("1e9")
relative = mpf("0.03") / mpf("0.49")
print("example_fu_T9_1", mp.nstr(exp(sqrt(log(1 + relative**2) + (mpf("0.0006") / kT) ** 2)), 20))
