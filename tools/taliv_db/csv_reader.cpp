#include "tools/taliv_db/csv_reader.h"

#include <array>
#include <optional>

#include "platform/cp1252.h"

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

// The length of `text` without a UTF-8 sequence cut short at its end (more bytes may follow).
size_t wholeSequences(const std::string& text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xc0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        size_t length = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

// Whether everything from the stream's position on is UTF-8; the position is left as it was.
// Nullopt when the stream cannot seek back.
std::optional<bool> restIsUtf8(std::streambuf& in) {
    const auto start = in.pubseekoff(0, std::ios::cur, std::ios::in);
    if (start == std::streampos(-1))
        return std::nullopt;
    std::array<char, 64 * 1024> chunk;
    std::string text;
    bool utf8 = true;
    while (utf8) {
        std::streamsize got = in.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (got <= 0)
            break;
        text.append(chunk.data(), static_cast<size_t>(got));
        size_t whole = wholeSequences(text);
        utf8 = firstBadUtf8(text.substr(0, whole)) == std::string::npos;
        text.erase(0, whole);
    }
    utf8 = utf8 && firstBadUtf8(text) == std::string::npos;
    if (in.pubseekpos(start, std::ios::in) != start)
        return std::nullopt;
    return utf8;
}

int64_t linesBefore(const std::string& text, size_t offset) {
    int64_t lines = 0;
    for (size_t i = 0; i < offset; ++i)
        lines += text[i] == '\n';
    return lines;
}

}  // namespace

char separatorOfHeader(const std::string& bytes) {
    constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
    std::array<int64_t, 3> counts{};
    bool inQuotes = false;
    for (char c : bytes) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == '\n' || c == '\r'))
            break;
        for (size_t k = 0; k < kSeparators.size(); ++k)
            counts[k] += !inQuotes && c == kSeparators[k];
    }
    size_t chosen = 0;
    for (size_t k = 1; k < kSeparators.size(); ++k) {
        if (counts[k] > counts[chosen])
            chosen = k;
    }
    return kSeparators[chosen];
}

CsvReader::CsvReader(std::istream& in, std::vector<CsvProblem>& problems, CsvDialect dialect)
    : in_(in.rdbuf()), problems_(problems), encoding_(dialect.encoding) {
    constexpr size_t kDetectionBytes = 64 * 1024;
    std::optional<bool> wholeFileIsUtf8;
    if (encoding_ == CsvEncoding::Detect && in_)
        wholeFileIsUtf8 = restIsUtf8(*in_);
    readAhead(encoding_ == CsvEncoding::Detect && !wholeFileIsUtf8 ? kDetectionBytes : 3);
    // A byte-order mark is skipped, and says UTF-8; anything else in the first bytes is data.
    const bool byteOrderMark = pending_.rfind("\xEF\xBB\xBF", 0) == 0;
    if (byteOrderMark) {
        pendingAt_ = 3;
        bytesRead_ = 3;
    }
    if (encoding_ == CsvEncoding::Detect) {
        bool utf8 = byteOrderMark;
        if (!utf8 && wholeFileIsUtf8)
            utf8 = *wholeFileIsUtf8;
        else if (!utf8)  // a pipe: the bytes read ahead decide
            utf8 = firstBadUtf8(pending_.substr(0, wholeSequences(pending_))) == std::string::npos;
        encoding_ = utf8 ? CsvEncoding::Utf8 : CsvEncoding::Cp1252;
    }
    separator_ =
        dialect.separator ? dialect.separator : separatorOfHeader(pending_.substr(pendingAt_));
}

void CsvReader::readAhead(size_t bytes) {
    bool inQuotes = false;
    bool lineEnded = false;
    size_t scanned = 0;
    while (in_) {
        for (; scanned < pending_.size() && !lineEnded; ++scanned) {
            if (pending_[scanned] == '"')
                inQuotes = !inQuotes;
            lineEnded = !inQuotes && pending_[scanned] == '\n';
        }
        if (lineEnded && pending_.size() >= bytes)
            break;
        int c = in_->sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        pending_ += static_cast<char>(c);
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

void CsvReader::checkBytes(std::string& value, int64_t line, int32_t column, CsvRecord& record) {
    if (size_t nul = value.find('\0'); nul != std::string::npos) {
        problems_.push_back({line + linesBefore(value, nul), column,
                             "byte nulo (0x00) no valor; o arquivo não é um texto CSV"});
        record.bad = true;
    } else if (encoding_ == CsvEncoding::Cp1252) {
        value = utf8FromCp1252(value);
    } else if (size_t bad = firstBadUtf8(value); bad != std::string::npos) {
        problems_.push_back({line + linesBefore(value, bad), column,
                             "o texto não está em UTF-8 (para CP1252: --codificacao cp1252)"});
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
                if (c != kEof && c != separator_ && c != '\n' && c != '\r') {
                    problems_.push_back({line_, column, "texto depois das aspas de fechamento"});
                    stopped_ = true;
                    return false;
                }
                continue;
            }
            if (c == kEof || c == separator_ || c == '\n' || c == '\r') {
                checkBytes(field, fieldLine, static_cast<int32_t>(record.fields.size() + 1),
                           record);
                record.fields.push_back(std::move(field));
                record.quoted.push_back(quoted);
                field.clear();
                quoted = false;
                fieldLine = line_;
                if (c == separator_) {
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
