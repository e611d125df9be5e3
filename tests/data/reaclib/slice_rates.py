#!/usr/bin/python3
"""Independent reader of seven-parameter rate files, written from the column table alone.

Usage: slice_rates.py FILE T9 [T9 ...]

Prints one line per set: its first line number, the reactants and products (joined by '+'),
label, flag, 'v' or '-', Q, then the rate of the set at each T9, evaluated with mpmath at 30
digits:
    lambda = exp(a0 + a1/T9 + a2 T9^(-1/3) + a3 T9^(1/3) + a4 T9 + a5 T9^(5/3) + a6 ln T9).

Columns (from 1) of a set: line 1 names 6-10, 11-15, ..., 31-35; label 44-47; flag 48;
reverse 49; Q 53-64. Lines 2 and 3: 13-character fields from column 1 (a0-a3, a4-a6).
A chapter line holds only the chapter number; blank lines are skipped (older layout).
Reactants per chapter: 1-3 and 11 one, 4-7 two, 8-9 three, 10 four.
"""
import sys
import mpmath

mpmath.mp.dps = 30
REACTANTS = {1: 1, 2: 1, 3: 1, 4: 2, 5: 2, 6: 2, 7: 2, 8: 3, 9: 3, 10: 4, 11: 1}


def col(line, first, last):
    return line.ljust(74)[first - 1:last]


def main():
    path, temps = sys.argv[1], [mpmath.mpf(t) for t in sys.argv[2:]]
    lines = open(path).read().split('\n')
    i, chapter = 0, None
    while i < len(lines):
        line = lines[i].rstrip('\r')
        if line.strip() == '':
            i += 1
            continue
        if col(line, 1, 5).strip():
            chapter = int(line.strip())
            i += 1
            continue
        head, l2, l3 = line, lines[i + 1], lines[i + 2]
        names = [col(head, 6 + 5 * k, 10 + 5 * k).strip() for k in range(6)]
        names = [n for n in names if n]
        r = REACTANTS[chapter]
        a = [mpmath.mpf(col(l2, 1 + 13 * k, 13 + 13 * k)) for k in range(4)]
        a += [mpmath.mpf(col(l3, 1 + 13 * k, 13 + 13 * k)) for k in range(3)]
        flag = col(head, 48, 48).strip() or 'n'
        rev = 'v' if col(head, 49, 49) == 'v' else '-'
        rates = []
        for T in temps:
            x = (a[0] + a[1] / T + a[2] * T ** (-mpmath.mpf(1) / 3) + a[3] * T ** (mpmath.mpf(1) / 3)
                 + a[4] * T + a[5] * T ** (mpmath.mpf(5) / 3) + a[6] * mpmath.log(T))
            rates.append(mpmath.nstr(mpmath.exp(x), 17, min_fixed=1, max_fixed=0))
        print(i + 1, '+'.join(names[:r]), '+'.join(names[r:]), col(head, 44, 47).strip(), flag,
              rev, mpmath.nstr(mpmath.mpf(col(head, 53, 64)), 17), *rates)
        i += 3


if __name__ == '__main__':
    main()
