// Reading a CSV file one record at a time, from a stream (memory stays bounded by the longest
// record): RFC 4180 (commas, double quotes, "" inside quotes, CRLF or LF, line breaks inside
// quotes), UTF-8 with an optional byte-order mark.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace taliv::tools {

struct CsvRecord {
    int64_t line = 0;  // where the record starts, from 1
    std::vector<std::string> fields;
    std::vector<bool> quoted;  // per field: it was written in quotes
    bool bad = false;          // a value of it broke a byte rule (reported in the problems)
};

struct CsvProblem {
    int64_t line = 0;
    int32_t column = 0;  // from 1; 0 when the problem is the whole line
    std::string message;
};

class CsvReader {
  public:
    // Problems found while reading are appended to `problems`.
    CsvReader(std::istream& in, std::vector<CsvProblem>& problems);

    // The next record, blank lines skipped. False at the end of the file, and after a problem
    // that leaves the rest unreadable (an unclosed quote, text after a closing quote, a quote
    // inside an unquoted value). A value that is not UTF-8 or holds a NUL byte is reported with
    // its line and column, and its record comes back marked bad.
    bool next(CsvRecord& record);

    int64_t bytesRead() const { return bytesRead_; }

  private:
    int get();
    int peek();
    void checkBytes(const std::string& value, int64_t line, int32_t column, CsvRecord& record);

    std::streambuf* in_;
    std::string pending_;  // the first bytes, read to look for a byte-order mark
    size_t pendingAt_ = 0;
    std::vector<CsvProblem>& problems_;
    int64_t line_ = 1;
    int64_t bytesRead_ = 0;
    bool stopped_ = false;
};

}  // namespace taliv::tools
