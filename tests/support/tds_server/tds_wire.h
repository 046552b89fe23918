// The bytes of TDS 7.x as a SQL Server writes them, enough for the FreeTDS ODBC driver: packet
// framing, the pre-login and login answers and the tokens of a batch's reply (column metadata,
// rows, DONE, ERROR, INFO, ENVCHANGE). Texts are given as UTF-8; NVARCHAR travels as UTF-16LE,
// CHAR and VARCHAR in CP1252 under a Latin1_General collation, CHAR(n) padded with blanks to n.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace taliv::tests::tds {

enum class ColumnType { Int, NVarChar, Char, VarChar, Float, DateTime };

struct Column {
    std::string name;
    ColumnType type = ColumnType::Int;
    uint16_t length = 0;  // characters, for the text types
};

struct DateTimeValue {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

using Value = std::variant<std::monostate, int32_t, double, std::string, DateTimeValue>;

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// A message of the server: an ERROR token, or an INFO token when severity is at most 10.
struct ServerMessage {
    int32_t number = 0;
    uint8_t severity = 16;
    std::string text;
    uint8_t state = 1;
};

// Packet types.
inline constexpr uint8_t kSqlBatch = 0x01;
inline constexpr uint8_t kReply = 0x04;
inline constexpr uint8_t kAttention = 0x06;
inline constexpr uint8_t kLogin7 = 0x10;
inline constexpr uint8_t kPreLogin = 0x12;

// DONE status bits.
inline constexpr uint16_t kDoneFinal = 0x0000;
inline constexpr uint16_t kDoneMore = 0x0001;
inline constexpr uint16_t kDoneError = 0x0002;
inline constexpr uint16_t kDoneCount = 0x0010;
inline constexpr uint16_t kDoneAttention = 0x0020;

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16Le(std::string_view bytes);

// What the login record says (texts in UTF-8; the password unscrambled).
struct LoginRecord {
    uint32_t tdsVersion = 0;  // as the client wrote it, e.g. 0x74000004
    std::string user, password, application, server, language, database;
};
std::optional<LoginRecord> parseLogin7(std::string_view payload);

// The text of an SQL batch payload (after its ALL_HEADERS on TDS 7.2 and later).
std::string batchText(std::string_view payload, uint32_t tdsVersion);

// Splits a reply into packets of at most packetSize bytes; the last carries end-of-message
// unless `last` is false (a reply cut short).
std::string framePackets(uint8_t type, std::string_view payload, size_t packetSize,
                         bool last = true);

std::string preLoginAnswer();

// Writes the tokens of a reply for one session's TDS version.
class TokenWriter {
  public:
    explicit TokenWriter(uint32_t tdsVersion) : modern_((tdsVersion >> 24) >= 0x72) {}

    void loginAnswer(const LoginRecord& login);
    void resultSet(const ResultSet& result);
    void message(const ServerMessage& message);
    void done(uint16_t status, uint64_t rowCount = 0);

    const std::string& bytes() const { return out_; }
    void clear() { out_.clear(); }

  private:
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void bVarchar(std::string_view utf8);
    void usVarchar(std::string_view utf8);
    void envChange(uint8_t type, std::string_view newValue, std::string_view oldValue);
    void value(const Column& column, const Value& value);

    bool modern_;
    std::string out_;
};

}  // namespace taliv::tests::tds
