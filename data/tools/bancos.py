#!/usr/bin/env python3
"""Builds data/BANCOS.csv from the npm package bancos-brasileiros (file bancos.json).

Usage: npm pack bancos-brasileiros && tar xzf bancos-brasileiros-*.tgz
       python3 data/tools/bancos.py package/bancos.json > data/BANCOS.csv
Only institutions with a COMPE number are kept; the number is the key NUMBAN.
"""
import csv, json, re, sys, unicodedata

def ascii_punct(s):
    # typographic quotes and dashes are not in code page 850
    return (s.replace('\u2013', '-').replace('\u2014', '-').replace('\u2019', "'")
             .replace('\u201c', '"').replace('\u201d', '"').replace('\u00a0', ' ')).strip()

banks = json.load(open(sys.argv[1], encoding='utf-8-sig'))
rows = {}
for b in banks:
    compe = (b.get('COMPE') or '').strip()
    if not re.fullmatch(r'\d{3}', compe):
        continue
    name = ascii_punct(b.get('LongName') or b.get('ShortName') or '')
    cnpj = (b.get('Document') or '').strip()
    if not re.fullmatch(r'\d\d\.\d{3}\.\d{3}/\d{4}-\d\d', cnpj):
        cnpj = ''
    if compe in rows:
        sys.exit('duplicate COMPE ' + compe)
    rows[compe] = (compe, name, cnpj)
w = csv.writer(sys.stdout, lineterminator='\r\n')
w.writerow(['NUMBAN', 'NOMEBAN', 'CNPJBAN'])
for k in sorted(rows):
    w.writerow(rows[k])
