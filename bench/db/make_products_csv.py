#!/usr/bin/env python3
"""Writes a tabela_pro CSV of products PFIRST..P(FIRST+COUNT-1), about 100 bytes a row.

   bench/db/make_products_csv.py FIRST COUNT > produtos.csv
"""
import sys

first, count = int(sys.argv[1]), int(sys.argv[2])
out = sys.stdout
out.write("codigo,Descricao,Descricao_reduzida,Preco_venda,Unidade\n")
for i in range(first, first + count):
    out.write(f"P{i},PRODUTO DE TESTE NUMERO {i} COM DESCRICAO,PRODUTO {i},{i % 1000}.99,UN\n")
