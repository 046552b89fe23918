// The counter re-numbering of the suite's seven counter tables: the texts of a temporary code
// and of a final business code, and the table that describes the seven members of the family.
// No engine, no state; Camada_BaseDados runs the queries (Camada_BaseDados_Renumeracao.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace taliv {

class Camada_BaseDados;

// One counter table: where its temporary code lives on the layer, how the inserted row is found
// again and which columns receive the final code and the date.
struct RenumberedCounter {
    std::string_view tabela;  // upper case, as EDITAR_Executar_INSERT compares it
    std::string Camada_BaseDados::*propriedade;  // CodigoFluxoTemp ...
    std::string_view consulta;      // SELECT of the sequence number, followed by the code
    std::string_view campoLido;     // field holding the sequence number
    std::string_view colunaCodigo;  // column of the business code
    std::string_view condicao;      // WHERE condition, followed by the temporary code
    std::string_view colunaData;    // date column written with the final code
};

// The seven members, in the order in which the builder compares the table names.
const std::array<RenumberedCounter, 7>& ContadoresRenumerados();
// The member of a table name (any letter case), or nullptr.
const RenumberedCounter* ContadorDaTabela(std::string_view vTabela);

// A temporary code: "-" and the number written by R ("000", R = Int(987 * sorteio) + 1) and
// the minutes and seconds of `agora` ("NNSS"), without leading zeros, then the machine number.
// `sorteio` is a uniform number in [0, 1).
std::string CodigoTemporario(double sorteio, const DateTime& agora,
                             const std::string& MinhaMaquina);
// True when `codigo` is a text CodigoTemporario can produce: "-" followed by digits only.
bool EhCodigoTemporario(const std::string& codigo);
// The final business code: the sequence number with at least 8 digits followed by the business
// unit with at least 2, read back as a signed 32-bit number. Raises the overflow error (6) when
// it does not fit and the type-mismatch error (13) when the text is no number (negative unit).
int32_t CodigoFinal(int32_t sequencia, int16_t MinhaUN);

}  // namespace taliv
