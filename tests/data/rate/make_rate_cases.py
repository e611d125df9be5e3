#!/usr/bin/python3
"""Reference results grids of the rate engine, computed independently at high precision.

Implements the reaction quantities, the Gamow window, the simple approximation, the
rectangle-sum non-resonant rate, narrow resonances and Breit-Wigner tails (penetration factors
from mpmath.coulombf / mpmath.coulombg), the weighted polynomial S-factor fit, the linear
interpolation, the analytic rate fits (non-resonant form and multiresonance least squares) and
the fixed-width number formats, all with mpmath at 30 digits.

Writes one plain text table per case, <case>.txt, tab-separated:
  input <key> <values...>       what the user enters
  fitpoint E S dS               a point of the polynomial S-factor fit (all switched on)
  datarow E S [dS]              a row of the data grid (linear interpolation)
  resonance l J E Gp Gg Gtot a Ef lam selected
  fitformula <text>             formula of the S-factor fit (RichTextBox1)
  cell row col <text> [value]   a results cell; the value is empty for headers
  cell? row col <text> value    a number whose text lies within 1E-7 of a rounding boundary
  formula2 / formula4 <text>    formula boxes, CR LF written as \\r\\n
  notice <text>
It also writes quadrature.txt: per non-resonant case and temperature, the relative difference
between the rectangle sum and mpmath.quad of the same integrand over the same window.

Run: /usr/bin/python3 make_rate_cases.py   (from this folder; reads ../../../../shared data only through
the points copied below, so the tables do not depend on files outside tests/data/rate).
"""
import math
import os
from mpmath import mp, mpf, sqrt, exp, log, pi as mpi, coulombf, coulombg, matrix, lu_solve, quad

mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))

# Physical constants of the program (default values of the constants window).
INV_ALPHA = mpf('137.036')
M_U = mpf('931.49386')
HBARC = mpf('197.327')
K = mpf('11.6049')
C_LIGHT = mpf('2.99792458E+23')
N_A = mpf('6.0221E+23')
PI10 = mpf('3.1415926535')     # the digits of pi the rate formulas carry
TWOPI10 = mpf('6.283185307')

T9GRID = ['0.001', '0.002', '0.003', '0.004', '0.005', '0.006', '0.007', '0.008', '0.009',
          '0.010', '0.011', '0.012', '0.013', '0.014', '0.015', '0.016', '0.018', '0.020',
          '0.025', '0.030', '0.040', '0.050', '0.060', '0.070', '0.080', '0.090', '0.10', '0.11',
          '0.12', '0.13', '0.14', '0.15', '0.16', '0.18', '0.20', '0.25', '0.30', '0.35', '0.40',
          '0.45', '0.50', '0.60', '0.70', '0.80', '0.90', '1', '1.25', '1.5', '1.75', '2', '2.5',
          '3', '3.5', '4', '5', '6', '7', '8', '9', '10']


# ----------------------------------------------------------------------------------------------
# Fixed-width formats.

def _round_digits(q):
    """Nearest integer to q (q >= 0) and whether q lies within 1E-7 relative of a half."""
    n = int(mp.nint(q))
    frac = q - mp.floor(q)
    near = abs(frac - mpf('0.5')) < mpf('1e-7') * max(q, 1)
    return n, near


def sci(x, n, lead, trail, width):
    x = mpf(x)
    near = False
    if x == 0:
        mant, e = '0.' + '0' * n, 0
    else:
        ax = abs(x)
        e = int(mp.floor(mp.log10(ax)))
        digits, near = _round_digits(ax / mpf(10) ** e * mpf(10) ** n)
        if digits >= 10 ** (n + 1):
            e += 1
            digits, near = _round_digits(ax / mpf(10) ** e * mpf(10) ** n)
        s = str(digits)
        mant = s[0] + '.' + s[1:]
    body = mant + 'E' + ('-' if e < 0 else '') + '%02d' % abs(e)
    text = ('-' if x < 0 else '') + lead + body + trail
    return fit_width(text, width), near


