/*
 * Classifies SQLite declared column types into a ColumnKind, maps a kind or a Variant to a DAO
 * field type number, and turns SQLite column and function-argument values into Variants.
 * kindOfDeclaredType is the shared step: daoTypeOf refines its result with the same declared text,
 * and columnValue uses the kind to pick a conversion before falling back to SQLite's storage
 * class.
 */
#include "db/engine/detail/column_types.h"

#include <sqlite3.h>

#include "db/engine/constants.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// A plain substring test on text already upper-cased by the caller, so "varchar(50)" must be
// upper-cased first to match "CHAR".
bool contains(const std::string& upper, const char* word) {
    return upper.find(word) != std::string::npos;
}

}  // namespace

// Null or empty text is Untyped. Otherwise the first matching group wins, so the order of the
// tests decides overlaps: "DATETIME" and "TIMESTAMP" are Date before the INT test, "DECIMAL(10,2)"
// is Currency, "LONGBINARY" reaches Binary because it holds neither INT nor BYTE.
ColumnKind kindOfDeclaredType(const char* declaredType) {
    if (!declaredType || !*declaredType)
        return ColumnKind::Untyped;
    // Upper-cased once so every later test is case-insensitive.
    std::string upper = upperAscii(declaredType);
    if (contains(upper, "BOOL") || contains(upper, "BIT") || contains(upper, "YESNO") ||
        contains(upper, "LOGICAL"))
        return ColumnKind::Boolean;
    if (contains(upper, "MONEY") || contains(upper, "CURRENCY") || contains(upper, "DECIMAL") ||
        contains(upper, "NUMERIC"))
        return ColumnKind::Currency;
    if (contains(upper, "DATE") || contains(upper, "TIME"))
        return ColumnKind::Date;
    // Jet's LONG is its long integer (LONGTEXT and LONGBINARY are text and binary).
    if (contains(upper, "INT") || contains(upper, "COUNTER") || contains(upper, "BYTE") ||
        std::string(trimmed(upper)) == "LONG")
        return ColumnKind::Integer;
    if (contains(upper, "CHAR") || contains(upper, "TEXT") || contains(upper, "CLOB") ||
        contains(upper, "MEMO"))
        return ColumnKind::Text;
    if (contains(upper, "BLOB") || contains(upper, "BINARY"))
        return ColumnKind::Binary;
    // Text is tested before Double; "FLOA" and "DOUB" catch FLOAT and DOUBLE with any suffix.
    if (contains(upper, "REAL") || contains(upper, "FLOA") || contains(upper, "DOUB") ||
        contains(upper, "SINGLE"))
        return ColumnKind::Double;
    return ColumnKind::Untyped;
}

// The declared text only matters for Integer and Text kinds; a null text is read as empty, which
// gives dbLong or dbText.
int32_t daoTypeOf(ColumnKind kind, const char* declaredType) {
    switch (kind) {
        case ColumnKind::Boolean:
            return dbBoolean;
        case ColumnKind::Currency:
            return dbCurrency;
        case ColumnKind::Date:
            return dbDate;
        case ColumnKind::Integer: {
            std::string upper = upperAscii(declaredType ? declaredType : "");
            // TINY is tested before SMALL: "TINYINT" gives dbByte, "SMALLINT" dbInteger, "INTEGER"
            // or "BIGINT" dbLong.
            if (contains(upper, "TINY") || contains(upper, "BYTE"))
                return dbByte;
            if (contains(upper, "SMALL"))
                return dbInteger;
            return dbLong;
        }
        case ColumnKind::Text: {
            std::string upper = upperAscii(declaredType ? declaredType : "");
            return contains(upper, "MEMO") || contains(upper, "CLOB") ? dbMemo : dbText;
        }
        case ColumnKind::Binary:
            return dbLongBinary;
        case ColumnKind::Double:
            return dbDouble;
        // Untyped columns have no DAO type and report 0.
        case ColumnKind::Untyped:
            return 0;
    }
    return 0;
}

// The DAO type a bare value implies; null and any other Variant type give 0.
int32_t daoTypeOfValue(const Variant& value) {
    switch (value.type()) {
        case Variant::Type::Boolean:
            return dbBoolean;
        case Variant::Type::Long:
            return dbLong;
        case Variant::Type::Double:
            return dbDouble;
        case Variant::Type::Currency:
            return dbCurrency;
        case Variant::Type::Date:
            return dbDate;
        case Variant::Type::String:
            return dbText;
        default:
            return 0;
    }
}

// SQL NULL is null for every kind. Boolean, Currency and Date columns get their own conversions;
// any case those leave (for example a Boolean column holding text) falls to the storage-class
// switch below.
Variant columnValue(sqlite3_stmt* stmt, int index, ColumnKind kind) {
    int storage = sqlite3_column_type(stmt, index);
    if (storage == SQLITE_NULL)
        return Variant::null();
    switch (kind) {
        case ColumnKind::Boolean:
            if (storage == SQLITE_INTEGER)
                return Variant(sqlite3_column_int64(stmt, index) != 0);
            if (storage == SQLITE_FLOAT)
                return Variant(sqlite3_column_double(stmt, index) != 0.0);
            break;
        case ColumnKind::Currency:
            if (storage == SQLITE_INTEGER) {
                // An integer in a Currency column is taken as Money units, not as a whole amount.
                return Variant(Money::fromUnits(sqlite3_column_int64(stmt, index)));
            }
            if (storage == SQLITE_FLOAT) {
                return Variant(Money::fromDouble(sqlite3_column_double(stmt, index)));
            }
            if (storage == SQLITE_TEXT) {
                std::string text = columnText(stmt, index);
                try {
                    return Variant(Money::fromDecimalText(text));
                } catch (const RuntimeError&) {
                    return Variant(std::move(text));  // not an amount: shown as stored
                }
            }
            break;
        case ColumnKind::Date:
            if (storage == SQLITE_TEXT) {
                std::string text = columnText(stmt, index);
                // Text that is not an ISO date is returned unchanged as a string.
                if (auto date = DateTime::parseIso(text))
                    return Variant(*date);
                return Variant(std::move(text));
            }
            if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
                // A date written as its serial number (CDBL of a date; a whole one is stored
                // as an integer).
                return Variant(DateTime::fromSerial(sqlite3_column_double(stmt, index)));
            }
            break;
        default:
            break;
    }
    switch (storage) {
        case SQLITE_INTEGER:
            return Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, index)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(stmt, index));
        // A zero-length blob may give a null pointer; it becomes an empty string with the reported
        // byte count of zero.
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, index));
            return Variant(std::string(bytes ? bytes : "",
                                       static_cast<size_t>(sqlite3_column_bytes(stmt, index))));
        }
        default:
            return Variant(columnText(stmt, index));
    }
}

// Converts a function argument by its storage class; text and blobs both take the text path,
// keeping their full byte length.
Variant argumentValue(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return Variant::null();
        case SQLITE_INTEGER:
            return Variant(static_cast<int64_t>(sqlite3_value_int64(value)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_value_double(value));
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            return Variant(
                std::string(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value))));
        }
    }
}

std::string columnText(sqlite3_stmt* stmt, int index) {
    // Text is fetched before the byte count, as SQLite requires for the length to be that of the
    // UTF-8 text; a null pointer becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
}

}  // namespace taliv::dao::detail
