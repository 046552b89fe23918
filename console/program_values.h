// The console window's program-wide values, kept together in one place and owned by the window
// for the whole run. CaminhoPrograma (ProgramPaths::dataFolder) and SimboloMoeda live in the
// program context (console/program_context.h); ExibicaoPedida with the media commands (admin/).
#pragma once

#include <cstdint>
#include <string>

#include "console/connected_table.h"

namespace taliv {

struct ProgramValues {
    int32_t JanelaServidor = 0;       // the window's id; its address is handed to tc_startserver
    int16_t ContadorLog = 0;          // address lines written to the log panel since the last reset
    int16_t TerminalSelecionado = 0;  // 1-based roster position at the last roster tick, 0 = none
    std::string IpTerminalAtual;      // dotted text of the address last listed by the roster
    ConnectedTableBytes TabelaConectados{};  // copy of the last table received
};

}  // namespace taliv
