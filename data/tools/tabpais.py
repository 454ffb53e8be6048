#!/usr/bin/env python3
"""Builds data/TABPAIS.csv from data/tools/paises_bacen.csv (BACEN/Siscomex country table).

The filing program's country code has three digits: the BACEN code without its last
(check) digit, e.g. 1058 BRASIL -> 105, 2496 ESTADOS UNIDOS -> 249, 0639 ARGENTINA -> 063.
Later BACEN codes that break the check-digit scheme can collide once the last digit is
dropped; those listed in DROP are left out (the country stays under its classic code).
Usage: python3 data/tools/tabpais.py data/tools/paises_bacen.csv > data/TABPAIS.csv
"""
import csv, sys

DROP = {'1504', '1508',  # Guernsey, Jersey: kept under 3212 and 3930
        '3599',          # Bonaire: kept under 0990 (3599 collides with 3595 Man, Ilha de)
        '4885'}          # Mayotte: kept under 4898 (4885 collides with 4880 Mauritania)
rows = {}
for r in csv.DictReader(open(sys.argv[1], encoding='utf-8')):
    if r['BACEN'] in DROP:
        continue
    code = r['BACEN'].zfill(4)[:3]
    if code in rows:
        sys.exit('code %s twice: %s / %s' % (code, rows[code], r['NOME']))
    rows[code] = r['NOME']
w = csv.writer(sys.stdout, lineterminator='\r\n')
w.writerow(['CODPAIS', 'NOMPAIS'])
for k in sorted(rows):
    w.writerow([k, rows[k]])
