#!/usr/bin/env python3
"""Writes a tabela_pro CSV of products PFIRST..P(FIRST+COUNT-1), about 100 bytes a row.

   bench/db/make_products_csv.py FIRST COUNT [CHANGE_EVERY] > produtos.csv

With CHANGE_EVERY, every CHANGE_EVERY-th product gets another price (.49 instead of .99): the
same products, some prices changed, as a daily price update.
"""
import sys

first, count = int(sys.argv[1]), int(sys.argv[2])
change_every = int(sys.argv[3]) if len(sys.argv) > 3 else 0
out = sys.stdout
out.write("codigo,Descricao,Descricao_reduzida,Preco_venda,Unidade\n")
for i in range(first, first + count):
    cents = 49 if change_every and i % change_every == 0 else 99
    out.write(f"P{i},PRODUTO DE TESTE NUMERO {i} COM DESCRICAO,PRODUTO {i},{i % 1000}.{cents},UN\n")
