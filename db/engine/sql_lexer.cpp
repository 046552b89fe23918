/*
 * Splits SQL text into tokens one call at a time: runs of whitespace, words, numbers, quoted texts
 * and names, bracketed names and single-character symbols. SqlLexer::next reads from pos_ and
 * moves it past each token it returns, so successive calls walk the whole text. unquoted then
 * turns a quoted text token back into its value.
 */
#include "db/engine/detail/sql_lexer.h"

#include <cctype>

namespace taliv::dao::detail {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of 0x80 and above count as letters, so a UTF-8 encoded letter stays inside one Word.
bool isWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isWordChar(char c) {
    return isWordStart(c) || isDigit(c);
}

}  // namespace

// Returns nullopt at the end of the text. Each token's text is the slice from start to the new
// pos_, and closed is false only for an unterminated quote or bracket.
std::optional<SqlToken> SqlLexer::next() {
    if (pos_ >= sql_.size())
        return std::nullopt;
    const size_t start = pos_;
    const char c = sql_[pos_];
    auto token = [&](SqlToken::Kind kind, bool closed = true) {
        return SqlToken{kind, sql_.substr(start, pos_ - start), start, closed};
    };
    auto skipWhile = [&](auto inRun) {
        while (pos_ < sql_.size() && inRun(sql_[pos_]))
            ++pos_;
    };

    if (isSpace(c)) {
        skipWhile(isSpace);
        return token(SqlToken::Kind::Space);
    }
    if (isWordStart(c)) {
        skipWhile(isWordChar);
        return token(SqlToken::Kind::Word);
    }
    // A '.' starts a number only when a digit follows it, so ".5" is a Number while a lone "." is
    // a Symbol.
    if (isDigit(c) || (c == '.' && pos_ + 1 < sql_.size() && isDigit(sql_[pos_ + 1]))) {
        skipWhile(isDigit);
        if (pos_ < sql_.size() && sql_[pos_] == '.') {
            ++pos_;
            skipWhile(isDigit);
        }
        // The exponent is taken only if digits follow it: in "1e" pos_ stops at 1, giving Number
        // "1" and then Word "e".
        if (pos_ < sql_.size() && (sql_[pos_] == 'e' || sql_[pos_] == 'E')) {
            size_t exponent = pos_ + 1;
            if (exponent < sql_.size() && (sql_[exponent] == '+' || sql_[exponent] == '-'))
                ++exponent;
            if (exponent < sql_.size() && isDigit(sql_[exponent])) {
                pos_ = exponent;
                skipWhile(isDigit);
            }
        }
        return token(SqlToken::Kind::Number);
    }
    // In 'it''s' the doubled quote is stepped over, and the token keeps both outer quotes. If no
    // closing quote is found, the token runs to the end of the text.
    if (c == '\'' || c == '"') {
        // A doubled quote stands for one.
        ++pos_;
        while (pos_ < sql_.size()) {
            if (sql_[pos_] != c) {
                ++pos_;
            } else if (pos_ + 1 < sql_.size() && sql_[pos_ + 1] == c) {
                pos_ += 2;
            } else {
                ++pos_;
                return token(c == '\'' ? SqlToken::Kind::Text : SqlToken::Kind::Name);
            }
        }
        return token(c == '\'' ? SqlToken::Kind::Text : SqlToken::Kind::Name, false);
    }
    // A bracketed name ends at the first ']' and has no escape. Without a ']' it takes the rest of
    // the text.
    if (c == '[') {
        size_t close = sql_.find(']', pos_ + 1);
        pos_ = close == std::string_view::npos ? sql_.size() : close + 1;
        return token(SqlToken::Kind::Name, close != std::string_view::npos);
    }
    ++pos_;
    return token(SqlToken::Kind::Symbol);
}

std::optional<SqlToken> SqlLexer::nextPastSpace() {
    std::optional<SqlToken> token = next();
    while (token && token->kind == SqlToken::Kind::Space)
        token = next();
    return token;
}

// Drops the outer quotes and keeps one quote of each doubled ''. For example, 'it''s' (end 6)
// yields it's. For an unclosed token only the opening quote is dropped.
std::string unquoted(const SqlToken& text) {
    std::string value;
    const size_t end = text.text.size() - (text.closed ? 1 : 0);
    for (size_t i = 1; i < end; ++i) {
        value += text.text[i];
        if (text.text[i] == '\'')
            ++i;  // the second quote of ''
    }
    return value;
}

}  // namespace taliv::dao::detail
