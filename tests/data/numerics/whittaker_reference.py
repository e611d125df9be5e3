#!/usr/bin/env python3
# Reference Whittaker functions W_{kappa,mu}(z) and dW/dz from mpmath (whitw, diff) at 30 digits;
# writes whittaker_reference.txt. Each line: label kappa mu z W dW.
#   generic : kappa in {0, -0.5, -2, -5}, mu in {0.5, 1.5, 3.5}, z in {0.1, 1, 5, 20}
#   bound   : closed channels of bound states, kappa = -eta, mu = L + 1/2, z = 2|k| r with
#             eta = Z1 Z2 sqrt(m_u mu_red / (2|E|)) / 137.036, |k| = sqrt(2 m_u mu_red |E|) / hbar c,
#             m_u = 931.49386 MeV, hbar c = 197.327 MeV fm, r from 3 to 30 fm.
from mpmath import mp, mpf, whitw, diff, sqrt

mp.dps = 30
M_U = mpf("931.49386")
HBARC = mpf("197.327")
ALPHA_INV = mpf("137.036")


def cases():
    for kappa in ("0", "-0.5", "-2", "-5"):
        for mu in ("0.5", "1.5", "3.5"):
            for z in ("0.1", "1", "5", "20"):
                yield "generic", mpf(kappa), mpf(mu), mpf(z)
    # (name, Z1 Z2, A1, A2, binding energy in MeV, L)
    states = (("13N:p+12C", 6, 1, 12, "1.944", 1), ("17F:p+16O", 8, 1, 16, "0.600", 2),
              ("17F*:p+16O", 8, 1, 16, "0.105", 0), ("8B:p+7Be", 4, 1, 7, "0.1375", 1),
              ("16O:a+12C", 12, 4, 12, "7.162", 0), ("16O(1-):a+12C", 12, 4, 12, "0.045", 1),
              ("16O(2+):a+12C", 12, 4, 12, "0.245", 2), ("13C:n+12C", 0, 1, 12, "4.946", 1))
    for name, z1z2, a1, a2, e, L in states:
        mu_red = mpf(a1) * a2 / (a1 + a2)
        eb = mpf(e)
        eta = z1z2 * sqrt(M_U * mu_red / (2 * eb)) / ALPHA_INV
        k = sqrt(2 * M_U * mu_red * eb) / HBARC
        for r in ("3", "5", "8", "12", "20", "30"):
            yield f"{name}:L={L}:r={r}fm", -eta, mpf(L) + mpf("0.5"), 2 * k * mpf(r)


def main():
    with open("whittaker_reference.txt", "w") as out:
        out.write("# label kappa mu z W dW  (mpmath whitw, 30 digits; see whittaker_reference.py)\n")
        for label, kappa, mu, z in cases():
            w = whitw(kappa, mu, z)
            dw = diff(lambda t: whitw(kappa, mu, t), z)
            nums = " ".join(mp.nstr(v, 17, min_fixed=1, max_fixed=0) for v in (kappa, mu, z, w, dw))
            out.write(f"{label} {nums}\n")


if __name__ == "__main__":
    main()
