#!/usr/bin/env python3
# Independent references for the Gamma function (mpmath, 30 digits) and for one weighted
# least-squares polynomial fit (normal equations solved exactly in rationals with sympy).
# Writes gamma_reference.txt ("x Gamma(x)") and polyfit_reference.txt.
from mpmath import mp, mpf, gamma
from sympy import Matrix, Rational, N

mp.dps = 30
with open("gamma_reference.txt", "w") as out:
    out.write("# x Gamma(x)  (mpmath, 30 digits; gamma_polyfit_reference.py)\n")
    for x in ("1e-7", "1e-6", "0.01", "0.1", "0.25", "0.5", "0.999", "1", "1.5", "2.5", "3",
              "3.7", "5", "7.25", "10.3", "20.5", "50.5", "100.1", "170.5"):
        out.write(f"{x} {mp.nstr(gamma(mpf(x)), 20)}\n")

# Quadratic fit y = c1 + c2 x + c3 x^2 with uncertainties sigma: minimise
# sum ((y - poly(x)) / sigma)^2, i.e. solve (V^T W V) c = V^T W y exactly.
xs = [Rational(v) for v in ("0.1", "0.5", "1.2", "2", "2.5", "3.3", "4")]
ys = [Rational(v) for v in ("1.05", "1.9", "2.2", "4.1", "5.3", "8.2", "10.9")]
sig = [Rational(v) for v in ("0.1", "0.2", "0.1", "0.3", "0.2", "0.5", "0.4")]
m = 3
V = Matrix([[x ** k for k in range(m)] for x in xs])
W = Matrix.diag(*[1 / s ** 2 for s in sig])
c = (V.T * W * V).LUsolve(V.T * W * Matrix(ys))
with open("polyfit_reference.txt", "w") as out:
    out.write("# weighted quadratic fit: lines 'point x y sigma' and 'coef value' (exact, sympy)\n")
    for x, y, s in zip(xs, ys, sig):
        out.write(f"point {N(x, 20)} {N(y, 20)} {N(s, 20)}\n")
    for v in c:
        out.write(f"coef {N(v, 20)}\n")
