// taliv-db link / unlink: turning the front-end file into a SQL Server front end and back. The
// SQL Server password never comes from the command line: it is the installation settings'
// [SQLServer] Senha, or typed at the terminal (and then stored there, readable by its owner
// only). No connect string is printed.
#pragma once

#include <string>
#include <vector>

#include "tools/taliv_db/commands.h"

namespace taliv::tools {

inline constexpr const char* kLinkUsage = "[--file ARQUIVO] --connect \"ODBC;DRIVER=FreeTDS;...\"";
inline constexpr const char* kLinkSummary =
    "vincula as tabelas do banco às do SQL Server (sem PWD: a senha vem de "
    "servidor-tc506m.ini [SQLServer] Senha ou é pedida); as tabelas locais ficam guardadas";
inline constexpr const char* kUnlinkUsage = "[--file ARQUIVO]";
inline constexpr const char* kUnlinkSummary =
    "desfaz os vínculos com o SQL Server e devolve as tabelas locais guardadas";

int runLink(const std::vector<std::string>& args, ToolContext& context);
int runUnlink(const std::vector<std::string>& args, ToolContext& context);

}  // namespace taliv::tools
