// The tokens the engine's SQL rewrites see: one table of texts and the tokens they make.
#include "db/engine/detail/sql_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taliv::dao::detail {
namespace {

// A token as the table writes it: its kind's letter (s pace, w ord, n umber, t ext, N ame,
// y symbol) and its text, with "!" after a quoted run that is not closed.
std::string described(const SqlToken& token) {
    static const char kLetters[] = {'s', 'w', 'n', 't', 'N', 'y'};
    std::string out(1, kLetters[static_cast<int>(token.kind)]);
    out += ':';
    out += token.text;
    if (!token.closed)
        out += '!';
    return out;
}

TEST(SqlLexer, TokensOfEachKind) {
    const struct {
        const char* sql;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"SELECT a1, _b FROM t",
         {"w:SELECT", "s: ", "w:a1", "y:,", "s: ", "w:_b", "s: ", "w:FROM", "s: ", "w:t"}},
        {" \t\r\n\fx", {"s: \t\r\n\f", "w:x"}},
        // A vertical tab is no blank to SQLite.
        {"a\vb", {"w:a", "y:\v", "w:b"}},
        // Letters of any script belong to words.
        {"preço=1", {"w:preço", "y:=", "n:1"}},
        {"7 007 2.5 .5 1e3 1E+3 1e-3",
         {"n:7", "s: ", "n:007", "s: ", "n:2.5", "s: ", "n:.5", "s: ", "n:1e3", "s: ", "n:1E+3",
          "s: ", "n:1e-3"}},
        // What follows a number that is no part of it stands on its own.
        {"1e 1.2.3 0x1F 12abc",
         {"n:1", "w:e", "s: ", "n:1.2", "n:.3", "s: ", "n:0", "w:x1F", "s: ", "n:12", "w:abc"}},
        {"a.b", {"w:a", "y:.", "w:b"}},
        {"'O''Brien' ''", {"t:'O''Brien'", "s: ", "t:''"}},
        {"'it''s", {"t:'it''s!"}},
        {"\"Desc \"\"x\"\"\" [Tabela Pro] [c'1]",
         {"N:\"Desc \"\"x\"\"\"", "s: ", "N:[Tabela Pro]", "s: ", "N:[c'1]"}},
        {"[no end", {"N:[no end!"}},
        {"\"no end", {"N:\"no end!"}},
        {"a&b/c -- x", {"w:a", "y:&", "w:b", "y:/", "w:c", "s: ", "y:-", "y:-", "s: ", "w:x"}},
        {"#1/31/2024#", {"y:#", "n:1", "y:/", "n:31", "y:/", "n:2024", "y:#"}},
        {"X'1F' ?1 :n @n $n ;`",
         {"w:X", "t:'1F'", "s: ", "y:?", "n:1", "s: ", "y::", "w:n", "s: ", "y:@", "w:n",
          "s: ", "y:$", "w:n", "s: ", "y:;", "y:`"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tokens;
        SqlLexer lexer(c.sql);
        size_t expectedBegin = 0;
        while (std::optional<SqlToken> token = lexer.next()) {
            tokens.push_back(described(*token));
            EXPECT_EQ(token->begin, expectedBegin) << c.sql;  // tokens cover the text in order
            expectedBegin = token->end();
        }
        EXPECT_EQ(tokens, c.tokens) << c.sql;
    }
}

TEST(SqlLexer, TextValuesAndLookingAhead) {
    const struct {
        const char* text;
        const char* value;
    } texts[] = {
        {"'abc'", "abc"}, {"''", ""}, {"'O''Brien'", "O'Brien"}, {"'a''", "a'"}, {"'open", "open"}};
    for (const auto& t : texts) {
        SqlLexer lexer(t.text);
        std::optional<SqlToken> token = lexer.next();
        ASSERT_TRUE(token && token->kind == SqlToken::Kind::Text) << t.text;
        EXPECT_EQ(unquoted(*token), t.value) << t.text;
    }

    SqlLexer lexer("LEFT  (x)");
    EXPECT_EQ(lexer.peek()->text, "LEFT");  // peeking takes nothing
    EXPECT_EQ(lexer.next()->text, "LEFT");
    EXPECT_TRUE(lexer.nextPastSpace()->is('('));
    lexer.skipTo(8);
    EXPECT_TRUE(lexer.next()->is(')'));
    EXPECT_FALSE(lexer.next());
}

}  // namespace
}  // namespace taliv::dao::detail
