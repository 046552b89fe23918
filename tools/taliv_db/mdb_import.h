// taliv-db import-mdb: a store's Access database (Jet 3/4, read through mdbtools' libmdb) made
// into a new database file of ours - every user table with its columns (Jet's types as the
// engine's, text sizes kept), its rows, its primary key and indexes. System tables, queries and
// linked tables are not brought and are listed.
#pragma once

#include <string>
#include <vector>

#include "tools/taliv_db/commands.h"

namespace taliv::tools {

inline constexpr const char* kImportMdbUsage = "ORIGEM.MDB [--file ARQUIVO] [--force]";
inline constexpr const char* kImportMdbSummary =
    "cria o banco de dados (padrão TALIV.MDB) com as tabelas, linhas e índices de um arquivo do "
    "Access (Jet 3 ou 4); a senha do arquivo, se houver, é pedida no terminal";

int runImportMdb(const std::vector<std::string>& args, ToolContext& context);

}  // namespace taliv::tools
