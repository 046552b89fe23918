#include "db/engine/detail/read_shape.h"

#include "db/engine/detail/sql_lexer.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// The most digits an integer literal may have to be taken: it always fits an int64.
constexpr size_t kMaxIntegerDigits = 18;

enum class Clause { Start, SelectList, From, Where, Other };

// One level of brackets: the clause it is in, and whether a WHERE at this level may lose its
// literals (only inside WHERE clauses all the way up).
struct Level {
    Clause clause;
    bool bindable;
};

// Operators and punctuation that pass through unchanged.
bool isPlainSymbol(char c) {
    return std::string_view("=<>!|+-*/%&~,.").find(c) != std::string_view::npos;
}

// The clause a keyword opens; nullopt for every other word.
std::optional<Clause> clauseOpenedBy(const std::string& upper) {
    if (upper == "SELECT")
        return Clause::SelectList;
    if (upper == "FROM")
        return Clause::From;
    if (upper == "WHERE")
        return Clause::Where;
    for (const char* other : {"GROUP", "ORDER", "HAVING", "LIMIT", "OFFSET", "WINDOW", "UNION",
                              "INTERSECT", "EXCEPT", "ON", "USING", "VALUES"}) {
        if (upper == other)
            return Clause::Other;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ReadShape> readShapeOf(const std::string& sql) {
    if (sql.find('\0') != std::string::npos)
        return std::nullopt;  // SQLite would stop reading there
    ReadShape shape;
    shape.text.reserve(sql.size());
    std::vector<Level> levels{{Clause::Start, true}};
    auto bindHere = [&levels] {
        return levels.back().bindable && levels.back().clause == Clause::Where;
    };
    auto addParameter = [&shape](std::variant<std::string, int64_t> value) {
        shape.values.push_back(std::move(value));
        shape.text += '?';
        shape.text += std::to_string(shape.values.size());
    };

    using Kind = SqlToken::Kind;
    SqlLexer lexer(sql);
    while (std::optional<SqlToken> token = lexer.next()) {
        const std::optional<SqlToken> next = lexer.peek();
        if (levels.front().clause == Clause::Start && token->kind != Kind::Space &&
            token->kind != Kind::Word) {
            return std::nullopt;  // not a statement beginning with SELECT
        }
        switch (token->kind) {
            case Kind::Number: {
                if (next && (next->kind == Kind::Word || next->text.front() == '.'))
                    return std::nullopt;  // 0x1F, 12abc, 1.2.3: not a plain number
                const bool integer =
                    token->text.find_first_not_of("0123456789") == std::string_view::npos;
                if (bindHere() && integer && token->text.size() <= kMaxIntegerDigits)
                    addParameter(static_cast<int64_t>(std::stoll(std::string(token->text))));
                else
                    shape.text += token->text;
                continue;
            }
            case Kind::Space:
                shape.text += token->text;
                continue;
            case Kind::Text:
                if (!token->closed)
                    return std::nullopt;
                if (bindHere())
                    addParameter(unquoted(*token));
                else
                    shape.text += token->text;
                continue;
            case Kind::Name:
                if (!token->closed)
                    return std::nullopt;
                shape.text += token->text;
                continue;
            case Kind::Word: {
                if (next && (next->kind == Kind::Text ||
                             (next->kind == Kind::Name && next->text.front() == '"'))) {
                    return std::nullopt;  // X'..' blobs and other prefixed literals
                }
                const std::string word = upperAscii(token->text);
                if (levels.front().clause == Clause::Start && word != "SELECT")
                    return std::nullopt;
                if (auto clause = clauseOpenedBy(word))
                    levels.back().clause = *clause;
                shape.text += token->text;
                continue;
            }
            case Kind::Symbol:
                break;
        }
        const char ch = token->text.front();
        if (isPlainSymbol(ch)) {
            if ((ch == '-' && next && next->is('-')) || (ch == '/' && next && next->is('*')))
                return std::nullopt;  // a comment
            shape.text += ch;
        } else if (ch == '(') {
            levels.push_back({levels.back().clause, bindHere()});
            shape.text += ch;
        } else if (ch == ')') {
            if (levels.size() == 1)
                return std::nullopt;
            levels.pop_back();
            shape.text += ch;
        } else {
            // '?', ':', '@', '$' (the caller's placeholders), ';', '#', '`' and every other
            // byte: prepared as written.
            return std::nullopt;
        }
    }
    if (levels.size() != 1 || levels.front().clause == Clause::Start)
        return std::nullopt;
    return shape;
}

}  // namespace taliv::dao::detail
