// Internal to the Jet functions (db/engine/jet_functions/): what every family of them shares.
// Arguments are read as Jet read them, results written as the file stores them (dates as ISO
// text, booleans as 1 and 0), text counted in characters; a run-time error raised by a body
// becomes the statement's failure through guarded(). Each family lists its functions for
// registerJetFunctions (jet_functions.h).
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "platform/date_time.h"
#include "platform/runtime_error.h"
#include "platform/variant.h"

struct sqlite3_context;
struct sqlite3_value;

namespace taliv::dao::detail {

struct SqlEnvironment;

// ---- Text as code points (the file holds UTF-8; Jet counted characters, not bytes) ----

std::u32string decode(const std::string& text);
std::string encode(const std::u32string& text);
char32_t fromCp1252(int code);
int toCp1252(char32_t cp);

// ---- Arguments ----

// The run-time error of a function's body (Invalid use of Null, Invalid procedure call, ...).
[[noreturn]] void raise(int32_t number);
Variant arg(sqlite3_value** argv, int i);
bool isNull(sqlite3_value** argv, int i);
std::string textOf(const Variant& v);
// A date argument: ISO text as the file stores it, a regional date text, or a serial number.
DateTime dateOf(const Variant& v);
bool readsAsDate(const Variant& v);
// A number argument; an ISO date text counts as its serial number, as a Date did.
double numberOf(const Variant& v);
int64_t wholeOf(const Variant& v);

// What the functions read of the program's surroundings (the clock, the currency symbol).
const SqlEnvironment& environment(sqlite3_context* ctx);
DateTime now(sqlite3_context* ctx);

// ---- Results ----

void resultText(sqlite3_context* ctx, const std::string& text);
void resultDate(sqlite3_context* ctx, const DateTime& date);
void resultBool(sqlite3_context* ctx, bool value);
// A whole double comes back as an integer when it fits, as Int(2.5) gives 2.
void resultNumber(sqlite3_context* ctx, double value);

// ---- The calendar (jet_date_functions.cpp), which FORMAT shares ----

int dayOfYear(const DateTime& d);
// Week of the year: week 1 holds 1 January, weeks start on Sunday.
int weekOfYear(const DateTime& d);
int quarterOf(const DateTime& d);

// ---- Registration ----

using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

// Ends the statement with the run-time error `number`, carried to Connection::raiseSqlite as
// "JET#number#description".
void failStatement(sqlite3_context* ctx, int32_t number);

// Runs a body; a run-time error of the conversions becomes the statement's failure.
template <Body body>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        body(ctx, argc, argv);
    } catch (const RuntimeError& error) {
        failStatement(ctx, error.number());
    } catch (const std::exception&) {
        failStatement(ctx, err::kInvalidCall);
    }
}

struct JetFunction {
    const char* name;
    int arguments;  // -1: any number
    Body body;
    bool deterministic;
};

// The families, each in its own file.
std::span<const JetFunction> textFunctions();        // UCASE, MID, INSTR, CHR, ...
std::span<const JetFunction> conversionFunctions();  // VAL, Int, CDBL, CSTR, STR, NZ, ...
std::span<const JetFunction> dateFunctions();        // NOW, CVDATE, DATEADD, DATEPART, ...
std::span<const JetFunction> formatFunctions();      // FORMAT

}  // namespace taliv::dao::detail
