#!/usr/bin/python3
"""Reference rates for the physics that the rate window's tables of cases do not hold, computed
with mpmath at 30 digits directly from the definition

    N_A<sigma v> = N_A sqrt(8 / (pi mu)) (kT)^(-3/2) Int_0^inf sigma(E) E exp(-E/kT) dE,
    sigma(E) = S(E) exp(-2 pi eta(E)) / E,

with the program's physical constants (reduced mass from the masses as entered), not from the
program's own prefactors or window rules.

Writes, tab-separated, one table per case:
  physics_constant_s.txt      p + 14N with a constant S-factor (the hand-over test)
  physics_neutron.txt         n + 12C: 1/v cross section, and constant S = sigma E
  physics_identical.txt       12C + 12C narrow resonance: omega gamma with (1 + delta_12)
  physics_resonance_curve.txt a curve holding a narrow resonance: quad of its interpolation

Run: /usr/bin/python3 make_physics_cases.py   (from this folder)
"""
import os
from mpmath import mp, mpf, sqrt, exp, pi, quad, inf

mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))

INV_ALPHA = mpf('137.036')
M_U = mpf('931.49386')        # MeV
HBARC = mpf('197.327')        # MeV fm
K = mpf('11.6049')            # T9 per MeV
C_LIGHT = mpf('2.99792458E+23')  # fm/s
N_A = mpf('6.0221E+23')


def mu_of(A1, A2):
    return mpf(A1) * mpf(A2) / (mpf(A1) + mpf(A2))


def eta(E, Z1, Z2, mu):
    # eta = Z1 Z2 alpha / (v/c), v/c = sqrt(2E / (mu m_u))
    return Z1 * Z2 / INV_ALPHA / sqrt(2 * E / (mu * M_U))


def rate(T9, A1, Z1, A2, Z2, S, lo=0, hi=inf, cuts=()):
    """N_A<sigma v> in cm^3 mol^-1 s^-1 for an S-factor S(E) in MeV b."""
    mu = mu_of(A1, A2)
    kT = mpf(T9) / K
    v_factor = sqrt(8 / (pi * mu * M_U)) * C_LIGHT  # sqrt(8/(pi m)) c^... in fm/s per sqrt(MeV)

    def integrand(E):
        if E == 0:
            return mpf(0)
        g = exp(-2 * pi * eta(E, Z1, Z2, mu)) if Z1 * Z2 else 1
        return S(E) * g * exp(-E / kT)
    # The integrand is a narrow peak (the Gamow peak at E0 = (b kT / 2)^(2/3) with b = 2 pi eta
    # sqrt(E), or the Maxwell-Boltzmann factor at kT): quad is split around it, or it misses it.
    b = 2 * pi * eta(mpf(1), Z1, Z2, mu) if Z1 * Z2 else 0
    peak = (b * kT / 2) ** (mpf(2) / 3) if b else kT
    scale = [peak * f for f in (0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 5, 10, 30)]
    inner = sorted({mpf(c) for c in list(cuts) + scale if mpf(lo) < c < hi})
    pts = [mpf(lo)] + inner + [hi]
    integral = quad(integrand, pts)  # MeV b MeV
    # sigma v in fm^2 fm/s: 1 b = 100 fm^2; then fm^3 -> cm^3 is 1E-39
    return N_A * v_factor * kT ** mpf(-1.5) * integral * 100 * mpf('1e-39')


def narrow(T9, A1, A2, omega_gamma, Er):
    """N_A<sigma v> = N_A (2 pi / (mu m_u kT))^(3/2) hbar^2 omega gamma exp(-Er/kT), in the
    program's units (hbar c in MeV fm, c in fm/s)."""
    mu = mu_of(A1, A2)
    kT = mpf(T9) / K
    return N_A * (2 * pi / (mu * M_U * kT)) ** mpf(1.5) * HBARC ** 2 * C_LIGHT * \
        omega_gamma * exp(-Er / kT) * mpf('1e-39')


def write(name, header, rows):
    with open(os.path.join(HERE, name), 'w') as f:
        f.write(header)
        for r in rows:
            f.write('\t'.join(r) + '\n')


def g(x):
    return mp.nstr(x, 20)


