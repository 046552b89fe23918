// tc506m-load: many terminals scanning at once against a running server, for an installer to
// check a store's server before it opens. See docs/load-tool.md.
#include <iostream>
#include <stdexcept>

#include "load_options.h"
#include "load_run.h"

int main(int argc, char** argv) {
    tc506m::load::LoadOptions options;
    try {
        options = tc506m::load::parseLoadOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const tc506m::InformationRequested& info) {
        std::cout << info.text;
        return 0;
    } catch (const tc506m::UnknownOption& e) {
        std::cerr << "tc506m-load: " << e.what() << "\n" << tc506m::load::kLoadUsage << "\n";
        return 2;
    } catch (const std::invalid_argument& e) {
        std::cerr << "tc506m-load: " << e.what() << "\n" << tc506m::load::kLoadUsage << "\n";
        return 64;
    }
    try {
        const tc506m::load::LoadResult result = tc506m::load::runLoad(options, std::cerr);
        if (result.ran)
            std::cout << tc506m::load::reportLine(result.totals) << std::endl;
        return result.exitCode;
    } catch (const std::exception& e) {
        std::cerr << "tc506m-load: " << e.what() << "\n";
        return 1;
    }
}
