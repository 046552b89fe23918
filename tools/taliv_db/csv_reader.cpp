/*
 * Reads CSV records from a stream buffer in 64 KiB chunks, splitting fields on a separator,
 * handling quoted values with doubled-quote escapes, and accepting LF, CR or CRLF as line ends,
 * while tracking the current line and the bytes consumed. The constructor reads ahead at least the
 * whole header line, skips a UTF-8 byte-order mark and picks the separator from the header. For a
 * pipe it also decides the encoding from the bytes read ahead; for a seekable stream the first
 * non-ASCII value decides it by scanning the rest of the stream and seeking back. Each finished
 * field goes through checkBytes, which reports NUL bytes or invalid UTF-8 into the caller's
 * problem vector, or converts CP1252 to UTF-8. A quoting problem stops the reader, and later calls
 * to next return false.
 */
#include "tools/taliv_db/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cp1252.h"

namespace taliv::tools {
namespace {

// Size of each refill of the buffer and of each read while restIsUtf8 scans ahead.
constexpr size_t kChunk = 64 * 1024;

// The offset of the first byte of `text` from `from` on that is not ASCII; text.size() when
// there is none. Eight bytes at a time.
size_t firstNonAscii(std::string_view text, size_t from = 0) {
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t eight;
        std::memcpy(&eight, text.data() + i, 8);
        // A set high bit in any of the eight bytes means a non-ASCII byte among them; the byte
        // loop below then finds which one.
        if (eight & 0x8080808080808080u)
            break;
    }
    // Covers the tail shorter than eight bytes, and also the block that broke out of the loop
    // above.
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// The offset of the first byte that does not belong to a UTF-8 sequence, or npos.
size_t firstBadUtf8(std::string_view text) {
    for (size_t i = firstNonAscii(text); i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Counts the continuation bytes the lead byte promises: 110xxxxx gives 1, 1110xxxx gives
        // 2, 11110xxx gives 3. A stray continuation byte or a byte of 0xF8 and up gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Lead bytes 0xC0 and 0xC1 are refused, as is a sequence running past the end. For
        // example, lead 0xE2 at offset 8 of a 10-byte text has extra 2, and 8 + 2 >= 10, so 8 is
        // returned.
        if (extra < 0 || (extra == 1 && c < 0xc2) ||
            i + static_cast<size_t>(extra) >= text.size() + (extra == 0))
            return i;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return i;
        }
        // Skips the whole sequence and any ASCII run after it.
        i = firstNonAscii(text, i + static_cast<size_t>(extra) + 1);
    }
    return std::string::npos;
}

// The length of `text` without a UTF-8 sequence cut short at its end (more bytes may follow).
size_t wholeSequences(std::string_view text) {
    // Walks back over at most three continuation bytes to the last lead byte. For a text ending in
    // E2 82, back 2 reaches E2, whose length 3 exceeds 2, so those two bytes are cut off.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xc0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        size_t length = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        return length > back ? text.size() - back : text.size();
    }
    // An empty text, or more than three trailing continuation bytes: nothing is cut, and
    // firstBadUtf8 judges the bytes.
    return text.size();
}

// Whether `buffered` and everything from the stream's position on is UTF-8; the position is
// left as it was. Nullopt when the stream cannot seek back.
std::optional<bool> restIsUtf8(std::string_view buffered, std::streambuf& in) {
    const auto start = in.pubseekoff(0, std::ios::cur, std::ios::in);
    if (start == std::streampos(-1))
        return std::nullopt;
    std::string text(buffered);
    bool utf8 = true;
    std::streamsize got = 1;
    // Each pass checks the whole sequences, carries a cut-off tail into the next chunk and appends
    // up to kChunk more bytes. It stops at the first bad byte or at the end of the stream.
    while (utf8 && got > 0) {
        size_t whole = wholeSequences(text);
        utf8 = firstBadUtf8(std::string_view(text).substr(0, whole)) == std::string::npos;
        text.erase(0, whole);
        size_t kept = text.size();
        text.resize(kept + kChunk);
        got = in.sgetn(text.data() + kept, static_cast<std::streamsize>(kChunk));
        text.resize(kept + static_cast<size_t>(std::max<std::streamsize>(got, 0)));
    }
    // The last carried tail is checked too, so a sequence cut short by the end of the file counts
    // as not UTF-8.
    utf8 = utf8 && firstBadUtf8(text) == std::string::npos;
    // Seeking back lets the reader resume exactly where it was; buffer_ is not touched.
    if (in.pubseekpos(start, std::ios::in) != start)
        return std::nullopt;
    return utf8;
}

