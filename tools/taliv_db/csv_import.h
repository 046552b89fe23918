// Loading a CSV file into a table: RFC 4180 (commas, double quotes, "" inside quotes, CRLF or
// LF, line breaks inside quotes), UTF-8, a header row naming the table's columns in any case.
// Every value is checked against its column's type before anything is written; the rows then go
// in in one transaction, so a bad file loads nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/engine/database.h"

namespace taliv::tools {

struct CsvRecord {
    int64_t line = 0;  // where the record starts, from 1
    std::vector<std::string> fields;
    std::vector<bool> quoted;  // per field: it was written in quotes
};

struct CsvProblem {
    int64_t line = 0;
    int32_t column = 0;  // from 1; 0 when the problem is the whole line
    std::string message;
};

// Splits the text into records; a malformed file (an unclosed quote, text after a closing quote,
// bytes that are not UTF-8) gives problems instead.
std::vector<CsvRecord> parseCsv(const std::string& text, std::vector<CsvProblem>& problems);

struct ImportResult {
    int64_t rowsLoaded = 0;
    std::vector<CsvProblem> problems;  // when not empty, nothing was loaded
};

ImportResult importCsv(dao::Database& db, const std::string& table, const std::string& csvText);

}  // namespace taliv::tools
