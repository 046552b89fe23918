#include "db/engine/detail/read_shape.h"

#include <cctype>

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

bool isSqlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isWordChar(char c) {
    return isWordStart(c) || isDigit(c);
}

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

// The end (one past the closing quote) of the quoted run starting at `open`, where a doubled
// quote stands for one; npos when it is not closed.
size_t quotedEnd(const std::string& sql, size_t open, char quote) {
    size_t i = open + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return std::string::npos;
}

// The end of the number starting at `start`: digits [. digits] [e [+-] digits].
size_t numberEnd(const std::string& sql, size_t start) {
    size_t i = start;
    while (i < sql.size() && isDigit(sql[i]))
        ++i;
    if (i < sql.size() && sql[i] == '.') {
        ++i;
        while (i < sql.size() && isDigit(sql[i]))
            ++i;
    }
    if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t exponent = i + 1;
        if (exponent < sql.size() && (sql[exponent] == '+' || sql[exponent] == '-'))
            ++exponent;
        if (exponent < sql.size() && isDigit(sql[exponent])) {
            i = exponent;
            while (i < sql.size() && isDigit(sql[i]))
                ++i;
        }
    }
    return i;
}

std::string unquoted(const std::string& sql, size_t open, size_t end) {
    std::string text;
    text.reserve(end - open - 2);
    for (size_t i = open + 1; i + 1 < end; ++i) {
        text += sql[i];
        if (sql[i] == '\'')
            ++i;  // the second quote of ''
    }
    return text;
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

    size_t i = 0;
    while (i < sql.size()) {
        const char ch = sql[i];
        if (levels.front().clause == Clause::Start && !isSqlSpace(ch) && !isWordStart(ch))
            return std::nullopt;  // not a statement beginning with SELECT
        if (isDigit(ch) || (ch == '.' && i + 1 < sql.size() && isDigit(sql[i + 1]))) {
            size_t end = numberEnd(sql, i);
            if (end < sql.size() && (isWordChar(sql[end]) || sql[end] == '.'))
                return std::nullopt;  // 0x1F, 12abc, 1.2.3: not a plain number
            const std::string_view number(sql.data() + i, end - i);
            bool integer = number.find_first_not_of("0123456789") == std::string_view::npos;
            if (bindHere() && integer && number.size() <= kMaxIntegerDigits)
                addParameter(static_cast<int64_t>(std::stoll(std::string(number))));
            else
                shape.text += number;
            i = end;
            continue;
        }
        if (isSqlSpace(ch) || isPlainSymbol(ch)) {
            if ((ch == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
                (ch == '/' && i + 1 < sql.size() && sql[i + 1] == '*')) {
                return std::nullopt;  // a comment
            }
            shape.text += ch;
            ++i;
            continue;
        }
        if (ch == '\'') {
            size_t end = quotedEnd(sql, i, '\'');
            if (end == std::string::npos)
                return std::nullopt;
            if (bindHere())
                addParameter(unquoted(sql, i, end));
            else
                shape.text.append(sql, i, end - i);
            i = end;
            continue;
        }
        if (ch == '"' || ch == '[') {
            size_t end = ch == '"' ? quotedEnd(sql, i, '"') : sql.find(']', i + 1);
            if (end == std::string::npos)
                return std::nullopt;
            if (ch == '[')
                ++end;
            shape.text.append(sql, i, end - i);
            i = end;
            continue;
        }
        if (isWordStart(ch)) {
            size_t end = i;
            while (end < sql.size() && isWordChar(sql[end]))
                ++end;
            if (end < sql.size() && (sql[end] == '\'' || sql[end] == '"'))
                return std::nullopt;  // X'..' blobs and other prefixed literals
            const std::string word = upperAscii(std::string_view(sql).substr(i, end - i));
            if (levels.front().clause == Clause::Start && word != "SELECT")
                return std::nullopt;
            if (auto clause = clauseOpenedBy(word))
                levels.back().clause = *clause;
            shape.text.append(sql, i, end - i);
            i = end;
            continue;
        }
        if (ch == '(') {
            levels.push_back({levels.back().clause, bindHere()});
            shape.text += ch;
            ++i;
            continue;
        }
        if (ch == ')') {
            if (levels.size() == 1)
                return std::nullopt;
            levels.pop_back();
            shape.text += ch;
            ++i;
            continue;
        }
        // '?', ':', '@', '$' (the caller's placeholders), ';', '#', '`', a NUL and every other
        // byte: prepared as written.
        return std::nullopt;
    }
    if (levels.size() != 1 || levels.front().clause == Clause::Start)
        return std::nullopt;
    return shape;
}

}  // namespace taliv::dao::detail
