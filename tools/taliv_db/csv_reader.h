// Reading a CSV file one record at a time, from a stream (memory stays bounded by the longest
// record): RFC 4180 (double quotes, "" inside quotes, CRLF or LF, line breaks inside quotes)
// with the dialects stores' spreadsheets write: the separator is a comma, a semicolon or a tab
// (by default the one the header line uses most, outside quotes), and the text is UTF-8 (an
// optional byte-order mark is skipped) or CP1252 (by default when the file is not valid UTF-8).
// Values come back as UTF-8 whatever the file's encoding.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace taliv::tools {

enum class CsvEncoding { Detect, Utf8, Cp1252 };

struct CsvDialect {
    char separator = 0;  // ',', ';' or '\t'; 0: taken from the header line
    CsvEncoding encoding = CsvEncoding::Detect;
};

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
    // Problems found while reading are appended to `problems`. An encoding left to detect is
    // decided on the whole file when the stream can seek back (a file), else on its first
    // 64 KiB (a pipe): a later byte that is not UTF-8 is then reported. On a file the rest is
    // read ahead for it only at the first value that is not ASCII (both read ASCII alike).
    CsvReader(std::istream& in, std::vector<CsvProblem>& problems, CsvDialect dialect = {});

    // The next record, blank lines skipped. False at the end of the file, and after a problem
    // that leaves the rest unreadable (an unclosed quote, text after a closing quote, a quote
    // inside an unquoted value). A value that is not UTF-8 (in a UTF-8 file) or holds a NUL
    // byte is reported with its line and column, and its record comes back marked bad.
    bool next(CsvRecord& record);

    int64_t bytesRead() const { return bytesRead_; }
    char separator() const { return separator_; }

  private:
    int get();
    int peek();
    // Reads ahead into buffer_ up to `bytes` in all, and on to the end of the first line.
    void readAhead(size_t bytes);
    // The next bytes of the stream into buffer_; false at its end.
    bool refill();
    // Appends to `field` the bytes up to the next separator, line end, quote or the end.
    void appendPlain(std::string& field);
    // An encoding left to detect, at the first value that is not ASCII (everything before it
    // was): UTF-8 when the value and the rest of the file are.
    void decideEncoding(const std::string& value);
    void checkBytes(std::string& value, int64_t line, int32_t column, CsvRecord& record);

    std::streambuf* in_;
    std::string buffer_;  // bytes read and not yet taken (first the header line, read ahead)
    size_t at_ = 0;
    std::vector<CsvProblem>& problems_;
    char separator_ = ',';
    CsvEncoding encoding_ = CsvEncoding::Utf8;
    int64_t line_ = 1;
    int64_t bytesRead_ = 0;
    bool stopped_ = false;
};

// The separator a header line uses: the most frequent of ',', ';' and tab outside quotes (a
// comma when there is none, or on a tie with it).
char separatorOfHeader(const std::string& bytes);

}  // namespace taliv::tools
