#!/usr/bin/env python3
# Independent references for the linear least-squares solver: polynomial fits
# y ~ c1 + c2 x + ... + cm x^(m-1), weighted and unweighted, of every order 0 ... 9.
# Each case minimises sum ((y - poly(x)) / sigma)^2; the reference solves the normal equations
# in mpmath at 60 digits from the exact binary values of the data (the doubles the test reads),
# so rounding in the reference is far below the tolerances of the test.
#
# Writes least_squares_reference.txt, one case per line:
#   name m n x(1..n) y(1..n) sigma(1..n) c(1..m) chi2 dc(1..m)
# where dc(j) = sqrt(Cov(j,j)) and Cov = (V^T W V)^-1 with W = diag(1/sigma^2). sigma = 1 in the
# unweighted cases.
from mpmath import mp, mpf, matrix, lu_solve, inverse, sqrt

mp.dps = 60

def reference(xs, ys, sig, m):
    X = [mpf(v) for v in xs]
    Y = [mpf(v) for v in ys]
    S = [mpf(v) for v in sig]
    n = len(X)
    V = matrix(n, m)
    for i in range(n):
        for j in range(m):
            V[i, j] = X[i] ** j / S[i]
    b = matrix([Y[i] / S[i] for i in range(n)])
    N = V.T * V
    c = lu_solve(N, V.T * b)
    cov = inverse(N)
    chi2 = sum(((Y[i] - sum(c[j] * X[i] ** j for j in range(m))) / S[i]) ** 2 for i in range(n))
    return [c[j] for j in range(m)], chi2, [sqrt(cov[j, j]) for j in range(m)]

def poly(coef, x):
    return sum(cj * x ** j for j, cj in enumerate(coef))

# Ten energies 0.1 ... 1.0 MeV, as a user's S-factor data would span, and twelve uneven ones.
ten = [0.1 * k for k in range(1, 11)]
twelve = [0.05, 0.11, 0.2, 0.32, 0.5, 0.71, 0.9, 1.2, 1.55, 2.0, 2.4, 3.0]
sigma10 = [0.05 + 0.01 * (k % 4) for k in range(10)]
sigma12 = [0.02 * (1 + k % 3) for k in range(12)]
line = [2.5, -1.2]
# A polynomial of degree d: coefficients with alternating signs and falling size.
def degree_coefficients(d):
    return [(-1) ** j * (j + 1) / 2.0 ** j for j in range(d + 1)]
# A fixed, irregular perturbation, so that chi2 and the covariance are not trivial.
wiggle12 = [0.013, -0.021, 0.008, 0.017, -0.011, -0.004, 0.019, -0.016, 0.006, -0.009, 0.012, -0.003]

cases = []
for order in range(10):
    m = order + 1
    y = [float(poly(line, mpf(x))) for x in ten]
    cases.append((f"line_order{order}", m, ten, y, [1.0] * 10))
    cases.append((f"line_order{order}_weighted", m, ten, y, sigma10))
    coef = degree_coefficients(order)
    y = [float(poly(coef, mpf(x))) for x in twelve]
    cases.append((f"poly{order}_order{order}", m, twelve, y, [1.0] * 12))
    cases.append((f"poly{order}_order{order}_weighted", m, twelve, y, sigma12))
    y = [float(poly(coef, mpf(x)) + w) for x, w in zip(twelve, wiggle12)]
    cases.append((f"poly{order}_perturbed_order{order}_weighted", m, twelve, y, sigma12))

with open("least_squares_reference.txt", "w") as out:
    out.write("# name m n x(1..n) y(1..n) sigma(1..n) c(1..m) chi2 dc(1..m)"
              "  (least_squares_reference.py, mpmath 60 digits)\n")
    for name, m, xs, ys, sig in cases:
        c, chi2, dc = reference(xs, ys, sig, m)
        fields = [name, str(m), str(len(xs))]
        fields += [repr(float(v)) for v in xs + ys + sig]
        fields += [mp.nstr(v, 25) for v in c + [chi2] + dc]
        out.write(" ".join(fields) + "\n")
