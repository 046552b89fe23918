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
    std::string_view table;                   // upper case, as EDITAR_Executar_INSERT compares it
    std::string Camada_BaseDados::*property;  // CodigoFluxoTemp ...
    std::string_view query;                   // SELECT of the sequence number, followed by the code
    std::string_view sequenceField;           // field holding the sequence number
    std::string_view codeColumn;              // column of the business code
    std::string_view condition;               // WHERE condition, followed by the temporary code
    std::string_view dateColumn;              // date column written with the final code
};

// The seven members, in the order in which the builder compares the table names.
const std::array<RenumberedCounter, 7>& renumberedCounters();
// The member of a table name (any letter case), or nullptr.
const RenumberedCounter* counterOfTable(std::string_view vTabela);

// A temporary code: "-" and the number written by R ("000", R = Int(987 * draw) + 1) and
// the minutes and seconds of `now` ("NNSS"), without leading zeros, then the machine number.
// `draw` is a uniform number in [0, 1).
std::string temporaryCode(double draw, const DateTime& now, const std::string& MinhaMaquina);
// True when `code` is a text temporaryCode can produce: "-" followed by digits only.
bool isTemporaryCode(const std::string& code);
// The final business code: the sequence number with at least 8 digits followed by the business
// unit with at least 2, read back as a signed 32-bit number. Raises the overflow error (6) when
// it does not fit and the type-mismatch error (13) when the text is no number (negative unit).
int32_t finalCode(int32_t sequence, int16_t MinhaUN);

}  // namespace taliv
