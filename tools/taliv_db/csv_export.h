// Writing a table as a CSV file that import-csv reads back into the same rows: a header line of
// the column names, then one record a row (in primary key order when the table has one), rows
// read and written one at a time. Text as it is stored (quoted when it holds the separator, a
// quote or a line break; the empty text as ""; a text a spreadsheet would take for a formula
// behind an apostrophe, which import-csv drops again), NULL as nothing, numbers and money with the
// chosen decimal mark, dates as AAAA-MM-DD [HH:MM:SS], booleans as 1 and 0.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "db/engine/database.h"
#include "journal/report_table.h"
#include "tools/taliv_db/csv_reader.h"

namespace taliv::tools {

struct ExportOptions {
    journal::CsvStyle style;
    bool cp1252 = false;  // else UTF-8
};

struct ExportResult {
    int64_t rows = 0;
    // Set when the export stopped: a text that CP1252 cannot hold, named by line and column.
    std::optional<CsvProblem> problem;
};

ExportResult exportCsv(dao::Database& db, const std::string& table, std::ostream& out,
                       const ExportOptions& options);

}  // namespace taliv::tools
