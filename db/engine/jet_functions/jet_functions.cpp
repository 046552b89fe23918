/*
 * Registers every function from the text, conversion, date and format families on one SQLite
 * connection. Each is registered as UTF-8 under its name and argument count, and flagged
 * deterministic when its entry says so. The environment is passed as user data shared by all of
 * them.
 */
#include "db/engine/detail/jet_functions.h"

#include <sqlite3.h>

#include "db/engine/detail/jet_function_support.h"

namespace taliv::dao::detail {

void registerJetFunctions(sqlite3* db, const SqlEnvironment& environment) {
    void* shared = const_cast<SqlEnvironment*>(&environment);
    for (auto family :
         {textFunctions(), conversionFunctions(), dateFunctions(), formatFunctions()}) {
        for (const JetFunction& f : family) {
            int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
            sqlite3_create_function_v2(db, f.name, f.arguments, flags, shared, f.body, nullptr,
                                       nullptr, nullptr);
        }
    }
}

}  // namespace taliv::dao::detail
