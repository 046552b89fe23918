// The conversions: VAL (Jet's reading of a number's text), Int and Fix, CDBL, CLNG, CINT, CSTR,
// STR, ISNUMERIC, ISNULL, NZ and CHOOSE.
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "db/engine/detail/jet_function_support.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// Reads the longest numeric prefix of the text and skips blanks anywhere inside it. It returns 0
// when no digit is found. Example: " 1 2.5e2x" collects "12.5e2" and gives 1250, and "&H1F" gives
// 31.
double val(const std::string& text) {
    std::string digits;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
            ++i;
        }
    };
    skipBlanks();
    // A leading &H or &O picks base 16 or 8. The digit run after it is passed to stoll with that
    // base, and an empty run yields 0.
    if (i + 1 < text.size() && text[i] == '&' &&
        (text[i + 1] == 'H' || text[i + 1] == 'h' || text[i + 1] == 'O' || text[i + 1] == 'o')) {
        int base = upperAscii(text[i + 1]) == 'H' ? 16 : 8;
        std::string number;
        for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            number += text[i];
        }
        return number.empty() ? 0.0 : static_cast<double>(std::stoll(number, nullptr, base));
    }
    bool seenPoint = false, seenExponent = false, seenDigit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;  // Val skips blanks
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            seenDigit = true;
        } else if ((c == '+' || c == '-') && (digits.empty() || digits.back() == 'e')) {
            digits += c;
        } else if (c == '.' && !seenPoint && !seenExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && seenDigit && !seenExponent) {
            digits += 'e';
            seenExponent = true;
        } else {
            break;
        }
    }
    // A text holding only signs, a point or nothing readable, such as "-.", yields 0 rather than
    // reaching strtod.
    if (!seenDigit)
        return 0.0;
    return std::strtod(digits.c_str(), nullptr);
}

// Shared by Int and Fix. Null stays null, and an integer argument passes through unchanged. A
// float argument gives a float result. Any other value, such as text, goes through resultNumber,
// so Int("2.7") becomes the integer 2.
void roundWith(sqlite3_context* ctx, sqlite3_value** argv, double (*rounding)(double)) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(ctx, argv[0]);
    double number = numberOf(arg(argv, 0));
    double rounded = rounding(number);
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        return sqlite3_result_double(ctx, rounded);
    resultNumber(ctx, rounded);
}

// Unlike most conversions here, a null argument raises instead of returning null. Numbers pass
// through as they are. Any other value is read by val, and a whole result comes back as an
// integer.
void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        return sqlite3_result_value(ctx, argv[0]);
    }
    resultNumber(ctx, val(textOf(arg(argv, 0))));
}

void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    roundWith(ctx, argv, [](double v) { return std::floor(v); });
}

void fnFix(sqlite3_context* ctx, int, sqlite3_value** argv) {
    roundWith(ctx, argv, [](double v) { return std::trunc(v); });
}

void fnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultBool(ctx, isNull(argv, 0));
}

void fnCdbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // numberOf turns an ISO date text into its serial number, so CDBL of a stored date gives a day
    // count.
    sqlite3_result_double(ctx, numberOf(arg(argv, 0)));
}

void fnClng(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The narrowing to 32 and 16 bits is done by Variant's toInt32 and toInt16. The narrowed value
    // is handed back as a 64-bit SQLite integer.
    sqlite3_result_int64(ctx, Variant(numberOf(arg(argv, 0))).toInt32());
}

void fnCint(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int64(ctx, Variant(numberOf(arg(argv, 0))).toInt16());
}

void fnCstr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Variant v = arg(argv, 0);
    if (v.isNull())
        raise(err::kInvalidUseOfNull);
    resultText(ctx, textOf(v));
}

// STR: the number with '.' whatever the regional settings, a blank in front of a positive one.
void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    double number = numberOf(arg(argv, 0));
    // Any regional decimal separator produced by formatGeneralNumber is replaced with '.'.
    std::string text = formatGeneralNumber(number);
    for (char& c : text) {
        if (c == regionalSeparators().decimal)
            c = '.';
    }
    // Zero also gets the leading blank, so 0 gives " 0", while a negative number keeps its sign
    // with no blank.
    resultText(ctx, number >= 0 ? " " + text : text);
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Variant v = arg(argv, 0);
    // A null argument is never numeric, whatever isNumeric would report.
    resultBool(ctx, !v.isNull() && v.isNumeric());
}

void fnChoose(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    // The index is truncated toward zero, so 2.9 picks the second choice. argv[0] is the index
    // itself, so valid indexes run from 1 to argc-1. CHOOSE(3,'a','b') has argc 3, and index 3 >=
    // 3 gives null.
    int64_t index = static_cast<int64_t>(std::trunc(numberOf(arg(argv, 0))));
    if (index < 1 || index >= argc)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, argv[index]);
}

// Returns the first argument unless it is null. Otherwise it returns the second argument as given,
// even if that is null too. With only one argument, a null first argument gives an empty text.
void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!isNull(argv, 0))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    resultText(ctx, "");
}

}  // namespace

// Each entry holds a name, an argument count, the guarded handler and a final flag. The count -1
// lets CHOOSE take any number of arguments. NZ is listed twice so its one- and two-argument forms
// both reach fnNz.
std::span<const JetFunction> conversionFunctions() {
    static const JetFunction functions[] = {
        {"VAL", 1, guarded<fnVal>, true},        {"INT", 1, guarded<fnInt>, true},
        {"FIX", 1, guarded<fnFix>, true},        {"JET_ISNULL", 1, guarded<fnIsNull>, true},
        {"CDBL", 1, guarded<fnCdbl>, true},      {"CLNG", 1, guarded<fnClng>, true},
        {"CINT", 1, guarded<fnCint>, true},      {"CSTR", 1, guarded<fnCstr>, true},
        {"CHOOSE", -1, guarded<fnChoose>, true}, {"ISNUMERIC", 1, guarded<fnIsNumeric>, true},
        {"STR", 1, guarded<fnStr>, true},        {"NZ", 1, guarded<fnNz>, true},
        {"NZ", 2, guarded<fnNz>, true},
    };
    return functions;
}

}  // namespace taliv::dao::detail
