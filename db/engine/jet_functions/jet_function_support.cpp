// What every family of Jet functions shares: text as code points, arguments, results, and the
// way a run-time error fails the statement.
#include "db/engine/detail/jet_function_support.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>

#include "db/engine/detail/column_types.h"
#include "db/engine/detail/jet_functions.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace taliv::dao::detail {

std::u32string decode(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const std::optional<char32_t> cp = decodeUtf8(text, i);
        // A stray byte is taken as Latin-1.
        out += cp ? *cp : static_cast<char32_t>(static_cast<unsigned char>(text[start]));
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text)
        appendUtf8(out, cp);
    return out;
}

char32_t fromCp1252(int code) {
    return cp1252ToUnicode(static_cast<uint8_t>(code));
}

int toCp1252(char32_t cp) {
    return unicodeToCp1252(cp).value_or('?');
}

[[noreturn]] void raise(int32_t number) {
    throw RuntimeError(number, "SQL");
}

Variant arg(sqlite3_value** argv, int i) {
    return argumentValue(argv[i]);
}

bool isNull(sqlite3_value** argv, int i) {
    return sqlite3_value_type(argv[i]) == SQLITE_NULL;
}

std::string textOf(const Variant& v) {
    if (const std::string* s = v.asString())
        return *s;
    return v.toText();
}

// A date argument: ISO text as the file stores it, a regional date text, or a serial number.
DateTime dateOf(const Variant& v) {
    if (v.isNull())
        raise(err::kInvalidUseOfNull);
    if (const std::string* s = v.asString()) {
        std::string t(trimmed(*s));
        if (auto iso = DateTime::parseIso(t))
            return *iso;
        if (auto regional = parseRegionalDate(t))
            return *regional;
        double serial;
        try {
            serial = Variant(t).toDouble();
        } catch (const RuntimeError&) {
            raise(err::kTypeMismatch);
        }
        return DateTime::fromSerial(serial);
    }
    return v.toDate();
}

bool readsAsDate(const Variant& v) {
    const std::string* s = v.asString();
    if (!s)
        return false;
    std::string t(trimmed(*s));
    return DateTime::parseIso(t) || parseRegionalDate(t);
}

// A number argument; an ISO date text counts as its serial number, as a Date did.
double numberOf(const Variant& v) {
    if (const std::string* s = v.asString()) {
        if (auto iso = DateTime::parseIso(std::string(trimmed(*s))))
            return iso->toSerial();
    }
    return v.toDouble();
}

int64_t wholeOf(const Variant& v) {
    return Variant(numberOf(v)).toInt64();
}

void resultText(sqlite3_context* ctx, const std::string& text) {
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultDate(sqlite3_context* ctx, const DateTime& date) {
    resultText(ctx, date.toIso());
}

void resultBool(sqlite3_context* ctx, bool value) {
    sqlite3_result_int(ctx, value ? 1 : 0);
}

// A whole double comes back as an integer when it fits, as Int(2.5) gives 2.
void resultNumber(sqlite3_context* ctx, double value) {
    if (std::floor(value) == value && std::fabs(value) < 9.0e15) {
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(value));
    } else {
        sqlite3_result_double(ctx, value);
    }
}

const SqlEnvironment& environment(sqlite3_context* ctx) {
    return *static_cast<const SqlEnvironment*>(sqlite3_user_data(ctx));
}

DateTime now(sqlite3_context* ctx) {
    return environment(ctx).clock->localNow();
}

void failStatement(sqlite3_context* ctx, int32_t number) {
    std::string message = "JET#" + std::to_string(number) + "#" + errorDescription(number);
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

}  // namespace taliv::dao::detail