def main():
    # p + 14N (mass numbers, as the shipped n14pg document has them), S = 2E-3 MeV b.
    rows = [[t, g(rate(t, 1, 1, 14, 7, lambda E: mpf('2e-3')))]
            for t in ['0.01', '0.05', '0.1', '0.5', '1', '3']]
    write('physics_constant_s.txt',
          '# T9\tN_A<sigma v> of p + 14N with S(E) = 2E-3 MeV b over 0 ... infinity\n', rows)

    # n + 12C. 1/v capture: sigma = sigma_th v_th / v with sigma_th = 3.53 mb at v_th for
    # E_th = 0.0253 eV (lab) -> E_cm = 0.0253 eV * 12/13; the rate is N_A sigma_th v_th.
    A1, A2 = mpf(1), mpf(12)
    mu = mu_of(A1, A2)
    sigma_th = mpf('3.53e-3')  # b
    E_th = mpf('0.0253e-6') * A2 / (A1 + A2)  # MeV, centre of mass
    v_th = sqrt(2 * E_th / (mu * M_U)) * C_LIGHT  # fm/s
    one_over_v = N_A * sigma_th * 100 * v_th * mpf('1e-39')

    def s_1v(E):  # S = sigma E with sigma = sigma_th sqrt(E_th / E)
        return sigma_th * sqrt(E_th / E) * E
    rows = []
    for t in ['0.001', '0.01', '0.1', '1']:
        rows.append(['1/v', t, g(rate(t, 1, 0, 12, 6, s_1v)), g(one_over_v)])
    # Constant S = 1E-4 MeV b (sigma proportional to 1/E): the integral is S kT exactly.
    for t in ['0.01', '0.1', '1']:
        kT = mpf(t) / K
        exact = N_A * sqrt(8 / (pi * mu * M_U)) * C_LIGHT * kT ** mpf(-1.5) * \
            mpf('1e-4') * kT * 100 * mpf('1e-39')
        rows.append(['constS', t, g(rate(t, 1, 0, 12, 6, lambda E: mpf('1e-4'))), g(exact)])
    write('physics_neutron.txt',
          '# kind\tT9\tquad over 0...inf\tclosed form (1/v: N_A sigma_th v_th; constant S: '
          'N_A sqrt(8/(pi mu)) S (kT)^(-1/2))\n', rows)

    # 12C + 12C: a narrow 2+ resonance at 2.0 MeV with Gp = 1E-6 MeV, Gg = 1E-8 MeV (made up).
    # omega = (2J + 1) (1 + delta_12) / ((2 j1 + 1)(2 j2 + 1)) = 5 * 2 = 10.
    Gp, Gg = mpf('1e-6'), mpf('1e-8')
    og = 10 * Gp * Gg / (Gp + Gg)
    rows = [[t, g(narrow(t, 12, 12, og, mpf('2.0')))] for t in ['0.5', '1', '2', '5']]
    write_resonance_curve()
    write('physics_identical.txt',
          '# T9\tnarrow rate of 12C + 12C, J = 2, Er = 2 MeV, Gp = 1E-6, Gg = 1E-8 MeV, '
          'omega = 10\n', rows)


def resonance_curve():
    """p + 12C (mass numbers): a flat 1.5E-3 MeV b with a Breit-Wigner peak of 35 keV at 0.42 MeV,
    tabulated every 5 keV from 0.05 to 2 MeV, as a linear interpolation (the end values held)."""
    xs = [mpf('0.05') + mpf('0.005') * k for k in range(391)]
    ys = [mpf('1.5e-3') + mpf('0.3') * (mpf('0.0175') ** 2) / ((x - mpf('0.42')) ** 2 +
                                                            mpf('0.0175') ** 2) for x in xs]
    return xs, ys


def interpolate(xs, ys, E):
    if E <= xs[0]:
        return ys[0]
    if E >= xs[-1]:
        return ys[-1]
    for j in range(1, len(xs)):
        if E <= xs[j]:
            return ys[j - 1] + (ys[j] - ys[j - 1]) * (E - xs[j - 1]) / (xs[j] - xs[j - 1])


def gamow_window(T9, Z1, Z2, A1, A2, widths=3):
    """E0 = (b kT / 2)^(2/3) and the 1/e width 4 sqrt(E0 kT / 3): the window E0 +- widths
    Delta over which the program integrates."""
    mu = mu_of(A1, A2)
    kT = mpf(T9) / K
    b = 2 * pi * eta(mpf(1), Z1, Z2, mu)
    E0 = (b * kT / 2) ** (mpf(2) / 3)
    delta = 4 * sqrt(E0 * kT / 3)
    return max(E0 - widths * delta, mpf(0)), E0 + widths * delta


def write_resonance_curve():
    xs, ys = resonance_curve()
    rows = [['point', mp.nstr(x, 17), mp.nstr(y, 17)] for x, y in zip(xs, ys)]
    for t in ['0.3', '1', '2', '3', '5']:
        lo, hi = gamow_window(t, 1, 6, 1, 12)
        cuts = [x for x in xs if lo < x < hi]
        rows.append(['rate', t, g(rate(t, 1, 1, 12, 6, lambda E: interpolate(xs, ys, E),
                                       lo=lo, hi=hi, cuts=cuts))])
    write('physics_resonance_curve.txt',
          '# point E S: the tabulated curve; rate T9 N_A<sigma v>: mpmath quad of its linear '
          'interpolation over the Gamow window E0 +- 3 Delta (p + 12C, mass numbers)\n', rows)


if __name__ == '__main__':
    main()
