#!/usr/bin/env python3
# Nodes x_i and weights w_i*exp(x_i) of the 24-point Gauss-Laguerre rule (weight e^-x on [0, inf)),
# computed at 50 digits with mpmath and printed to 17 significant digits for the quadrature table
# of the Whittaker function. The nodes are the zeros of the Laguerre polynomial L_24; the weights
# are x_i / ((n+1)^2 L_{n+1}(x_i)^2).
from mpmath import mp, laguerre, polyroots, exp, mpf, findroot, diff

mp.dps = 50
n = 24

def L(k, x):
    return laguerre(k, 0, x)

# Coefficients of L_n: sum_k (-1)^k C(n,k) x^k / k!
from mpmath import binomial, factorial
coeffs = [(-1) ** k * binomial(n, k) / factorial(k) for k in range(n, -1, -1)]
roots = sorted(mp.re(r) for r in polyroots(coeffs, maxsteps=500, extraprec=400))
roots = [findroot(lambda x: L(n, x), r) for r in roots]
for x in roots:
    w = x / ((n + 1) ** 2 * L(n + 1, x) ** 2)
    print(mp.nstr(x, 17, min_fixed=-1, max_fixed=4), mp.nstr(w * exp(x), 17, min_fixed=-1, max_fixed=4))