// Counts newlines before the offset, so a problem inside a multi-line value is reported on its own
// line.
int64_t linesBefore(const std::string& text, size_t offset) {
    int64_t lines = 0;
    for (size_t i = 0; i < offset; ++i)
        lines += text[i] == '\n';
    return lines;
}

}  // namespace

// Counts comma, semicolon and tab outside quotes on the first line only. On a tie the earlier one
// in this order wins, so a header with none of them yields a comma.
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
    const bool seekable =
        in_ && in_->pubseekoff(0, std::ios::cur, std::ios::in) != std::streampos(-1);
    // A pipe cannot be rescanned, so 64 KiB are read ahead for encoding detection. Otherwise 3
    // bytes are enough for the byte-order mark. Either way readAhead goes on to the end of the
    // header line.
    readAhead(encoding_ == CsvEncoding::Detect && !seekable ? kDetectionBytes : 3);
    // A byte-order mark is skipped, and says UTF-8; anything else in the first bytes is data.
    const bool byteOrderMark = buffer_.rfind("\xEF\xBB\xBF", 0) == 0;
    if (byteOrderMark) {
        // bytesRead_ counts the mark, so progress matches the offset in the file.
        at_ = 3;
        bytesRead_ = 3;
    }
    if (encoding_ == CsvEncoding::Detect) {
        if (byteOrderMark)
            encoding_ = CsvEncoding::Utf8;
        else if (!seekable)  // a pipe: the bytes read ahead decide
            encoding_ = firstBadUtf8(std::string_view(buffer_).substr(
                            0, wholeSequences(buffer_))) == std::string::npos
                            ? CsvEncoding::Utf8
                            : CsvEncoding::Cp1252;
        // A file: decided at the first value that is not ASCII (decideEncoding).
    }
    // The separator is guessed from the buffered header after the mark.
    separator_ = dialect.separator ? dialect.separator : separatorOfHeader(buffer_.substr(at_));
}

// Reads one byte at a time until a newline outside quotes has been seen and the buffer holds at
// least `bytes` bytes, or until the stream ends.
void CsvReader::readAhead(size_t bytes) {
    bool inQuotes = false;
    bool lineEnded = false;
    size_t scanned = 0;
    while (in_) {
        for (; scanned < buffer_.size() && !lineEnded; ++scanned) {
            if (buffer_[scanned] == '"')
                inQuotes = !inQuotes;
            lineEnded = !inQuotes && buffer_[scanned] == '\n';
        }
        if (lineEnded && buffer_.size() >= bytes)
            break;
        int c = in_->sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        buffer_ += static_cast<char>(c);
    }
}

// Replaces the buffer with the next chunk, dropping the consumed bytes; it is called only once at_
// has reached the buffer's end. It returns false at the end of the stream.
bool CsvReader::refill() {
    if (!in_)
        return false;
    buffer_.resize(kChunk);
    std::streamsize got = in_->sgetn(buffer_.data(), static_cast<std::streamsize>(kChunk));
    buffer_.resize(static_cast<size_t>(std::max<std::streamsize>(got, 0)));
    at_ = 0;
    return !buffer_.empty();
}

inline int CsvReader::peek() {
    if (at_ == buffer_.size() && !refill())
        return std::char_traits<char>::eof();
    return static_cast<unsigned char>(buffer_[at_]);
}

inline int CsvReader::get() {
    int c = peek();
    if (c != std::char_traits<char>::eof()) {
        ++at_;
        ++bytesRead_;
    }
    return c;
}

// Copies runs of plain bytes straight from the buffer, across refills, and stops before a
// separator, line end or quote. bytesRead_ is advanced here because get() is bypassed.
void CsvReader::appendPlain(std::string& field) {
    while (true) {
        const size_t from = at_;
        while (at_ < buffer_.size()) {
            const char c = buffer_[at_];
            if (c == separator_ || c == '\n' || c == '\r' || c == '"')
                break;
            ++at_;
        }
        field.append(buffer_, from, at_ - from);
        bytesRead_ += static_cast<int64_t>(at_ - from);
        if (at_ < buffer_.size() || !refill())
            return;
    }
}

// Chooses UTF-8 only if this value and the rest of the stream are valid UTF-8; a stream that
// cannot seek back counts as UTF-8. Because encoding_ leaves Detect, this runs once per reader.
void CsvReader::decideEncoding(const std::string& value) {
    bool utf8 = firstBadUtf8(value) == std::string::npos;
    if (utf8 && in_)
        utf8 = restIsUtf8(std::string_view(buffer_).substr(at_), *in_).value_or(true);
    encoding_ = utf8 ? CsvEncoding::Utf8 : CsvEncoding::Cp1252;
}

