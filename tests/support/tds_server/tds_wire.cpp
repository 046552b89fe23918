/*
 * Encodes and decodes the TDS 7.x bytes the scripted server needs. It handles little-endian reads,
 * UTF-8/UTF-16 conversion, LOGIN7 parsing and batch text extraction, packet framing, and the
 * pre-login answer. TokenWriter appends tokens to one byte string; modern_ is fixed from the
 * session's version and decides the field widths that differ between 7.1 and 7.2 or later. Nested
 * tokens such as ENVCHANGE, INFO/ERROR and LOGINACK are built in a scratch writer first, so their
 * byte length can be written before their body.
 */
#include "tests/support/tds_server/tds_wire.h"

#include <algorithm>
#include <cstring>

#include "db/engine/odbc/utf16.h"
#include "platform/cp1252.h"
#include "platform/utf8.h"

namespace taliv::tests::tds {
namespace {

// SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, case- and accent-rules, sort order 52 (CP1252).
constexpr char kCollation[5] = {0x09, 0x04, static_cast<char>(0xD0), 0x00, 0x34};

// Little-endian with no bounds check; the caller must ensure at+1 is inside. For example, the
// bytes 0x34 0x12 give 0x1234.
uint16_t readU16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t readU32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(readU16(bytes, at)) | static_cast<uint32_t>(readU16(bytes, at + 2))
                                                           << 16;
}

// Days from 1900-01-01, the epoch of DATETIME.
int32_t daysSince1900(int year, int month, int day) {
    // Counts days from a fixed epoch, treating March as the first month so that February's leap
    // day falls at the year's end.
    auto civil = [](int y, int m, int d) {
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    // Subtracting 1900-01-01 makes that date 0. For 1900-03-01, civil gives 693960 and 693901, so
    // the result is 59 (31 + 28, as 1900 is not a leap year).
    return civil(year, month, day) - civil(1900, 1, 1);
}

uint8_t typeByte(ColumnType type) {
    switch (type) {
        case ColumnType::Int:
            return 0x26;  // INTN
        case ColumnType::NVarChar:
            return 0xE7;
        case ColumnType::Char:
            return 0xAF;  // BIGCHAR
        case ColumnType::VarChar:
            return 0xA7;  // BIGVARCHAR
        case ColumnType::Float:
            return 0x6D;  // FLTN
        case ColumnType::DateTime:
            return 0x6F;  // DATETIMN
    }
    // Reached only for a value outside the enum.
    return 0;
}

}  // namespace

// An invalid UTF-8 sequence becomes U+FFFD. Code points from 0x10000 up become surrogate pairs:
// U+1F600 minus 0x10000 is 0xF600, giving 0xD83D then 0xDE00.
std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = decodeUtf8(text, i).value_or(U'\uFFFD');
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8FromUtf16Le(std::string_view bytes) {
    // An odd trailing byte is dropped by the integer division.
    std::u16string wide(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(readU16(bytes, 2 * i));
    return dao::odbc::utf8FromUtf16(wide);
}

std::optional<LoginRecord> parseLogin7(std::string_view payload) {
    // Shorter payloads cannot hold the fixed part; the reads below reach at most byte 71.
    if (payload.size() < 94)
        return std::nullopt;
    // Each field is an offset and a length in the fixed part. The length counts UTF-16 units,
    // hence the doubling to bytes, and a field that runs past the payload rejects the whole login.
    auto field = [&](size_t at) -> std::optional<std::string> {
        const size_t offset = readU16(payload, at);
        const size_t bytes = 2u * readU16(payload, at + 2);
        if (offset + bytes > payload.size())
            return std::nullopt;
        return std::string(payload.substr(offset, bytes));
    };
    LoginRecord login;
    login.tdsVersion = readU32(payload, 4);
    auto user = field(40), password = field(44), application = field(48), server = field(52),
         language = field(64), database = field(68);
    if (!user || !password || !application || !server || !language || !database)
        return std::nullopt;
    // The password's bytes are scrambled: nibbles swapped, then XOR 0xA5.
    for (char& c : *password) {
        // The scrambling is undone in reverse order, XOR first and then the nibble swap: 'a'
        // (0x61) arrives as 0xB3, and 0xB3 ^ 0xA5 is 0x16, which swaps back to 0x61.
        const uint8_t b = static_cast<uint8_t>(c) ^ 0xA5;
        c = static_cast<char>(((b << 4) & 0xF0) | (b >> 4));
    }
    login.user = utf8FromUtf16Le(*user);
    login.password = utf8FromUtf16Le(*password);
    login.application = utf8FromUtf16Le(*application);
    login.server = utf8FromUtf16Le(*server);
    login.language = utf8FromUtf16Le(*language);
    login.database = utf8FromUtf16Le(*database);
    return login;
}

std::string batchText(std::string_view payload, uint32_t tdsVersion) {
    // The high byte is the major version: 0x74000004 gives 0x74, which has ALL_HEADERS; 0x71000001
    // does not. The first u32 is their total length including itself, and it is clamped so a bad
    // value empties the text instead of overrunning.
    if ((tdsVersion >> 24) >= 0x72 && payload.size() >= 4) {
        const size_t headers = readU32(payload, 0);
        payload.remove_prefix(std::min(headers, payload.size()));
    }
    return utf8FromUtf16Le(payload);
}

std::string framePackets(uint8_t type, std::string_view payload, size_t packetSize, bool last) {
    // Each packet has an 8-byte header. With a size of 4096, a 5000-byte payload becomes 4088 +
    // 912 bytes in packets of length 4096 and 920, and only the second carries 0x01. An empty
    // payload still yields one header-only packet.
    const size_t room = packetSize - 8;
    std::string out;
    uint8_t number = 1;
    do {
        const size_t piece = std::min(room, payload.size());
        const bool final = piece == payload.size();
        const size_t length = piece + 8;
        out.push_back(static_cast<char>(type));
        out.push_back(final && last ? 0x01 : 0x00);
        // The packet length is big-endian, unlike the little-endian token fields.
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length & 0xFF));
        // The packet number counts up from 1 and wraps at 256 because it is a uint8_t.
        out.append({0x00, 0x33, static_cast<char>(number++), 0x00});  // SPID 51
        out.append(payload.substr(0, piece));
        payload.remove_prefix(piece);
    } while (!payload.empty());
    return out;
}

