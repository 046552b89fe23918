#include "tools/taliv_db/csv_reader.h"

namespace taliv::tools {
namespace {

// The offset of the first byte that does not belong to a UTF-8 sequence, or npos.
size_t firstBadUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xc2) ||
            i + static_cast<size_t>(extra) >= text.size() + (extra == 0))
            return i;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return i;
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return std::string::npos;
}

int64_t linesBefore(const std::string& text, size_t offset) {
    int64_t lines = 0;
    for (size_t i = 0; i < offset; ++i)
        lines += text[i] == '\n';
    return lines;
}

}  // namespace

CsvReader::CsvReader(std::istream& in, std::vector<CsvProblem>& problems)
    : in_(in.rdbuf()), problems_(problems) {
    // A byte-order mark is skipped; anything else in the first bytes is data.
    for (int i = 0; i < 3 && in_; ++i) {
        int c = in_->sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        pending_ += static_cast<char>(c);
    }
    if (pending_ == "\xEF\xBB\xBF") {
        pending_.clear();
        bytesRead_ = 3;
    }
}

int CsvReader::get() {
    if (pendingAt_ < pending_.size()) {
        ++bytesRead_;
        return static_cast<unsigned char>(pending_[pendingAt_++]);
    }
    int c = in_ ? in_->sbumpc() : std::char_traits<char>::eof();
    if (c != std::char_traits<char>::eof())
        ++bytesRead_;
    return c;
}

int CsvReader::peek() {
    if (pendingAt_ < pending_.size())
        return static_cast<unsigned char>(pending_[pendingAt_]);
    return in_ ? in_->sgetc() : std::char_traits<char>::eof();
}

void CsvReader::checkBytes(const std::string& value, int64_t line, int32_t column,
                           CsvRecord& record) {
    if (size_t nul = value.find('\0'); nul != std::string::npos) {
        problems_.push_back({line + linesBefore(value, nul), column,
                             "byte nulo (0x00) no valor; o arquivo não é um texto CSV"});
        record.bad = true;
    } else if (size_t bad = firstBadUtf8(value); bad != std::string::npos) {
        problems_.push_back({line + linesBefore(value, bad), column, "o texto não está em UTF-8"});
        record.bad = true;
    }
}

bool CsvReader::next(CsvRecord& record) {
    constexpr int kEof = std::char_traits<char>::eof();
    while (!stopped_ && peek() != kEof) {
        record.line = line_;
        record.fields.clear();
        record.quoted.clear();
        record.bad = false;
        std::string field;
        bool quoted = false;
        int64_t fieldLine = line_;
        while (true) {
            int c = peek();
            if (c == '"' && field.empty() && !quoted) {
                quoted = true;
                get();
                bool closed = false;
                while ((c = get()) != kEof) {
                    if (c == '"') {
                        if (peek() == '"') {
                            get();
                            field += '"';
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n')
                        ++line_;
                    field += static_cast<char>(c);
                }
                int32_t column = static_cast<int32_t>(record.fields.size() + 1);
                if (!closed) {
                    problems_.push_back({record.line, column, "aspas abertas e não fechadas"});
                    stopped_ = true;
                    return false;
                }
                c = peek();
                if (c != kEof && c != ',' && c != '\n' && c != '\r') {
                    problems_.push_back({line_, column, "texto depois das aspas de fechamento"});
                    stopped_ = true;
                    return false;
                }
                continue;
            }
            if (c == kEof || c == ',' || c == '\n' || c == '\r') {
                checkBytes(field, fieldLine, static_cast<int32_t>(record.fields.size() + 1),
                           record);
                record.fields.push_back(std::move(field));
                record.quoted.push_back(quoted);
                field.clear();
                quoted = false;
                fieldLine = line_;
                if (c == ',') {
                    get();
                    continue;
                }
                if (c == '\r') {
                    get();
                    if (peek() == '\n')
                        get();
                } else if (c == '\n') {
                    get();
                }
                ++line_;
                break;
            }
            if (c == '"') {
                problems_.push_back({line_, static_cast<int32_t>(record.fields.size() + 1),
                                     "aspas no meio de um valor sem aspas"});
                stopped_ = true;
                return false;
            }
            field += static_cast<char>(get());
        }
        // A blank line carries no record.
        if (!(record.fields.size() == 1 && record.fields[0].empty() && !record.quoted[0]))
            return true;
    }
    return false;
}

}  // namespace taliv::tools
