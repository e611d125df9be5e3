#!/usr/bin/env python3
# Reference Coulomb wave functions F_L, F'_L, G_L, G'_L (derivatives with respect to rho) computed
# with mpmath at 40 significant digits; writes coulomb_reference.txt.
# Each line: label L eta rho F Fp G Gp (17 significant digits). The Wronskian F'G - FG' = 1 is
# checked here at 1E-25 so that a faulty reference cannot slip into the table.
#   generic : L in {0,1,2,5,8,11}, eta in {0,0.1,1,5,10,20,40}, rho in {0.01,0.1,1,5,10,20,50}
#   attract : a few negative eta (attractive Coulomb field); eta = -1, rho = 20, L = 3 makes the
#             first CF1 denominator (L+1)(L+2) + eta rho vanish
#   turning : rho at 0.5, 0.9 and 0.999 of the turning point eta + sqrt(eta^2 + L(L+1)) for
#             L in {0,5,11}, eta in {0,5,40} (inward integration over short and long paths)
#   nuclear : p+12C, alpha+12C, p+7Be at E(cm) = 0.01, 0.1, 0.5, 2 MeV, radius 4, 5, 6 fm, L = 0..2,
#             eta = Z1 Z2 sqrt(m_u mu / (2E)) / 137.036, rho = a sqrt(2 m_u mu E) / hbar c,
#             mu = A1 A2/(A1+A2), m_u = 931.49386 MeV, hbar c = 197.327 MeV fm.
from mpmath import mp, mpf, coulombf, coulombg, diff, sqrt, fabs

mp.dps = 40
M_U = mpf("931.49386")
HBARC = mpf("197.327")
ALPHA_INV = mpf("137.036")


def values(L, eta, rho):
    eta, rho = mpf(eta), mpf(rho)
    F = coulombf(L, eta, rho)
    G = coulombg(L, eta, rho)
    Fp = diff(lambda r: coulombf(L, eta, r), rho)
    Gp = diff(lambda r: coulombg(L, eta, r), rho)
    wronskian = Fp * G - F * Gp
    assert fabs(wronskian - 1) < mpf("1e-25"), (L, eta, rho, wronskian)
    return F, Fp, G, Gp


def nuclear(z1z2, a1, a2, e_mev, radius_fm):
    mu = mpf(a1) * a2 / (a1 + a2)
    e = mpf(e_mev)
    eta = z1z2 * sqrt(M_U * mu / (2 * e)) / ALPHA_INV
    rho = mpf(radius_fm) * sqrt(2 * M_U * mu * e) / HBARC
    return eta, rho


def cases():
    for L in (0, 1, 2, 5, 8, 11):
        for eta in ("0", "0.1", "1", "5", "10", "20", "40"):
            for rho in ("0.01", "0.1", "1", "5", "10", "20", "50"):
                yield "generic", L, mpf(eta), mpf(rho)
    for L in (0, 1, 3):
        for eta in ("-1", "-5"):
            for rho in ("0.1", "1", "10", "20"):
                yield "attract", L, mpf(eta), mpf(rho)
    for L in (0, 5, 11):
        for eta in ("0", "5", "40"):
            turn = mpf(eta) + sqrt(mpf(eta) ** 2 + L * (L + 1))
            if turn == 0:
                continue
            for fraction in ("0.5", "0.9", "0.999"):
                yield "turning", L, mpf(eta), turn * mpf(fraction)
    reactions = (("p+12C", 6, 1, 12), ("a+12C", 12, 4, 12), ("p+7Be", 4, 1, 7))
    for name, z1z2, a1, a2 in reactions:
        for e in ("0.01", "0.1", "0.5", "2"):
            for radius in ("4", "5", "6"):
                eta, rho = nuclear(z1z2, a1, a2, e, radius)
                for L in (0, 1, 2):
                    yield f"{name}:E={e}MeV:a={radius}fm", L, eta, rho


def main():
    with open("coulomb_reference.txt", "w") as out:
        out.write("# label L eta rho F Fp G Gp  (mpmath, 40 digits; see coulomb_reference.py)\n")
        for label, L, eta, rho in cases():
            F, Fp, G, Gp = values(L, eta, rho)
            nums = " ".join(mp.nstr(v, 17, min_fixed=1, max_fixed=0) for v in (eta, rho, F, Fp, G, Gp))
            out.write(f"{label} {L} {nums}\n")


if __name__ == "__main__":
    main()
