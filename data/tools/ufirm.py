#!/usr/bin/env python3
"""Builds data/UFIRM.csv (monthly SELIC, percent per month) from data/tools/selic_mensal.csv.

selic_mensal.csv holds, per month, the rate as given by three public copies (empty where a copy
has no value for the month):
  SGS4390        BCB series 4390 "Taxa de juros - Selic acumulada no mes", export kept in
                 github.com/thiagobodruk/datasets (selic.csv), January 1995 - December 2019;
  IPEA_TJOVER12  Ipeadata series BM12_TJOVER12 "Over / Selic - acumulada no mes (% a.m.)",
                 export kept in github.com/vasconceloslz/dados (selic.csv), 1995 - 2022;
  RFB            the Receita Federal table "Taxa de juros Selic" as reproduced on
                 marcca.com.br ("Selic (RFB)"), January 2008 - April 2025.
A month is added to UFIRM only if at least two copies give it and no copy disagrees; months
already in UFIRM.csv are kept and must agree with every copy that gives them.
Usage: python3 data/tools/ufirm.py   (run from the repository root; rewrites data/UFIRM.csv)
"""
import csv, sys

SRC = 'data/tools/selic_mensal.csv'
OUT = 'data/UFIRM.csv'
# Values checked by hand in the copies.
KNOWN = {'200812': '1.12', '201001': '0.66', '201412': '0.96', '199501': '3.37', '202012': '0.16'}

rates = {r['ANOMES']: r['TJM'] for r in csv.DictReader(open(OUT, encoding='utf-8', newline=''))}
for r in csv.DictReader(open(SRC, encoding='utf-8', newline='')):
    vals = {v for v in (r['SGS4390'], r['IPEA_TJOVER12'], r['RFB'], rates.get(r['ANOMES'])) if v}
    given = sum(1 for v in (r['SGS4390'], r['IPEA_TJOVER12'], r['RFB']) if v)
    if len(vals) > 1:
        sys.exit('copies disagree for %s: %s' % (r['ANOMES'], sorted(vals)))
    if given >= 2:
        rates[r['ANOMES']] = vals.pop()
for month, want in KNOWN.items():
    if rates.get(month) != want:
        sys.exit('unexpected rate for %s: %s' % (month, rates.get(month)))
# months must run without a gap from the first to the last
months = sorted(rates)
y, m = int(months[0][:4]), int(months[0][4:])
for k in months:
    if k != '%04d%02d' % (y, m):
        sys.exit('gap before ' + k)
    y, m = (y + 1, 1) if m == 12 else (y, m + 1)
with open(OUT, 'w', encoding='utf-8', newline='') as f:
    w = csv.writer(f, lineterminator='\r\n')
    w.writerow(['ANOMES', 'TJM', 'SIMB_MOED'])
    for k in months:
        w.writerow([k, rates[k], 'R$'])
print(len(months), 'months,', months[0], 'to', months[-1])
