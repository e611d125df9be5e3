#!/usr/bin/python3
"""Atomic masses of a few nuclides from their NUBASE2020 mass excesses, by hand.

The mass excesses (keV) are copied here from nubase_4.mas20.txt (columns 19-31 of the ground-state
lines); the atomic mass is A + excess / 931494.10242 (1 u in keV, CODATA 2018), at 30 digits with
mpmath. NUBASE mass excesses are those of the neutral atom, so no electron mass enters.
Writes nubase_masses.txt beside this script: name A Z excess(keV) mass(u) 2J.
    /usr/bin/python3 make_nubase_masses.py
"""
import os
from mpmath import mp, mpf

mp.dps = 30
U_KEV = mpf("931494.10242")
# name, A, Z, mass excess (keV) as printed in NUBASE2020, ground-state 2J
CASES = [
    ("1H", 1, 1, "7288.971064", 1),
    ("4He", 4, 2, "2424.91587", 0),
    ("12C", 12, 6, "0.0", 0),
    ("13N", 13, 7, "5345.48", 1),
    ("14N", 14, 7, "2863.4168", 2),
    ("16O", 16, 8, "-4737.0021", 0),
    ("22Ne", 22, 10, "-8024.716", 0),
    ("26Al", 26, 13, "-12210.14", 10),
    ("n", 1, 0, "8071.3181", 1),
]
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "nubase_masses.txt"), "w") as f:
    f.write("# Made by make_nubase_masses.py: name A Z excess(keV) atomic_mass(u) 2J\n")
    for name, a, z, excess, two_j in CASES:
        mass = a + mpf(excess) / U_KEV
        f.write(f"{name} {a} {z} {excess} {mp.nstr(mass, 20)} {two_j}\n")
