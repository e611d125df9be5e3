#!/usr/bin/env python3
# Reference Clebsch-Gordan coefficients and 6-j symbols from sympy.physics.wigner (exact
# rational/surd values, printed to 20 significant digits); writes coupling_reference.txt.
# Arguments are doubled (2j, 2m). Lines: "CG j1x2 j2x2 Jx2 m1x2 m2x2 Mx2 value" and
# "6J a b c d e f value".
#   CG : every allowed coefficient with j1, j2 <= 2 (doubled <= 4), plus a few with j up to 6;
#   6J : every symbol with doubled arguments <= 4 that satisfies the four triangle rules
#        (including the ones that vanish accidentally), plus large ones up to j = 10.
from itertools import product
from sympy import Rational, N
from sympy.physics.wigner import clebsch_gordan, wigner_6j


def half(n):
    return Rational(n, 2)


def triad(a, b, c):
    return abs(a - b) <= c <= a + b and (a + b + c) % 2 == 0


def cg_cases():
    for j1, j2 in product(range(5), repeat=2):
        for J in range(abs(j1 - j2), j1 + j2 + 1, 2):
            for m1 in range(-j1, j1 + 1, 2):
                for m2 in range(-j2, j2 + 1, 2):
                    if abs(m1 + m2) <= J:
                        yield j1, j2, J, m1, m2, m1 + m2
    for args in ((12, 8, 10, 2, -4, -2), (12, 12, 0, 6, -6, 0), (9, 7, 8, 3, -1, 2),
                 (12, 12, 24, 12, 12, 24), (11, 5, 12, -3, 1, -2)):
        yield args


def sixj_cases():
    for a, b, c, d, e, f in product(range(5), repeat=6):
        if triad(a, b, c) and triad(c, d, e) and triad(b, d, f) and triad(a, f, e):
            yield a, b, c, d, e, f
    for args in ((16, 16, 16, 16, 16, 16), (20, 20, 20, 20, 20, 20), (20, 18, 16, 14, 12, 10),
                 (19, 17, 10, 15, 13, 8), (12, 8, 8, 12, 8, 8)):
        yield args


def main():
    with open("coupling_reference.txt", "w") as out:
        out.write("# doubled arguments, exact values from sympy.physics.wigner (coupling_reference.py)\n")
        for j1, j2, J, m1, m2, M in cg_cases():
            v = clebsch_gordan(half(j1), half(j2), half(J), half(m1), half(m2), half(M))
            out.write(f"CG {j1} {j2} {J} {m1} {m2} {M} {N(v, 20)}\n")
        for a, b, c, d, e, f in sixj_cases():
            v = wigner_6j(half(a), half(b), half(c), half(d), half(e), half(f))
            out.write(f"6J {a} {b} {c} {d} {e} {f} {N(v, 20)}\n")


if __name__ == "__main__":
    main()
