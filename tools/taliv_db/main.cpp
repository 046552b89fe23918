#include <iostream>

#include "tools/taliv_db/commands.h"

int main(int argc, char** argv) {
    taliv::tools::ToolContext context{std::cin, std::cout, std::cerr};
    return taliv::tools::runTool(std::vector<std::string>(argv + 1, argv + argc), context);
}