std::string preLoginAnswer() {
    // Options VERSION, ENCRYPTION (not supported), INSTOPT, THREADID, MARS, then the terminator.
    const std::vector<std::string> values = {std::string("\x0B\x00\x0C\x38\x00\x00", 6),
                                             std::string(1, '\x02'), std::string(1, '\x00'),
                                             std::string(4, '\x00'), std::string(1, '\x00')};
    std::string header, data;
    // Each option header takes 5 bytes (token, 2-byte big-endian offset, 2-byte length, of which
    // only the low byte is used), plus the 0xFF terminator, so data starts at 26. Option tokens
    // are simply the indexes 0 to 4, in the order of values.
    size_t offset = values.size() * 5 + 1;
    for (size_t i = 0; i < values.size(); ++i) {
        header.push_back(static_cast<char>(i));
        header.push_back(static_cast<char>(offset >> 8));
        header.push_back(static_cast<char>(offset & 0xFF));
        header.push_back(0x00);
        header.push_back(static_cast<char>(values[i].size()));
        data += values[i];
        offset += values[i].size();
    }
    header.push_back(static_cast<char>(0xFF));
    return header + data;
}

void TokenWriter::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void TokenWriter::u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
}

void TokenWriter::u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
}

// The one-byte prefix counts UTF-16 units, not bytes.
void TokenWriter::bVarchar(std::string_view utf8) {
    const std::u16string wide = utf16FromUtf8(utf8);
    u8(static_cast<uint8_t>(wide.size()));
    for (char16_t c : wide)
        u16(c);
}

void TokenWriter::usVarchar(std::string_view utf8) {
    const std::u16string wide = utf16FromUtf8(utf8);
    u16(static_cast<uint16_t>(wide.size()));
    for (char16_t c : wide)
        u16(c);
}

void TokenWriter::envChange(uint8_t type, std::string_view newValue, std::string_view oldValue) {
    // The version passed only sets the scratch writer's modern_ to match this writer's.
    TokenWriter body(modern_ ? 0x74000004 : 0x71000001);
    body.u8(type);
    body.bVarchar(newValue);
    body.bVarchar(oldValue);
    u8(0xE3);
    // The 16-bit length covers type plus both values, so the client can skip the token.
    u16(static_cast<uint16_t>(body.out_.size()));
    out_ += body.out_;
}

void TokenWriter::loginAnswer(const LoginRecord& login) {
    // An empty database in the login is answered as master.
    envChange(1, login.database.empty() ? "master" : login.database, "master");
    message({5701, 0,
             "Changed database context to '" +
                 (login.database.empty() ? std::string("master") : login.database) + "'."});
    envChange(2, "us_english", "");
    message({5703, 0, "Changed language setting to us_english."});
    // The collation of the database (TDS 7.1 and later).
    u8(0xE3);
    // Length of type (1), new-value length (1), the 5 collation bytes, and an empty old value (1).
    u16(1 + 1 + 5 + 1);
    u8(7);
    u8(5);
    out_.append(kCollation, 5);
    u8(0);
    envChange(4, "4096", "4096");

    TokenWriter ack(modern_ ? 0x74000004 : 0x71000001);
    ack.u8(1);  // T-SQL
    // The client's own version is echoed back most significant byte first, unlike the
    // little-endian fields around it.
    const uint32_t version = login.tdsVersion;
    ack.u8(static_cast<uint8_t>(version >> 24));
    ack.u8(static_cast<uint8_t>(version >> 16));
    ack.u8(static_cast<uint8_t>(version >> 8));
    ack.u8(static_cast<uint8_t>(version));
    ack.bVarchar("Microsoft SQL Server");
    ack.out_.append("\x0B\x00\x0C\x38", 4);
    u8(0xAD);
    u16(static_cast<uint16_t>(ack.out_.size()));
    out_ += ack.out_;
    // The final DONE ends the login answer; serve sends it as one message.
    done(kDoneFinal);
}

