#!/usr/bin/python3
"""Ground-state atomic masses and spins from the NUBASE2020 evaluation.

Reads nubase_4.mas20.txt (fixed columns, described in its own header) and writes
nubase2020_ground_states.txt beside this script: one line per ground state (ZZZi with i = 0),
the atomic mass of the neutral atom in u from the mass excess, and the ground-state spin and
parity where NUBASE gives one.

    /usr/bin/python3 make_table.py [path/to/nubase_4.mas20.txt]

Atomic mass in u: A + (mass excess in keV) / 931494.10242 (CODATA 2018, as in the evaluation).
NUBASE mass excesses are those of neutral atoms, so no electron mass enters.
"""
import os
import sys
from decimal import Decimal, getcontext

getcontext().prec = 40
U_KEV = Decimal("931494.10242")
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SOURCE = os.path.join(HERE, "..", "..", "..", "shared", "data", "nubase2020",
                              "nubase_4.mas20.txt")


def parse_spin(field):
    """(2J or None, parity '+', '-' or '?', quality) from a NUBASE J-pi field.

    quality: 'm' firm value, 't' tentative (in parentheses, or one of several), 's' from
    systematics (#), '-' none given. Of several candidates the first is kept, as a tentative value.
    """
    token = field.split()[0] if field.split() else ""
    if not token or token in ("high", "low"):
        return None, "?", "-"
    systematic = "#" in token
    s = token.replace("*", "").replace("#", "")
    tentative = "(" in s or "," in s
    s = s.replace("(", "").replace(")", "")
    first = s.split(",")[0]
    parity = "?"
    if first and first[-1] in "+-":
        parity, first = first[-1], first[:-1]
    elif s and s[-1] in "+-":
        parity = s[-1]
    if "/" in first:
        num, den = first.split("/")
        if den != "2":
            return None, "?", "-"
        two_j = int(num)
    elif first.isdigit():
        two_j = 2 * int(first)
    else:
        return None, "?", "-"
    quality = "s" if systematic else ("t" if tentative else "m")
    return two_j, parity, quality


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SOURCE
    rows = []
    with open(source, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or len(line) < 40:
                continue
            if line[7] != "0":  # i = 0: ground state
                continue
            a = int(line[0:3])
            z = int(line[4:7])
            name = line[11:16].strip()
            symbol = name.lstrip("0123456789")
            excess_text = line[18:31].strip()
            systematic = "#" in excess_text
            excess = Decimal(excess_text.replace("#", ""))
            mass = Decimal(a) + excess / U_KEV
            two_j, parity, quality = parse_spin(line[88:102] if len(line) > 88 else "")
            rows.append((a, z, symbol, mass, "s" if systematic else "m", two_j, parity, quality))
    out = os.path.join(HERE, "nubase2020_ground_states.txt")
    with open(out, "w", encoding="ascii") as f:
        f.write("# Ground states of NUBASE2020: F.G. Kondev, M. Wang, W.J. Huang, S. Naimi and G. Audi,\n"
                "# Chinese Physics C 45 (2021) 030001; masses of the Atomic Mass Evaluation 2020,\n"
                "# M. Wang et al., Chinese Physics C 45 (2021) 030003. Made by make_table.py beside this file.\n"
                "# A Z symbol mass(u, neutral atom) massq 2J parity spinq\n"
                "# massq: m from measurement, s from systematics; spinq: m firm, t tentative,\n"
                "# s from systematics, - none given (2J = -1)\n")
        for a, z, symbol, mass, mq, two_j, parity, sq in rows:
            f.write(f"{a} {z} {symbol} {mass:.11f} {mq} {two_j if two_j is not None else -1} "
                    f"{parity} {sq}\n")
    print(f"{len(rows)} ground states written to {out}")


if __name__ == "__main__":
    main()