def fix(x, n, lead, width):
    x = mpf(x)
    digits, near = _round_digits(abs(x) * mpf(10) ** n)
    s = str(digits).rjust(n + 1, '0')
    body = s[:-n] + '.' + s[-n:] if n > 0 else s
    text = ('-' if x < 0 and digits != 0 else ('-' if x < 0 else '')) + lead + body
    return fit_width(text, width), near


def fit_width(text, width):
    return text[:width] if len(text) >= width else ' ' * (width - len(text)) + text


def fmtsci3(x): return sci(x, 3, '  ', ' ', 12)
def fmtsci12(n, x): return sci(x, n, '  ', ' ', 12)
def fmtfix8(n, x): return fix(x, n, '  ', 8)
def fmtsci10(n, x): return sci(x, n, '', ' ', 10)
def fmtfix6(n, x): return fix(x, n, '', 6)


def general(x):
    """General number format: at most 15 significant digits, trailing zeros dropped, an exponent
    ("E-07", "E+15") below 1E-4 and from 1E+15 on, as a user writes numbers."""
    x = float(x)
    if x == 0:
        return '0'
    s = '%.15g' % x
    if 'e' in s:
        mant, ex = s.split('e')
        ex = int(ex)
        s = mant + 'E' + ('-' if ex < 0 else '+') + '%02d' % abs(ex)
    return s


def val(text):
    """The number a results cell shows (blanks between the sign and the digits ignored)."""
    return mpf(text.replace(' ', ''))


# ----------------------------------------------------------------------------------------------
# Reaction quantities.

class Reaction:
    def __init__(self, A1, Z1, A2, Z2, I1, I2):
        A1, Z1, A2, Z2, I1, I2 = (mpf(v) for v in (A1, Z1, A2, Z2, I1, I2))
        self.Z1, self.Z2 = Z1, Z2
        self.mu = A1 * A2 / (A1 + A2)
        self.Kh = HBARC ** 2 / 2 / M_U / self.mu
        self.Ceta = Z1 * Z2 * sqrt(M_U * self.mu / 2) / INV_ALPHA
        self.C2pieta = TWOPI10 * self.Ceta
        self.CE0 = (sqrt(M_U / 2) * PI10 / INV_ALPHA / K) ** (mpf(2) / 3) * \
            ((Z1 * Z2) ** 2 * self.mu) ** (mpf(1) / 3)
        self.Cnr = sqrt((8 / PI10) / M_U * K ** 3) * C_LIGHT * N_A * mpf('1e-37')
        self.Cnar = sqrt(TWOPI10 * K / M_U) ** 3 * HBARC ** 2 * N_A * C_LIGHT * mpf('1e-39')
        self.Csim = sqrt(2 / (self.mu * M_U)) * N_A * C_LIGHT * mpf('1e-37')
        n1, n2 = int(float(A1) + 0.1), int(float(A2) + 0.1)
        s1, s2 = 2 - n1 % 2, 2 - n2 % 2
        self.gI = (s1 * I1 + 1) * (s2 * I2 + 1)
        self.sJ = 2 - (n1 + n2) % 2
        self.B = 3 * K * self.CE0


def exp_d(x):
    """exp(x) as a double holds it: 0 once the result is below the normal doubles."""
    return mpf(0) if x < -708 else exp(x)


def gamow(T, r):
    kT = T / K
    E0 = r.CE0 * T ** (mpf(2) / 3)
    dE0 = 4 * sqrt(E0 * kT / 3)
    tau = 3 * E0 * K / T
    F = T ** (mpf(2) / 3) * exp(tau)
    return E0, dE0, tau, kT, F


# ----------------------------------------------------------------------------------------------
# S-factor curves.

def polyfit(xs, ys, sigmas, m):
    """Weighted least squares y ~ c1 + c2 x + ... + cm x^(m-1), solved at high precision."""
    M = matrix(m, m)
    b = matrix(m, 1)
    for x, y, s in zip(xs, ys, sigmas):
        w = 1 / s ** 2
        for i in range(m):
            b[i] += w * y * x ** i
            for j in range(m):
                M[i, j] += w * x ** (i + j)
    c = lu_solve(M, b)
    return [c[i] for i in range(m)]


