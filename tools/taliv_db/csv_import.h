// Loading a CSV file into a table (csv_reader.h for the format), streamed: records are read,
// checked against their columns (type, declared text size) and written a few hundred at a time,
// all in one transaction, so memory stays bounded and a bad file loads nothing - every problem
// is still reported, then the transaction is rolled back.
//
// Three modes. Insert adds every row (an existing key is an error). Update and Replace match
// rows by the table's primary key: the file's rows go to a temporary table first (on disk past
// SQLite's small cache, so memory stays bounded; a key the file repeats is an error), then
// existing rows whose given columns differ are updated, new keys inserted, and - Replace only -
// rows whose key is not in the file deleted. Replace on a table without a primary key empties
// it and inserts the file's rows.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "db/engine/database.h"
#include "tools/taliv_db/csv_reader.h"

namespace taliv::tools {

enum class ImportMode { Insert, Update, Replace };

// How real numbers and money are written. Either: one comma or one point is the decimal mark
// (a value with both, or with two, is refused: a thousands separator is never guessed).
enum class DecimalMark { Either, Comma, Point };

struct ImportOptions {
    CsvDialect dialect;
    DecimalMark decimal = DecimalMark::Either;
    ImportMode mode = ImportMode::Insert;
    bool dryRun = false;  // everything checked and run, then rolled back
};

struct ImportResult {
    int64_t rows = 0;  // the file's rows
    int64_t inserted = 0;
    int64_t updated = 0;
    int64_t unchanged = 0;
    int64_t deleted = 0;
    std::vector<CsvProblem> problems;  // when not empty, nothing was loaded
    int64_t problemsNotKept = 0;       // beyond the first kMaxProblemsKept
};

inline constexpr size_t kMaxProblemsKept = 1000;

// Called every few thousand rows with the rows read so far and the bytes of the file read.
using ImportProgress = std::function<void(int64_t rows, int64_t bytes)>;

ImportResult importCsv(dao::Database& db, const std::string& table, std::istream& csv,
                       const ImportOptions& options = {}, const ImportProgress& progress = {});

// The names of a local table's primary key columns, in the key's order (none: empty).
std::vector<std::string> tablePrimaryKey(dao::Database& db, const std::string& table);

}  // namespace taliv::tools
