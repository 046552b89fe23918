// How the lookup reads and writes through the database layer: every read with vEdit false and
// the usual time-out, the field values of the current row, and the text literals placed into
// statements. A read that fails where the layer handles the error is reported by the layer and
// then ends the price query with that read's error; with no database open the layer answers
// with no recordset, and the first access raises error 91.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/layer/Camada_BaseDados.h"
#include "platform/variant.h"

namespace taliv::lookup {

// The recordset the layer hands back (owned by the caller; none when the read gave nothing).
using OwnedRecordset = std::unique_ptr<dao::Recordset>;

inline constexpr int16_t kReadTimeout = 270;

// CONSULTA_Carregar(vSQL, vEdit false, vRotinaQueChamaTemTratamentoErro, 270).
OwnedRecordset query(Camada_BaseDados& base, const std::string& sql, bool callerHandlesErrors);
// COMANDO_Executar(vSQL, vRotinaQueChamaTemTratamentoErro true, vRodarComoAccess false,
// vDefinirIdioma true, 270): a failure reaches the caller.
void execute(Camada_BaseDados& base, const std::string& sql);

// The reads of one scan in one read snapshot of the file, until the hold goes: on the SQLite
// engine only (a SQL Server installation reads through pass-through queries; nothing is held).
std::optional<dao::ReadHold> holdReads(Camada_BaseDados& base);

// True while the recordset has a current row (not EOF).
bool hasRow(const OwnedRecordset& rs);
// The value of a field of the current row, by name or by position (0-based).
Variant fieldValue(const OwnedRecordset& rs, std::string_view field);
Variant fieldValue(const OwnedRecordset& rs, int32_t position);
// Closes the recordset when there is one.
void closeRecordset(OwnedRecordset& rs);

// A text placed between single quotes in a statement, with every "'" doubled (the rule of
// Con_Texto), so that nothing in it can end the literal.
std::string sqlText(std::string_view text);
// A number placed into a statement: plain decimal, '.' as separator, no blanks.
std::string sqlNumber(const Variant& number);

// Field values as the lookup uses them.
// A boolean column: NULL counts as false.
bool isTrue(const Variant& v);
// A money column: NULL counts as 0.
Money moneyOf(const Variant& v);

}  // namespace taliv::lookup
