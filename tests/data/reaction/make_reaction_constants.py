#!/usr/bin/env python3
"""Reference values of the derived reaction quantities, computed with mpmath at 40 digits from
their physical definitions, for three reactions: p+12C, alpha+alpha and n+12C.

  mu    = A1 A2/(A1+A2)                       reduced mass in mass units
  Kh    = (hbar c)^2 / (2 m_u mu)              hbar^2/2mu in MeV fm^2
  Ceta  = Z1 Z2 sqrt(m_u mu / 2) / (1/alpha)   eta(E) = Ceta/sqrt(E)
  C2pieta = 2 pi Ceta (with the 10-digit 2 pi of the rate formulas)
  CE0   = (sqrt(m_u/2) pi alpha / K)^(2/3) ((Z1 Z2)^2 mu)^(1/3)   E0 = CE0 T9^(2/3)
  Cnr   = sqrt(8/pi / m_u K^3) c N_A 1e-37
  Cnar  = (2 pi K/m_u)^(3/2) (hbar c)^2 N_A c 1e-39
  Csim  = sqrt(2/(mu m_u)) N_A c 1e-37
The constants are the program's defaults; pi and 2 pi carry the digits the rate formulas use.
Run: python3 make_reaction_constants.py > reaction_constants.txt
"""
from mpmath import mp, mpf, sqrt

mp.dps = 40
mu_u = mpf('931.49386'); hc = mpf('197.327'); inv_alpha = mpf('137.036')
K = mpf('11.6049'); c = mpf('2.99792458E+23'); NA = mpf('6.0221E+23')
pi = mpf('3.1415926535'); twopi = mpf('6.283185307')

cases = [  # name A1 Z1 A2 Z2 I1 I2 gI sJ (hand: spins doubled for odd A)
    ('p+12C', 1, 1, 12, 6, 1, 0, 2, 1),      # (1+1)(2*0+1) = 2; A1+A2 = 13 odd -> sJ = 1
    ('alpha+alpha', 4, 2, 4, 2, 0, 0, 1, 2), # (0+1)(0+1) = 1; A1+A2 = 8 even -> sJ = 2
    ('n+12C', 1, 0, 12, 6, 1, 0, 2, 1),
]
print('# name A1 Z1 A2 Z2 I1 I2 mu Kh Ceta C2pieta CE0 Cnr Cnar Csim gI sJ')
for name, A1, Z1, A2, Z2, I1, I2, gI, sJ in cases:
    mu = mpf(A1) * A2 / (A1 + A2)
    Kh = hc**2 / 2 / mu_u / mu
    Ceta = Z1 * Z2 * sqrt(mu_u * mu / 2) / inv_alpha
    C2pieta = twopi * Ceta
    CE0 = (sqrt(mu_u / 2) * pi / inv_alpha / K) ** (mpf(2) / 3) * ((Z1 * Z2) ** 2 * mu) ** (mpf(1) / 3)
    Cnr = sqrt((8 / pi) / mu_u * K**3) * c * NA * mpf('1e-37')
    Cnar = sqrt(twopi * K / mu_u) ** 3 * hc**2 * NA * c * mpf('1e-39')
    Csim = sqrt(2 / (mu * mu_u)) * NA * c * mpf('1e-37')
    vals = [mu, Kh, Ceta, C2pieta, CE0, Cnr, Cnar, Csim]
    print(name, A1, Z1, A2, Z2, I1, I2, ' '.join(mp.nstr(v, 20) for v in vals), gI, sJ)
