// taliv-db web-passwd: sets the status page's password. The password is read from the terminal
// without echo (typed twice) or one line of standard input, never from the command line; only
// its verifier is written, as [Web] Senha of servidor-tc506m.ini in the current folder, every
// other line of the file kept.
#pragma once

#include <string>
#include <vector>

#include "tools/taliv_db/commands.h"

namespace taliv::tools {

inline constexpr const char* kWebPasswdUsage = "";
inline constexpr const char* kWebPasswdSummary =
    "define a senha da página de status ([Web] Senha de servidor-tc506m.ini guarda só o "
    "verificador); a senha vem do terminal (sem eco) ou da entrada padrão";

int runWebPasswd(const std::vector<std::string>& args, ToolContext& context);

}  // namespace taliv::tools
