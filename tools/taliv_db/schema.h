// The tables this system reads, as `taliv-db init` creates them: the product, barcode, colour,
// size-list and price tables of the lookup, the configuration, feature-switch and employee
// tables, with an index on every key the lookup reads by, and the one configuration row.
#pragma once

#include <string>
#include <vector>

namespace taliv::tools {

// Statements in the engine's SQL, run in order in one transaction.
const std::vector<std::string>& schemaStatements();

// The configuration row of a new file: VERSAO 10.04.0002, MINHA_UN 1, digits 2, 4 and 7.
const std::string& configurationRowStatement();

}  // namespace taliv::tools
