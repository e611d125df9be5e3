#!/usr/bin/python3
"""Reference summary of a small set of rates, by numpy and scipy.

Writes summary_reference.txt beside this script: the rates (one line "rate x"), then the
0.16, 0.50 and 0.84 quantiles (numpy's linear interpolation between order statistics), the mean
and standard deviation (n - 1) of ln rate, and the Anderson-Darling statistic A^2 of ln rate
against a normal law of estimated mean and variance (scipy.stats.anderson, without small-sample
factor).
"""
import os
import numpy as np
from scipy import stats

# 25 rates: a skewed set (exp of a chi^2-like spread) so that A^2 is far from 0.
z = np.array([0.31, -1.2, 0.05, 2.4, -0.4, 0.9, 1.7, -0.8, 0.2, 3.1, -0.1, 0.6, 1.1,
              -1.6, 0.45, 2.0, -0.25, 0.75, 1.35, 0.0, 4.2, -0.6, 0.15, 2.8, 0.5])
rates = 1.0e-12 * np.exp(z * z * 0.7 + 0.3 * z)
ln = np.log(rates)
low, median, high = np.quantile(rates, [0.16, 0.50, 0.84])
mu = ln.mean()
sigma = ln.std(ddof=1)
A2 = stats.anderson(ln, dist="norm").statistic

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "summary_reference.txt"), "w") as f:
    f.write("# Written by summary_reference.py (numpy, scipy)\n")
    for r in rates:
        f.write("rate %.17g\n" % r)
    for key, value in [("low", low), ("median", median), ("high", high), ("mu", mu),
                       ("sigma", sigma), ("A2", A2)]:
        f.write("%s %.17g\n" % (key, value))