def poly(c, x):
    return sum(cj * x ** j for j, cj in enumerate(c))


def interlin(points, E):
    xs, ys = points
    for x, y in zip(xs, ys):
        if abs(x - E) < mpf('1e-6'):
            return y
    n = len(xs)
    # Beyond the data the end value is held.
    if E <= xs[0]:
        return ys[0]
    if E >= xs[-1]:
        return ys[-1]
    i1 = next(j - 1 for j in range(1, n) if xs[j - 1] < E < xs[j])
    return ys[i1] + (ys[i1 + 1] - ys[i1]) * (E - xs[i1]) / (xs[i1 + 1] - xs[i1])


def interpolation_points(rows):
    """Points of the linear interpolation from data rows (E, S, dS) in any order: sorted by
    energy; rows whose energies lie within 1E-6 MeV of the first of their group are one point, at
    the group's mean energy, with S averaged with weights 1/dS^2 (equal weights unless every
    dS of the group is positive)."""
    rows = sorted(((mpf(e), mpf(y), mpf(d)) for e, y, d in rows), key=lambda r: r[0])
    xs, ys = [], []
    i = 0
    while i < len(rows):
        j = i
        while j < len(rows) and rows[j][0] - rows[i][0] < mpf('1e-6'):
            j += 1
        group = rows[i:j]
        weights = [1 / d ** 2 for _, _, d in group] if all(d > 0 for _, _, d in group) \
            else [mpf(1)] * len(group)
        xs.append(sum(e for e, _, _ in group) / len(group))
        ys.append(sum(w * y for w, (_, y, _) in zip(weights, group)) / sum(weights))
        i = j
    return xs, ys


# ----------------------------------------------------------------------------------------------
# Rates.

def simple_rate(T, r, S0, S1, S2):
    E0, dE0, tau, kT, _ = gamow(T, r)
    seff = S0 * (1 + mpf(5) / (12 * tau)) + S1 * (E0 + 35 * kT / 36) + \
        (S2 * E0 / 2) * (E0 + 89 * kT / 36)
    return r.Csim * dE0 * seff * exp(-tau) * kT ** mpf('-1.5')


def rectangle_sum(T, r, sfactor, nw, npts, data_range=None):
    """The rate by the sum of right-endpoint rectangles over the Gamow window, and the share of
    the sum from energies outside data_range (the interpolated data)."""
    E0, dE0, *_ = gamow(T, r)
    Emin = max(E0 - nw * dE0, mpf(0))
    Emax = E0 + nw * dE0
    dE = (Emax - Emin) / npts
    total = outside = mpf(0)
    for j in range(1, npts + 1):
        E = Emin + j * dE
        term = sfactor(E) * exp(-r.C2pieta / sqrt(E) - E * K / T)
        total += term
        if data_range and not (data_range[0] <= E <= data_range[1]):
            outside += term
    return r.Cnr * dE * total / sqrt(r.mu * T ** 3), (outside / total if total else 0)


def nonresonant_rate(T, r, sfactor, nw, npts, kinks=(), data_range=None):
    """The window's rate: the sum with npts points, unless twice the points change it by more
    than 1 %; then the points are doubled until two successive sums agree to 0.1 %. Returns
    (rate, accurate, outside share, points taken or None when npts stood)."""
    E0, dE0, *_ = gamow(T, r)
    Emin = max(E0 - nw * dE0, mpf(0))
    Emax = E0 + nw * dE0
    rate, share = rectangle_sum(T, r, sfactor, nw, npts, data_range)
    previous, _ = rectangle_sum(T, r, sfactor, nw, 2 * npts)
    points = None
    if abs(previous - rate) > mpf('0.01') * abs(previous):
        n = 2 * npts
        while True:
            n *= 2
            nxt, _ = rectangle_sum(T, r, sfactor, nw, n)
            agree = abs(nxt - previous) <= mpf('1e-3') * abs(nxt)
            previous = nxt
            if agree:
                break
        rate, points = previous, n

    def integrand(E):
        return sfactor(E) * exp(-r.C2pieta / sqrt(E) - E * K / T)
    # The same integrand integrated accurately over the same window, split at the data points.
    cuts = sorted({Emin, E0, Emax} | {x for x in kinks if Emin < x < Emax})
    accurate = r.Cnr * quad(integrand, cuts) / sqrt(r.mu * T ** 3)
    return rate, accurate, share, points


