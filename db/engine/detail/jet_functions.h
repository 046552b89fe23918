// The Jet functions the layer's Access-form SQL calls, registered on every connection: UCASE,
// LCASE, MID, LEFT, RIGHT, LEN, INSTR, VAL, Int, Fix, NOW, DATE, ISNULL, CDBL, CLNG, CINT, CSTR,
// CVDATE, CDATE, DateValue, FORMAT, DATEADD, DATEDIFF, DATEPART, CHOOSE, ISDATE, ISNUMERIC, ASC,
// CHR, STR, SPACE, STRING, NZ (IIF, TRIM, LTRIM, RTRIM are SQLite's own and behave alike).
// Dates travel as ISO text ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"), as the file stores them.
// Boolean results are 1 and 0, the values of SQLite's TRUE and FALSE.
#pragma once

#include <string>

struct sqlite3;

namespace taliv {
class Clock;
}

namespace taliv::dao::detail {

// What the functions read of the program's surroundings: the clock of NOW() and DATE() and the
// currency symbol (with its trailing blank) of FORMAT(x, 'Currency'). Both must outlive every
// connection the functions are registered on.
struct SqlEnvironment {
    Clock* clock = nullptr;
    std::string currencySymbol;
};

void registerJetFunctions(sqlite3* db, const SqlEnvironment& environment);

}  // namespace taliv::dao::detail
