// Internal: the tokens of an SQL text as SQLite reads them, for the engine's rewrites of it
// (jet_sql.h: Jet's spellings; read_shape.h: the shape of a read). It never fails: a quoted run
// without its closing quote runs to the end of the text (closed false), and a character it does
// not group is a symbol of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace taliv::dao::detail {

struct SqlToken {
    enum class Kind {
        Space,   // blanks: space, tab, line feed, form feed, carriage return
        Word,    // a letter, '_' or a byte of a UTF-8 character, then those and digits
        Number,  // digits [. digits] [e [+-] digits], or . digits [...]
        Text,    // '...', with '' standing for one quote
        Name,    // "..." (with "" for one quote) or [...]
        Symbol,  // any other character, alone
    };
    Kind kind;
    std::string_view text;  // as written, quotes included
    size_t begin = 0;       // where it starts in the SQL
    bool closed = true;     // Text and Name: the closing quote is there

    size_t end() const { return begin + text.size(); }
    bool is(char symbol) const { return kind == Kind::Symbol && text.front() == symbol; }
};

class SqlLexer {
  public:
    explicit SqlLexer(std::string_view sql) : sql_(sql) {}

    // The next token; nullopt at the end of the text.
    std::optional<SqlToken> next();
    // The token next() gives, left in place.
    std::optional<SqlToken> peek() const { return SqlLexer(*this).next(); }
    // The next token that is not a Space.
    std::optional<SqlToken> nextPastSpace();
    // Reads on from `offset` (after a run the caller took as a whole).
    void skipTo(size_t offset) { pos_ = offset; }

  private:
    std::string_view sql_;
    size_t pos_ = 0;
};

// A Text token's value: the quotes taken off, '' read as one quote.
std::string unquoted(const SqlToken& text);

}  // namespace taliv::dao::detail