def penetration(l, a, E, r):
    rho = a * sqrt(E / r.Kh)
    eta = r.Ceta / sqrt(E)
    F = coulombf(l, eta, rho)
    G = coulombg(l, eta, rho)
    return rho / (F ** 2 + G ** 2)


class Res:
    def __init__(self, l, J, E, Gp, Gg, Gtot, a, Ef, lam, selected=True):
        self.raw = (l, J, E, Gp, Gg, Gtot, a, Ef, lam)
        self.l = int(l)
        self.J, self.Er, self.Gp, self.Gg, self.Gtot, self.a, self.Ef, self.lam = \
            (mpf(v) for v in (J, E, Gp, Gg, Gtot, a, Ef, lam))
        self.selected = selected


def resonant_row(T, r, resonances, c, row, cells):
    E0, dE0, tau, kT, F = gamow(T, r)
    col = c + 2
    total = mpf(0)
    for k in resonances:
        if not k.selected:
            continue
        omega = (r.sJ * k.J + 1) / r.gI
        if k.Er > 0:
            gx = k.Gtot - k.Gp - k.Gg
        elif k.Er < 0:
            gx = k.Gtot - k.Gg
        else:
            gx = k.Gtot
        gx = max(gx, mpf(0))
        tail = mpf(0)
        narrow = mpf(0)
        if k.Gp < 0:
            k.wg = -k.Gp
        else:
            col += 1
            k.wg = omega * k.Gp * k.Gg / (k.Gp + k.Gg + gx)
            if k.Er < 0 or E0 < k.Er - mpf('0.75') * (k.Gp + dE0):
                k.ntail += 1
                eta0 = r.Ceta / sqrt(E0)
                gp0 = k.Gp * penetration(k.l, k.a, E0, r) / k.P
                gg0 = k.Gg * ((E0 - k.Ef) / (k.Er - k.Ef)) ** (2 * k.lam + 1)
                g0 = gx + gp0 + gg0
                S0 = exp(TWOPI10 * eta0) * PI10 * r.Kh * omega * gp0 * gg0 / \
                    ((E0 - k.Er) ** 2 + g0 ** 2 / 4)
                tail = mpf('1e-39') * exp(-3 * E0 * K / T) * sqrt(32 * E0 / (3 * M_U * r.mu)) * \
                    N_A * C_LIGHT * S0 * K / T
                k.tail.append(tail)
            cells.append((row, col, fmtsci12(2, tail), tail))
        if k.Er > 0:
            narrow = k.wg * r.Cnar / (r.mu * T) ** mpf('1.5') * exp_d(-k.Er * K / T)
            col += 1
            cells.append((row, col, fmtsci12(2, narrow), narrow))
        total += tail + narrow
    return total


def calcul(T9s, ys, Fs, m, B):
    c = polyfit(T9s, [F * y for F, y in zip(Fs, ys)], [mpf(1)] * len(ys), m)
    text = fmtsci10(2, c[0])[0] + '/T23*exp(-' + fmtfix6(3, B)[0] + '/T13)' + '\r\n' + '*(1'
    for j in range(1, m):
        ratio = c[j] / c[0]
        text += ('+' if ratio >= 0 else '') + fmtsci10(3, ratio)[0] + '*T^' + str(j)
    text += ')' + '\r\n' + '\r\n'
    return c, text


def lsq(rows, ys):
    m = len(rows[0])
    M = matrix(m, m)
    b = matrix(m, 1)
    for A, y in zip(rows, ys):
        for i in range(m):
            b[i] += A[i] * y
            for j in range(m):
                M[i, j] += A[i] * A[j]
    c = lu_solve(M, b)
    return [c[i] for i in range(m)]


# ----------------------------------------------------------------------------------------------
# One case: build the grid as the engine does and write the table.

