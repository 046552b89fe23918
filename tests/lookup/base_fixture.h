// The lookup's fixture: one small real database file (the taliv-db schema plus the rows of
// base_fixture.cpp) in a temporary folder, the program-wide layer instance opened on it, and
// lookup values built over it. Every test gets a fresh copy.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/engine/database.h"
#include "db/engine/engine.h"
#include "db/layer/Camada_BaseDados.h"
#include "lookup/lookup_context.h"
#include "platform/recording_host.h"
#include "tests/support/temp_folder.h"

namespace taliv::lookup::tests {

// Monday 14 December 2026, the fixture's default today.
DateTime monday14();

class BaseFixture {
  public:
    BaseFixture();
    ~BaseFixture();

    // Runs SQL on the file through a connection of its own (to arrange or to inspect).
    void execute(const std::string& sql);
    // The first column of the first row of a query, as text ("" when there is no row).
    std::string queryText(const std::string& sql);

    // Lookup values over the fixture, as the console would make them.
    std::unique_ptr<LookupContext> context(bool boxBarcodes = false, bool counterPrices = false);

    // In memory when the system allows: the file is the same, without waiting for the disk.
    taliv::tests::TempFolder temp{"taliv-lookup", taliv::tests::TempFolder::Medium::Memory};
    std::filesystem::path folder = temp.path();
    std::string file;
    RecordingHost host;  // its fake clock is the lookup's today (monday14() unless changed)
    dao::Engine engine{host, "R$ "};
    ProgramPaths paths;
    std::unique_ptr<Camada_BaseDados> base;

  private:
    dao::Database& arrange();
    std::unique_ptr<dao::Database> arrangement_;  // the fixture's own connection
};

}  // namespace taliv::lookup::tests
