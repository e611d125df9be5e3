#!/usr/bin/python3
"""Builds the compilation-server mirror shipped with Tarvena from the published data sets in
../../../shared/data/sfactor (or the folder given as first argument) and a few synthetic sets.

Layout of the server: "liste_ftp" lists the entries by category (each category closed by a line
starting with "-"); an entry line is
    name  Q(MeV)  A1 Z1 A2 Z2 I1 I2  energy-divisor  S-divisor
(half-integer spins doubled). Each entry has one data file named after it: a title line, then
blocks of points under a heading line, each point "E(cm,keV) E(lab,keV) 0 S(keV b) dS(keV b) [ref]"
with the reference label on the first point of a block, then a line "=" and the references.
The divisors 1000 and 1000 bring keV and keV b back to MeV and MeV b.

The synthetic sets are smooth S(E) = S0 (1 + a E + b E^2) with 5 % errors; they only show the
layout and are labelled "synthetic" in their title, headings and references."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../../shared/data/sfactor")


def read_local(path):
    """Blocks of (label, [(E, S, dS)]) of a file in the workbench's local layout (MeV, MeV b)."""
    with open(path) as f:
        lines = f.read().split("\n")
    header = lines[0].split()
    blocks = []
    for line in lines[1:]:
        fields = line.split()
        if not fields:
            continue
        e, s, ds = (float(x) for x in fields[:3])
        if len(fields) > 3 or not blocks:
            blocks.append((fields[3] if len(fields) > 3 else "", []))
        blocks[-1][1].append((e, s, ds))
    return header, blocks


def kev(x):
    return "%.9g" % (x * 1000.0)


def write_entry(name, title, a1, a2, blocks, references):
    """blocks: (heading, label, [(E MeV, S MeV b, dS MeV b)])."""
    out = [title]
    for heading, label, points in blocks:
        out.append(heading)
        for k, (e, s, ds) in enumerate(points):
            elab = e * (a1 + a2) / a2
            row = "%s %s 0 %s %s" % (kev(e), kev(elab), kev(s), kev(ds))
            if k == 0:
                row += " " + label
            out.append(row)
    out.append("=")
    out.extend(references)
    with open(os.path.join(HERE, name), "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


def synthetic(s0, a, b, emin, emax, n=12):
    pts = []
    for k in range(n):
        e = emin + (emax - emin) * k / (n - 1)
        s = s0 * (1 + a * e + b * e * e)
        pts.append((round(e, 6), float("%.6g" % s), float("%.3g" % (0.05 * s))))
    return pts


SYNTH_REF = "Synthetic set made for the bundled mirror by make_mirror.py: S(E) = S0 (1 + a E + b E^2)" \
            " with 5 % errors. Not a measurement; do not use for physics."

categories = [[] for _ in range(7)]

# (p,g): the two published sets.
_, c12 = read_local(os.path.join(SOURCE, "c12pg_rolfs1974.dat"))
angle = {"Rolfs74_0deg": "0 degrees", "Rolfs74_90deg": "90 degrees"}
write_entry("12C(p,g)13N", "12C(p,g)13N S-factor, Rolfs and Azuma 1974 (angle-integrated)", 1, 12,
            [("Rolfs and Azuma 1974, from d(sigma)/d(Omega) at %s times 4 pi" % angle.get(lab, lab),
              lab, pts) for lab, pts in c12],
            ["C. Rolfs and R.E. Azuma, Nucl. Phys. A227 (1974) 291.",
             "Differential cross sections at 0 and 90 degrees, integrated as 4 pi d(sigma)/d(Omega) "
             "(isotropy assumed); raw tables from the AZURE2 test data (MIT licence)."])
categories[0].append(("12C(p,g)13N", 1.944, (1, 1, 12, 6, 1, 0)))

_, n14 = read_local(os.path.join(SOURCE, "n14pg_nacre2_compiled.dat"))
write_entry("14N(p,g)15O", "14N(p,g)15O total S-factor, data sets compiled in NACRE II", 1, 14,
            [("NACRE II compilation, data set %s" % lab.replace("NACREII_set", ""), lab, pts)
             for lab, pts in n14],
            ["Y. Xu et al. (NACRE II), Nucl. Phys. A918 (2013) 61, Fig. 79: the data of "
             "Schroeder et al. 1987, Imbriani et al. 2005, Runkle et al. 2005, Bemmerer et al. 2006 "
             "and Lemut et al. 2006.",
             "Table from github CambridgeUniversityPress/Stellar-Structure-and-Evolution, "
             "Chapter 5 (CC-BY-4.0).",
             "Mask the points near the 259 keV resonance before a polynomial fit."])
categories[0].append(("14N(p,g)15O", 7.297, (1, 1, 14, 7, 1, 1)))

# Synthetic sets, one or two per remaining category.
synth = [
    (1, "7Li(p,n)7Be", -1.644, (1, 1, 7, 3, 1, 3), (0.5, 0.2, 0.0), (1.9, 2.5)),
    (2, "9Be(p,d)8Be", 0.559, (1, 1, 9, 4, 1, 3), (17.0, -0.3, 0.4), (0.02, 0.6)),
    (3, "7Li(p,a)4He", 17.347, (1, 1, 7, 3, 1, 3), (0.06, 0.5, 0.1), (0.02, 0.8)),
    (3, "11B(p,a)8Be", 8.590, (1, 1, 11, 5, 1, 3), (190.0, 0.8, 0.0), (0.02, 0.4)),
    (4, "12C(a,g)16O", 7.162, (4, 2, 12, 6, 0, 0), (0.16, -0.6, 0.4), (0.9, 2.8)),
    (5, "13C(a,n)16O", 2.216, (4, 2, 13, 6, 0, 1), (3.0e6, -1.0, 0.5), (0.25, 0.9)),
    (6, "3He(3He,2p)4He", 12.860, (3, 2, 3, 2, 1, 1), (5.2, -2.7, 2.0), (0.02, 0.9)),
]
for cat, name, q, numbers, (s0, a, b), (emin, emax) in synth:
    a1, a2 = numbers[0], numbers[2]
    write_entry(name, "%s S-factor - synthetic set, not measured" % name, a1, a2,
                [("synthetic, S0 = %g MeV b" % s0, "SYNTH", synthetic(s0, a, b, emin, emax))],
                [SYNTH_REF])
    categories[cat].append((name, q, numbers))

with open(os.path.join(HERE, "liste_ftp"), "w", newline="\r\n") as f:
    for entries in categories:
        for name, q, numbers in entries:
            f.write("%s %g %s 1000 1000\n" % (name, q, " ".join(str(x) for x in numbers)))
        f.write("-\n")