def run_case(name, inputs, method, reaction, grid, S=None, sfactor=None, nw=3, npts=100,
             degree=3, resonances=(), fit_each=True, extra=(), quad_rows=None, kinks=(),
             data_range=None):
    r = Reaction(*reaction)
    cells = [(1, 1, 'T9', None), (1, 2, 'Eg', None), (1, 3, 'De', None)]
    c = 4
    cells += [(1, c, 'Rate', None), (1, c + 1, 'Test fit', None), (1, c + 2, 'Accuracy', None)]
    col = c + 3
    for k in resonances:
        k.ntail, k.tail = 0, []
        if not k.selected:
            continue
        k.P = penetration(k.l, k.a, k.Er, r) if (k.Er > 0 and k.a > 0) else mpf('0.5')
        if k.Gp >= 0:
            cells.append((1, col, 'Tail ', None))
            col += 1
        if k.Er > 0:
            cells.append((1, col, general(float(k.raw[2])) + ' MeV', None))
            col += 1
    rates, Fs, Ts = [], [], []
    outside_T, refined_T, most_points = [], [], 0
    for i, (Tfloat, Ttext) in enumerate(grid, start=1):
        T = mpf(Tfloat)
        E0, dE0, tau, kT, F = gamow(T, r)
        Ts.append(T)
        Fs.append(F)
        cells.append((i + 1, 1, (general(Tfloat), False), T))
        cells.append((i + 1, 2, fmtfix8(3, E0), E0))
        cells.append((i + 1, 3, fmtfix8(3, dE0), dE0))
        if method == 4:
            rate = simple_rate(T, r, *S)
        elif method == 0:
            rate, accurate, share, points = nonresonant_rate(T, r, sfactor, nw, npts, kinks,
                                                             data_range)
            quad_rows.append((name, Ttext, float((rate - accurate) / accurate)))
            if share > mpf('0.01'):
                outside_T.append(Tfloat)
            if points:
                refined_T.append(Tfloat)
                most_points = max(most_points, points)
        else:
            rate = resonant_row(T, r, resonances, c, i + 1, cells)
        rates.append(rate)
        cells.append((i + 1, c, fmtsci12(2, rate), rate))
    formula2 = formula4 = None
    notices = []
    def t_list(ts):
        names = [general(float(t)) for t in ts]
        return 'T9 = ' + (names[0] if len(names) == 1 else
                          ', '.join(names[:-1]) + ' and ' + names[-1])
    if outside_T:
        notices.append('At %s more than 1 %% of the rate comes from energies outside the data '
                       '(%s to %s MeV), where the interpolation holds the S-factor at its end '
                       'value; these rows are marked.'
                       % (t_list(outside_T), general(float(data_range[0])),
                          general(float(data_range[1]))))
    if refined_T:
        notices.append('At %s the integral changed by more than 1 %% with twice the %d points; '
                       'the rate there was computed with up to %d points, to 0.1 %%.'
                       % (t_list(refined_T), npts, most_points))
    negative = [Ttext for (Tfloat, Ttext), y in zip(grid, rates) if y < 0]
    if method == 0 and negative:
        notices.append('The rate is negative at %d %s, the first at T9 = %s: the S-factor curve '
                       'is negative in the Gamow window there (a fit, or the linear interpolation '
                       'extended beyond the measured energies).'
                       % (len(negative), 'temperature' if len(negative) == 1 else 'temperatures',
                          general(float(negative[0]))))
    shown = [val(fmtsci12(2, y)[0]) for y in rates]
    fits = None
    if method == 0:
        coef, formula2 = calcul(Ts, rates, Fs, degree + 1, r.B)
        fits = [poly(coef, T) / F for T, F in zip(Ts, Fs)]
    elif method == 1:
        formula4 = ''
        narrow = [mpf(0)] * len(Ts)
        tailfit = [mpf(0)] * len(Ts)
        for k in resonances:
            if not k.selected:
                continue
            if k.Er > 0:
                T0 = mpf('19.92') * sqrt(k.Er ** 3 / r.mu) / (r.Z1 * r.Z2)
                W = k.wg * r.Cnar / r.mu ** mpf('1.5')
                formula4 += general(float(k.raw[2])) + ' MeV : T0=' + fmtfix6(2, T0)[0] + ' MeV' + \
                    '\r\n' + 'Na<sv>=' + fmtsci10(2, W)[0] + '/T32*exp(-' + \
                    fmtfix6(3, K * k.Er)[0] + '/T)' + '\r\n'
                narrow = [n + W * T ** mpf('-1.5') * exp_d(-K * k.Er / T) for n, T in zip(narrow, Ts)]
            if fit_each and k.ntail > 3:
                formula4 += 'tail='
                cc, text = calcul(Ts[:k.ntail], k.tail, Fs[:k.ntail], 3, r.B)
                formula4 += text
                for i in range(k.ntail):
                    tailfit[i] += (cc[0] + cc[1] * Ts[i] + cc[2] * Ts[i] ** 2) / Fs[i]
        if not fit_each:
            cc = lsq([(1, log(T), 1 / T) for T in Ts], [log(n) for n in narrow])
            formula4 += 'Multiresonance' + '\r\n' + fmtsci10(3, exp(cc[0]))[0] + '*T^' + \
                fmtfix6(3, cc[1])[0] + '*exp(' + fmtfix6(3, cc[2])[0] + '/T)'
            narrow = [exp(cc[0] + cc[1] * log(T) + cc[2] / T) for T in Ts]
        fits = [n + t for n, t in zip(narrow, tailfit)]
    if fits is not None:
        # Rows where the analytic fit misses the computed rate by more than 10 % (the accuracy
        # measure of the grid, on the unrounded rate): the formula does not hold there, and its
        # text says so.
        off = []
        for (Tfloat, Ttext), y, f in zip(grid, rates, fits):
            if method == 1 and not y > 0:
                continue
            if y + f != 0 and abs(2 * (y - f) / (y + f)) > mpf('0.1'):
                off.append(Tfloat)
        if off:
            words = ('NOT VALID at %s: the analytic fit is off the rate by more than 10 %% there '
                     '(rows marked); do not use the formula at these temperatures.' % t_list(off))
            if formula2 is not None:
                formula2 += words + '\r\n'
            if formula4:
                formula4 += '\r\n' + words + '\r\n'
        for i, (y, f) in enumerate(zip(shown, fits), start=1):
            if method == 1 and not y > 0:
                acc = mpf(0)
            else:
                acc = abs(2 * (y - f) / (y + f))
            cells.append((i + 1, c + 1, fmtsci12(2, f), f))
            cells.append((i + 1, c + 2, fmtsci12(1, acc), acc))

    with open(os.path.join(HERE, name + '.txt'), 'w') as out:
        out.write('# %s: expected results grid, made by make_rate_cases.py (mpmath, 30 digits)\n'
                  % name)
        out.write('input\tmethod\t%d\n' % method)
        for line in inputs:
            out.write('\t'.join(str(v) for v in line) + '\n')
        for line in extra:
            out.write('\t'.join(str(v) for v in line) + '\n')
        for k in resonances:
            out.write('resonance\t' + '\t'.join(str(v) for v in k.raw) + '\t%d\n' % k.selected)
        for row, col, text, value in cells:
            if value is None:
                out.write('cell\t%d\t%d\t%s\t\n' % (row, col, text))
            else:
                t, near = text
                out.write('%s\t%d\t%d\t%s\t%s\n' % ('cell?' if near else 'cell', row, col, t,
                                                     mp.nstr(value, 17)))
        if formula2 is not None:
            out.write('formula2\t' + formula2.replace('\r', '\\r').replace('\n', '\\n') + '\n')
        if formula4 is not None:
            out.write('formula4\t' + formula4.replace('\r', '\\r').replace('\n', '\\n') + '\n')
        for n in notices:
            out.write('notice\t' + n + '\n')


