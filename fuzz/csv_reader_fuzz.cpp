// The CSV reader of taliv-db import-csv, on any bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tools/taliv_db/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<taliv::tools::CsvProblem> problems;
    taliv::tools::CsvReader reader(in, problems);
    taliv::tools::CsvRecord record;
    int64_t previousLine = 0;
    // Each record must have at least one field, one quoted flag per field and a line number above
    // the previous record's; any breach traps.
    while (reader.next(record)) {
        if (record.fields.empty() || record.fields.size() != record.quoted.size() ||
            record.line <= previousLine)
            __builtin_trap();
        previousLine = record.line;
    }
    // The reader must never report more bytes read than the input holds.
    if (reader.bytesRead() > static_cast<int64_t>(size))
        __builtin_trap();
    return 0;
}
