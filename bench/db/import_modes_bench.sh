#!/bin/sh
# import-csv of a 1,000,000-row price list in each mode, beside sqlite3's own .import of the same
# file into a table of the same shape: wall and CPU seconds, rows a second, peak memory (GNU
# time's maximum resident set).
#
#   bench/db/import_modes_bench.sh [BUILD_DIR] [ROWS]
#
# Runs in a fresh temporary folder, removed at the end.
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$here/make_products_csv.py" 0 "$rows" > precos.csv
"$here/make_products_csv.py" 0 "$rows" 10 > precos-10pct.csv   # every 10th price changed

# One measured run: its label, then the command.
measure() {
    label=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" > out.txt 2> err.txt || {
        cat err.txt >&2
        exit 1
    }
    read -r wall user system kb < time.txt
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$system" -v kb="$kb" -v n="$rows" \
        -v o="$(tail -n 1 out.txt)" 'BEGIN {
            printf "| %s | %.2f s | %.2f s | %d | %.1f MiB | %s |\n", l, w, u + s, n / w, kb / 1024, o }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| Run | Wall | CPU | Rows/s (wall) | Peak memory | Output |"
echo "|---|---|---|---|---|---|"
"$build/bin/taliv-db" init > /dev/null
measure "import-csv --modo inserir (empty table)" \
    "$build/bin/taliv-db" import-csv tabela_pro precos.csv
measure "import-csv --modo atualizar (all keys exist, 10% changed)" \
    "$build/bin/taliv-db" import-csv --modo atualizar tabela_pro precos-10pct.csv
measure "import-csv --modo substituir (10% changed back)" \
    "$build/bin/taliv-db" import-csv --modo substituir tabela_pro precos.csv

sqlite3 shape.db "CREATE TABLE tabela_pro (codigo TEXT(20) NOT NULL PRIMARY KEY,
    Descricao TEXT(60), Descricao_reduzida TEXT(40), Preco_venda MONEY, Unidade TEXT(6));
    PRAGMA journal_mode=WAL;" > /dev/null
measure "sqlite3 .import (empty table)" \
    sqlite3 shape.db ".import --csv --skip 1 precos.csv tabela_pro"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
