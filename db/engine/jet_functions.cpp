#include "db/engine/jet_functions.h"

namespace taliv::dao::detail {

void registerJetFunctions(sqlite3*) {}

}  // namespace taliv::dao::detail