def standard_grid():
    return [(float(t), t) for t in T9GRID]


def regular_grid(n, start, step):
    return [(float(start) + (i - 1) * float(step), general(float(start) + (i - 1) * float(step)))
            for i in range(1, n + 1)]


C12PG = ('1', '1', '12', '6', '1', '0')     # p + 12C: A1 Z1 A2 Z2 I1 I2 (I1 = 1/2 doubled)
HE3AG = ('4', '2', '3', '2', '0', '1')      # alpha + 3He (I2 = 1/2 doubled)

# Points of c12pg_rolfs1974.dat below the 0.42 MeV resonance (E, S, dS in MeV, MeV b).
ROLFS = [('0.130154', '0.00234142', '0.00144624'), ('0.175385', '0.00350379', '0.00048567'),
         ('0.192923', '0.00313385', '0.000271791'), ('0.225231', '0.00335289', '0.000478046'),
         ('0.229846', '0.00427875', '0.000596394'), ('0.252', '0.00528498', '0.000735373'),
         ('0.267692', '0.00630172', '0.000878153'), ('0.279692', '0.00631353', '0.000878663'),
         ('0.286154', '0.00779197', '0.00108254'), ('0.304615', '0.00891165', '0.00125188')]


def reaction_inputs(rec, grid_kind, n=0, start='', step=''):
    lines = [('input', 'reaction') + tuple(rec)]
    if grid_kind == 'standard':
        lines.append(('input', 'grid', 'standard'))
    else:
        lines.append(('input', 'grid', 'regular', n, start, step))
    return lines


