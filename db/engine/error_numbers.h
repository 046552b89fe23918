// The engine's error numbers, as the database layer tests them, and the Portuguese texts the
// engine gives them. Every failure of the engine is raised as a taliv::RuntimeError carrying one
// of these numbers; the same number and text are the last entry of Engine::Errors().
#pragma once

#include <cstdint>
#include <string>

namespace taliv::dao::jet {

inline constexpr int32_t kReserved = 3000;  // an engine failure with no message of its own
inline constexpr int32_t kTableLockedExclusively = 3008;  // busy
inline constexpr int32_t kTableExists = 3010;
inline constexpr int32_t kObjectAlreadyExists = 3012;  // CreateQueryDef of an existing name
inline constexpr int32_t kNoCurrentRecord = 3021;      // a value read at EOF
inline constexpr int32_t kDuplicateKey = 3022;
inline constexpr int32_t kFileNotFound = 3024;
inline constexpr int32_t kDiskFull = 3026;
inline constexpr int32_t kNotValidPassword = 3031;
inline constexpr int32_t kDiskOrNetworkError = 3043;
inline constexpr int32_t kTransactionNotStarted = 3034;
inline constexpr int32_t kInvalidPath = 3044;
inline constexpr int32_t kCannotOpenDatabase = 3049;  // damaged file
inline constexpr int32_t kCannotOpenFile = 3051;      // no permission
inline constexpr int32_t kTooFewParameters = 3061;    // an unknown column in the SQL text
inline constexpr int32_t kCannotExecuteSelect = 3065;
inline constexpr int32_t kSyntaxError = 3075;
inline constexpr int32_t kTableNotFound = 3078;
inline constexpr int32_t kAmbiguousField = 3079;
inline constexpr int32_t kUndefinedFunction = 3085;
inline constexpr int32_t kInsertSyntax = 3134;
inline constexpr int32_t kCharactersAfterEnd = 3142;
inline constexpr int32_t kUpdateSyntax = 3144;
inline constexpr int32_t kFieldTooSmall = 3163;  // a text longer than its column's size
inline constexpr int32_t kFieldInIndex = 3280;   // a column dropped while an index holds it
inline constexpr int32_t kInvalidOperation = 3219;
inline constexpr int32_t kDataTypeMismatch = 3464;
inline constexpr int32_t kOdbcCallFailed = 3146;
inline constexpr int32_t kOdbcConnectionFailed = 3151;
inline constexpr int32_t kLockedByUser = 3260;  // busy: the file is locked by another connection
inline constexpr int32_t kItemNotFound = 3265;
inline constexpr int32_t kFieldCannotBeNull = 3314;
inline constexpr int32_t kValidationRule = 3317;
inline constexpr int32_t kValueCountMismatch = 3346;
inline constexpr int32_t kIndexExists = 3375;
inline constexpr int32_t kUnrecognizedFormat = 3343;  // not a database file of ours
inline constexpr int32_t kOpenedExclusively = 3356;
inline constexpr int32_t kObjectInvalid = 3420;  // a closed database or recordset was used
inline constexpr int32_t kOperationNotSupported = 3251;
inline constexpr int32_t kReadOnlyDatabase = 3027;
inline constexpr int32_t kDatabaseAlreadyExists = 3204;
inline constexpr int32_t kNeedsExclusiveAccess = 3621;  // NewPassword on a shared open

// The engine's description of an error that needs no detail; names of tables, fields and
// functions are written by the code that raises them.
std::string describe(int32_t number);
// The description of a failure about the file at `path` (as messages show it), naming it:
// 3024, 3044, 3049, 3051, 3204, 3343. Any other number gives describe(number).
std::string describeFile(int32_t number, const std::string& path);
// The failure to create a database file at `path`, with the reason SQLite gave.
std::string describeCreationFailure(const std::string& path, const std::string& reason);

}  // namespace taliv::dao::jet
