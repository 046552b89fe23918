// The DAO constants the layer passes to the engine (their numeric values are part of the
// interface: callers pass them as plain numbers too).
#pragma once

#include <cstdint>

namespace taliv::dao {

// Recordset types.
inline constexpr int32_t dbOpenTable = 1;
inline constexpr int32_t dbOpenDynaset = 2;
inline constexpr int32_t dbOpenSnapshot = 4;
inline constexpr int32_t dbOpenForwardOnly = 8;

// Options of OpenRecordset and Execute.
inline constexpr int32_t dbSeeChanges = 512;
inline constexpr int32_t dbFailOnError = 128;

// Engine options (SetOption).
inline constexpr int32_t dbMaxBufferSize = 8;
inline constexpr int32_t dbMaxLocksPerFile = 62;

// Field types (Field::Type), from the column's declared type.
inline constexpr int32_t dbBoolean = 1;
inline constexpr int32_t dbByte = 2;
inline constexpr int32_t dbInteger = 3;
inline constexpr int32_t dbLong = 4;
inline constexpr int32_t dbCurrency = 5;
inline constexpr int32_t dbSingle = 6;
inline constexpr int32_t dbDouble = 7;
inline constexpr int32_t dbDate = 8;
inline constexpr int32_t dbText = 10;
inline constexpr int32_t dbLongBinary = 11;
inline constexpr int32_t dbMemo = 12;

}  // namespace taliv::dao