def main():
    import sys
    import time
    only = sys.argv[1:]
    quad_rows = []
    global run_case
    plain_run = run_case

    def run_case(name, *args, **kwargs):
        if only and name not in only:
            return
        start = time.time()
        plain_run(name, *args, **kwargs)
        print('%s: %.1f s' % (name, time.time() - start))
    # Simple approximation, 12C(p,g) on the standard grid.
    S = ('1.34E-3', '2.6E-3', '8.3E-2')
    run_case('c12pg_simple_standard',
             reaction_inputs(C12PG, 'standard') + [('input', 'S', *S)], 4, C12PG,
             standard_grid(), S=[mpf(v) for v in S])
    # Simple approximation, 3He(a,g) on a regular grid.
    S = ('5.4E-4', '-3.1E-4', '4.4E-4')
    run_case('he3ag_simple_regular',
             reaction_inputs(HE3AG, 'regular', 25, '0.01', '0.08') + [('input', 'S', *S)], 4,
             HE3AG, regular_grid(25, '0.01', '0.08'), S=[mpf(v) for v in S])
    # Non-resonant from a polynomial fit (order 2, of S) of the 12C(p,g) points.
    xs = [mpf(p[0]) for p in ROLFS]
    ys = [mpf(p[1]) for p in ROLFS]
    ss = [mpf(p[2]) for p in ROLFS]
    coef = polyfit(xs, ys, ss, 3)
    text = 'S(E)=' + fmtsci3(coef[0])[0] + ''.join(
        ('+' if cj >= 0 else '') + fmtsci3(cj)[0] + 'E^' + str(j) for j, cj in
        enumerate(coef) if j > 0)
    run_case('c12pg_nonres_polyfit',
             reaction_inputs(C12PG, 'standard') +
             [('input', 'nonres', '3', '100', '3'), ('input', 'fit', '2', '0')],
             0, C12PG, standard_grid(), sfactor=lambda E: poly(coef, E), degree=3,
             extra=[('fitpoint',) + p for p in ROLFS] + [('fitformula', text)],
             quad_rows=quad_rows)
    # Same reaction, log fit of order 1, on a regular grid, degree of fit 2.
    lys = [log(y) for y in ys]
    lss = [s / y for s, y in zip(ss, ys)]
    lcoef = polyfit(xs, lys, lss, 2)
    ltext = 'S(E)=Exp(' + fmtsci3(lcoef[0])[0] + ('+' if lcoef[1] >= 0 else '') + \
        fmtsci3(lcoef[1])[0] + 'E^1' + ' )'
    run_case('c12pg_nonres_logfit_regular',
             reaction_inputs(C12PG, 'regular', 30, '0.02', '0.05') +
             [('input', 'nonres', '4', '150', '2'), ('input', 'fit', '1', '1')],
             0, C12PG, regular_grid(30, '0.02', '0.05'),
             sfactor=lambda E: exp(poly(lcoef, E)), nw=4, npts=150, degree=2,
             extra=[('fitpoint',) + p for p in ROLFS] + [('fitformula', ltext)],
             quad_rows=quad_rows)
    # Non-resonant from the linear interpolation of the 12C(p,g) points.
    points = (xs, ys)
    run_case('c12pg_nonres_interpolation',
             reaction_inputs(C12PG, 'standard') +
             [('input', 'nonres', '3', '100', '3'), ('input', 'interpolation', '0')],
             0, C12PG, standard_grid(), sfactor=lambda E: interlin(points, E), degree=3,
             extra=[('datarow', p[0], p[1]) for p in ROLFS], quad_rows=quad_rows,
             kinks=xs, data_range=(xs[0], xs[-1]))
    # The same interpolation from two data sets that overlap in energy (the 0 degree set, then
    # part of the 90 degree set of the same paper) and a point at an energy of the first set:
    # the energies do not increase down the grid.
    sets = ROLFS[:6] + [('0.139385', '0.0018535', '0.00107125'),
                        ('0.182769', '0.00260484', '0.000358952'),
                        ('0.198462', '0.00266701', '0.000417831'),
                        ('0.222462', '0.00342816', '0.00048474'),
                        ('0.252', '0.0049', '0.0004')]
    sorted_points = interpolation_points(sets)
    run_case('c12pg_nonres_interpolation_sets',
             reaction_inputs(C12PG, 'standard') +
             [('input', 'nonres', '3', '100', '3'), ('input', 'interpolation', '0')],
             0, C12PG, standard_grid(), sfactor=lambda E: interlin(sorted_points, E), degree=3,
             extra=[('datarow',) + p for p in sets], quad_rows=[], kinks=sorted_points[0],
             data_range=(sorted_points[0][0], sorted_points[0][-1]))
    # Resonant 12C(p,g): the 0.4224 MeV s-wave resonance (13N 1/2+ at 2.365 MeV, E1 to the
    # ground state at -1.944 MeV), a subthreshold state and a resonance given by its strength.
    res = [Res('0', '1', '0.4224', '0.0335', '0.67E-6', '0.0335', '4.1', '-1.944', '1'),
           Res('1', '3', '-0.3', '0.02', '1E-6', '0', '4.1', '-1.944', '1'),
           Res('2', '5', '1.56', '-8.4E-6', '0', '0', '0', '0', '0')]
    # A regular grid from T9 = 0.1, where the 0.42 MeV resonance goes from tail to narrow term.
    run_case('c12pg_resonant_each',
             reaction_inputs(C12PG, 'regular', 20, '0.1', '0.05') +
             [('input', 'nonres', '3', '100', '3'), ('input', 'fiteach', '1')],
             1, C12PG, regular_grid(20, '0.1', '0.05'), resonances=res, fit_each=True)
    # Resonant 3He(a,g): 7Be 7/2- level (Er = 2.98 MeV, f-wave), a subthreshold 1/2- state and
    # a strength; multiresonance fit above T9 = 0.5 where the narrow sum does not underflow.
    res = [Res('3', '7', '2.98', '0.175', '1.2E-6', '0.175', '4.0', '-1.586', '1'),
           Res('1', '1', '-1.16', '0.5', '1E-7', '0', '4.0', '-1.586', '1'),
           Res('1', '5', '4.2', '-2E-5', '0', '0', '0', '0', '0'),
           Res('3', '5', '5.1', '1.0', '1E-6', '1.0', '4.0', '0', '1', selected=False)]
    run_case('he3ag_resonant_multi',
             reaction_inputs(HE3AG, 'regular', 20, '0.5', '0.5') +
             [('input', 'nonres', '3', '100', '3'), ('input', 'fiteach', '0')],
             1, HE3AG, regular_grid(20, '0.5', '0.5'), resonances=res, fit_each=False)

    if only:
        return
    with open(os.path.join(HERE, 'quadrature.txt'), 'w') as out:
        out.write('# case\tT9\t(rectangle sum - mpmath.quad)/mpmath.quad, same integrand and window\n')
        for name, T, d in quad_rows:
            out.write('%s\t%s\t%.6e\n' % (name, T, d))


if __name__ == '__main__':
    main()