void TokenWriter::message(const ServerMessage& message) {
    TokenWriter body(modern_ ? 0x74000004 : 0x71000001);
    body.u32(static_cast<uint32_t>(message.number));
    body.u8(message.state);
    body.u8(message.severity);
    body.usVarchar(message.text);
    body.bVarchar("TALIVSQL");
    body.bVarchar("");
    // The line number field is 4 bytes from TDS 7.2 on and 2 bytes before.
    if (modern_)
        body.u32(1);
    else
        body.u16(1);
    // Severity decides the token: above 10 is ERROR (0xAA), otherwise INFO (0xAB).
    u8(message.severity > 10 ? 0xAA : 0xAB);
    u16(static_cast<uint16_t>(body.out_.size()));
    out_ += body.out_;
}

void TokenWriter::resultSet(const ResultSet& result) {
    u8(0x81);
    u16(static_cast<uint16_t>(result.columns.size()));
    for (const Column& column : result.columns) {
        // The user type takes 4 bytes from TDS 7.2 on and 2 before.
        if (modern_)
            u32(0);
        else
            u16(0);
        u16(0x0001 | 0x0008);  // nullable, updatable
        u8(typeByte(column.type));
        switch (column.type) {
            case ColumnType::Int:
                u8(4);
                break;
            case ColumnType::Float:
            case ColumnType::DateTime:
                u8(8);
                break;
            case ColumnType::NVarChar:
                // The NVARCHAR maximum is sent in bytes, two per character, so a length of 50
                // becomes 100.
                u16(static_cast<uint16_t>(column.length * 2));
                out_.append(kCollation, 5);
                break;
            case ColumnType::Char:
            case ColumnType::VarChar:
                u16(column.length);
                out_.append(kCollation, 5);
                break;
        }
        bVarchar(column.name);
    }
    for (const auto& row : result.rows) {
        u8(0xD1);
        for (size_t i = 0; i < result.columns.size(); ++i)
            value(result.columns[i], i < row.size() ? row[i] : Value{});
    }
    done(kDoneCount | kDoneMore, result.rows.size());
}

void TokenWriter::value(const Column& column, const Value& value) {
    // An empty variant means NULL: fixed-size nullable types send a zero length byte, the text
    // types send 0xFFFF. A non-null value must hold the alternative that matches the column type,
    // or std::get throws.
    const bool null = std::holds_alternative<std::monostate>(value);
    switch (column.type) {
        case ColumnType::Int:
            if (null)
                return u8(0);
            u8(4);
            return u32(static_cast<uint32_t>(std::get<int32_t>(value)));
        case ColumnType::Float: {
            if (null)
                return u8(0);
            const double number = std::get<double>(value);
            uint64_t bits = 0;
            // The double's bit pattern is sent as-is, little-endian through u64.
            std::memcpy(&bits, &number, sizeof bits);
            u8(8);
            return u64(bits);
        }
        case ColumnType::DateTime: {
            if (null)
                return u8(0);
            const DateTimeValue& d = std::get<DateTimeValue>(value);
            u8(8);
            u32(static_cast<uint32_t>(daysSince1900(d.year, d.month, d.day)));
            // The time of day counts 1/300 s ticks since midnight: 01:00:00 gives 3600 * 300 =
            // 1080000.
            return u32(static_cast<uint32_t>((d.hour * 3600 + d.minute * 60 + d.second) * 300));
        }
        case ColumnType::NVarChar: {
            if (null)
                return u16(0xFFFF);
            const std::u16string wide = utf16FromUtf8(std::get<std::string>(value));
            u16(static_cast<uint16_t>(wide.size() * 2));
            for (char16_t c : wide)
                u16(c);
            return;
        }
        case ColumnType::Char:
        case ColumnType::VarChar: {
            if (null)
                return u16(0xFFFF);
            std::string bytes = cp1252FromUtf8(std::get<std::string>(value));
            // CHAR(5) holding "ab" is padded to "ab   "; the lengths compare CP1252 bytes.
            if (column.type == ColumnType::Char && bytes.size() < column.length)
                bytes.append(column.length - bytes.size(), ' ');
            u16(static_cast<uint16_t>(bytes.size()));
            out_ += bytes;
            return;
        }
    }
}

void TokenWriter::done(uint16_t status, uint64_t rowCount) {
    u8(0xFD);
    u16(status);
    u16(0xC1);  // the current command: SELECT
    // The row count takes 8 bytes from TDS 7.2 on and 4 before, where larger counts are truncated.
    if (modern_)
        u64(rowCount);
    else
        u32(static_cast<uint32_t>(rowCount));
}

}  // namespace taliv::tests::tds
