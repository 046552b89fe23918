// Loading a CSV file into a table (csv_reader.h for the format), streamed: one record is read,
// checked against its columns (type, declared text size) and inserted before the next is read,
// all in one transaction, so memory stays bounded and a bad file loads nothing - every problem
// is still reported, then the transaction is rolled back.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "db/engine/database.h"
#include "tools/taliv_db/csv_reader.h"

namespace taliv::tools {

struct ImportResult {
    int64_t rowsLoaded = 0;
    std::vector<CsvProblem> problems;  // when not empty, nothing was loaded
    int64_t problemsNotKept = 0;       // beyond the first kMaxProblemsKept
};

inline constexpr size_t kMaxProblemsKept = 1000;

// Called every few thousand rows with the rows read so far and the bytes of the file read.
using ImportProgress = std::function<void(int64_t rows, int64_t bytes)>;

ImportResult importCsv(dao::Database& db, const std::string& table, std::istream& csv,
                       const ImportProgress& progress = {});

}  // namespace taliv::tools
