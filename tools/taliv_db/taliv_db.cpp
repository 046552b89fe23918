/*
 * Builds the engine from the system clock and the currency symbol, hands it with the standard
 * streams to runTool, and returns runTool's exit code.
 */
#include <iostream>

#include "db/engine/engine.h"
#include "platform/clock.h"
#include "platform/currency_symbol.h"
#include "tools/taliv_db/commands.h"

int main(int argc, char** argv) {
    taliv::dao::Engine engine(taliv::systemClock(), taliv::readCurrencySymbol());
    taliv::tools::ToolContext context{std::cin, std::cout, std::cerr, engine};
    return taliv::tools::runTool(std::vector<std::string>(argv + 1, argv + argc), context);
}