void CsvReader::checkBytes(std::string& value, int64_t line, int32_t column, CsvRecord& record) {
    // The line is moved down by the newlines before the NUL byte.
    if (size_t nul = value.find('\0'); nul != std::string::npos) {
        problems_.push_back({line + linesBefore(value, nul), column,
                             "byte nulo (0x00) no valor; o arquivo não é um texto CSV"});
        record.bad = true;
        return;
    }
    // ASCII reads the same in either encoding.
    if (firstNonAscii(value) == value.size())
        return;
    if (encoding_ == CsvEncoding::Detect)
        decideEncoding(value);
    if (encoding_ == CsvEncoding::Cp1252) {
        // CP1252 conversion never reports a problem.
        value = utf8FromCp1252(value);
    } else if (size_t bad = firstBadUtf8(value); bad != std::string::npos) {
        problems_.push_back({line + linesBefore(value, bad), column,
                             "o texto não está em UTF-8 (para CP1252: --codificacao cp1252)"});
        record.bad = true;
    }
}

namespace {

// The record's count-th field, emptied: the strings of earlier records are used again.
std::string& emptyField(CsvRecord& record, size_t count) {
    // Reusing the strings of earlier records keeps their allocations.
    if (count == record.fields.size())
        record.fields.emplace_back();
    record.fields[count].clear();
    return record.fields[count];
}

}  // namespace

bool CsvReader::next(CsvRecord& record) {
    constexpr int kEof = std::char_traits<char>::eof();
    // stopped_ stays set after a quoting problem, so every later call returns false.
    while (!stopped_ && peek() != kEof) {
        record.line = line_;
        record.quoted.clear();
        record.bad = false;
        size_t count = 0;  // the record's fields so far
        // Fields are read into the record's strings; on a problem that stops the reading, the
        // record holds the fields read before it.
        const auto stop = [&] {
            record.fields.resize(count);
            stopped_ = true;
            return false;
        };
        std::string* field = &emptyField(record, count);
        bool quoted = false;
        // The line where the field starts; checkBytes adds the newlines inside the value.
        int64_t fieldLine = line_;
        while (true) {
            if (!quoted)
                appendPlain(*field);
            int c = peek();
            // A quote opens a quoted value only as the first byte of a field; a quote later in a
            // field is an error below.
            if (c == '"' && field->empty() && !quoted) {
                quoted = true;
                get();
                bool closed = false;
                while ((c = get()) != kEof) {
                    if (c == '"') {
                        // Two quotes inside a quoted value stand for one.
                        if (peek() == '"') {
                            get();
                            *field += '"';
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n')
                        ++line_;
                    *field += static_cast<char>(c);
                }
                int32_t column = static_cast<int32_t>(count + 1);
                if (!closed) {
                    // Reported at the line where the record starts, since the quote was never
                    // closed before the end of the input.
                    problems_.push_back({record.line, column, "aspas abertas e não fechadas"});
                    return stop();
                }
                c = peek();
                // After a closing quote, only a separator, a line end or the end of the input may
                // follow.
                if (c != kEof && c != separator_ && c != '\n' && c != '\r') {
                    problems_.push_back({line_, column, "texto depois das aspas de fechamento"});
                    return stop();
                }
                // With quoted set, appendPlain is skipped and the next peek sees the separator,
                // line end or end of input.
                continue;
            }
            if (c == kEof || c == separator_ || c == '\n' || c == '\r') {
                checkBytes(*field, fieldLine, static_cast<int32_t>(count + 1), record);
                ++count;
                record.quoted.push_back(quoted);
                quoted = false;
                fieldLine = line_;
                if (c == separator_) {
                    get();
                    field = &emptyField(record, count);
                    continue;
                }
                // A lone CR or a CRLF each count as a single line end.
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
                problems_.push_back({line_, static_cast<int32_t>(count + 1),
                                     "aspas no meio de um valor sem aspas"});
                return stop();
            }
            *field += static_cast<char>(get());
        }
        // Drops strings left over from a longer earlier record. A blank line reads as one empty
        // unquoted field and is skipped, while a line holding only "" is a record.
        record.fields.resize(count);
        // A blank line carries no record.
        if (!(count == 1 && record.fields[0].empty() && !record.quoted[0]))
            return true;
    }
    // Reached at the end of the input, or once the reader has stopped.
    return false;
}

}  // namespace taliv::tools
