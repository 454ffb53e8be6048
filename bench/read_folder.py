#!/usr/bin/env python3
"""Reads every record of every table of a data folder with python3-dbfread, once, and
prints the seconds it took and the records read: the yardstick of the batch benchmark
(a whole folder recomputed should take no longer than this plain read of it)."""
import glob
import os
import sys
import time

from dbfread import DBF


def main():
    folder = sys.argv[1]
    start = time.perf_counter()
    records = 0
    for path in sorted(glob.glob(os.path.join(folder, '*.DBF')) + glob.glob(os.path.join(folder, '*.dbf'))):
        for _ in DBF(path, encoding='cp850', char_decode_errors='replace'):
            records += 1
    print('%.3f %d' % (time.perf_counter() - start, records))


if __name__ == '__main__':
    main()
