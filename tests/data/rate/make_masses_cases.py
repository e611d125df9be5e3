#!/usr/bin/python3
"""Reference numbers for atomic masses in the rate and for neutron captures, with mpmath at 30
digits from the definition of the rate (rate() of make_physics_cases.py beside this script: the
Maxwell-Boltzmann integral by quad, the program's physical constants).

The atomic masses are NUBASE2020's, computed by hand from the mass excesses in
../reaction/nubase_masses.txt (made by ../reaction/make_nubase_masses.py).

Writes, tab-separated:
  masses_p14n_rate.txt     p + 14N with atomic masses, S(E) = 2E-3 MeV b: T9, rate
  masses_rate_excess.txt   how much too high the rate of a constant S-factor is with mass numbers:
                           A1 Z1 A2 Z2 (mass numbers) T9, rate(mass numbers)/rate(atomic) - 1
  masses_neutron_1v.txt    n + 12C with atomic masses, sigma = sigma_th v_th / v (3.53 mb at
                           0.0253 eV lab): T9, N_A sigma_th v_th, sigma(E = kT) in mb
  masses_neutron_macs.txt  the same: kT (keV), sigma(E = kT) in mb

Run: /usr/bin/python3 make_masses_cases.py   (from this folder)
"""
import os
from mpmath import mp, mpf, sqrt

from make_physics_cases import rate, mu_of, M_U, C_LIGHT, N_A, K, g, write

mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))


def masses():
    out = {}
    with open(os.path.join(HERE, '..', 'reaction', 'nubase_masses.txt')) as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            name, a, z, excess, mass, two_j = line.split()
            out[name] = mpf(mass)
    return out


def main():
    m = masses()
    S = lambda E: mpf('2e-3')
    rows = [[t, g(rate(t, m['1H'], 1, m['14N'], 7, S))] for t in ['0.01', '0.1', '1']]
    write('masses_p14n_rate.txt',
          '# T9\tN_A<sigma v> of p + 14N, atomic masses, S(E) = 2E-3 MeV b over 0 ... infinity\n',
          rows)

    rows = []
    for (a1, z1, a2, z2, n1, n2) in [(1, 1, 12, 6, '1H', '12C'), (1, 1, 14, 7, '1H', '14N'),
                                      (1, 0, 12, 6, 'n', '12C')]:
        for t in ['0.01', '0.1']:
            whole = rate(t, a1, z1, a2, z2, S)
            atomic = rate(t, m[n1], z1, m[n2], z2, S)
            rows.append([str(a1), str(z1), str(a2), str(z2), t, g(whole / atomic - 1)])
    write('masses_rate_excess.txt',
          '# A1\tZ1\tA2\tZ2\tT9\trate with these mass numbers / rate with atomic masses - 1 '
          '(constant S)\n', rows)

    # 1/v: sigma v = sigma_th v_th at every energy, so the rate is N_A sigma_th v_th, and
    # MACS = <sigma v> / v_T = sigma_th v_th / v(kT) = sigma(kT).
    mu = mu_of(m['n'], m['12C'])
    sigma_th = mpf('3.53e-3')                              # b
    E_th = mpf('0.0253e-6') * m['12C'] / (m['n'] + m['12C'])  # MeV, centre of mass
    v = lambda E: sqrt(2 * E / (mu * M_U)) * C_LIGHT       # fm/s
    one_over_v = N_A * sigma_th * 100 * v(E_th) * mpf('1e-39')
    rows = []
    for t in ['0.01', '0.1', '0.5', '1']:
        kT = mpf(t) / K
        rows.append([t, g(one_over_v), g(sigma_th * v(E_th) / v(kT) * 1000)])
    write('masses_neutron_1v.txt',
          '# T9\tN_A sigma_th v_th\tsigma(E = kT) in mb (= MACS for 1/v)\n', rows)
    rows = [[kT, g(sigma_th * v(E_th) / v(mpf(kT) / 1000) * 1000)] for kT in ['5', '30', '100']]
    write('masses_neutron_macs.txt', '# kT (keV)\tsigma(E = kT) in mb (= MACS for 1/v)\n', rows)


if __name__ == '__main__':
    main()
