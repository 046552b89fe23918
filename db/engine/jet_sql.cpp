/*
 * Rewrites Jet SQL into SQLite SQL one lexer token at a time, copying blanks, names and numbers
 * unchanged. Wildcards * and ? in a literal right after LIKE become % and _. LEFT, RIGHT and
 * ISNULL calls become JET_ calls, and CDBL is dropped before "(CVDATE(". A #date# literal becomes
 * quoted ISO text, "/" becomes real division and "&" becomes "||". The only state carried between
 * tokens is the last upper-cased word, which survives blanks alone.
 */
#include "db/engine/detail/jet_sql.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "db/engine/detail/sql_lexer.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// Jet date literal body: "m/d/yyyy[ h:n[:s]]" or "yyyy-mm-dd[ h:n[:s]]".
std::string isoFromJetDate(const std::string& body) {
    // Zero defaults give a date without a time 00:00:00, and an h:n time zero seconds.
    int a = 0, b = 0, c = 0, h = 0, n = 0, s = 0;
    char sep1 = 0, sep2 = 0;
    int consumed = 0;
    std::string t(trimmed(body));
    // %n records where the date part ended so the time can be read from the rest. "1/2/2003" fills
    // a=1, sep1='/', b=2, sep2='/', c=2003.
    if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &a, &sep1, &b, &sep2, &c, &consumed) != 5) {
        return {};
    }
    // %c accepts any character, so the separators are checked here: "1/2-2003" is refused.
    if (sep1 != sep2 || (sep1 != '/' && sep1 != '-'))
        return {};
    std::string rest(trimmed(t.substr(static_cast<size_t>(consumed))));
    if (!rest.empty()) {
        int used = 0;
        if (std::sscanf(rest.c_str(), "%d:%d%n", &h, &n, &used) != 2)
            return {};
        std::string seconds = rest.substr(static_cast<size_t>(used));
        // Anything after h:n must be ":s". "10:30 PM" fails here, so the '#' is left as it was.
        if (!seconds.empty() && std::sscanf(seconds.c_str(), ":%d", &s) != 1)
            return {};
    }
    int year, month, day;
    // A first number above 31 is taken as the year: "2003-01-02" gives year 2003, while "1/2/2003"
    // gives January 2.
    if (a > 31) {  // yyyy-mm-dd or yyyy/mm/dd
        year = a, month = b, day = c;
    } else {  // Jet reads m/d/yyyy whatever the regional settings
        month = a, day = b, year = c;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, h, n,
                  s);
    // A buffer that DateTime::parseIso refuses yields the empty string, which the caller takes as
    // "not a date".
    auto date = DateTime::parseIso(buffer);
    return date ? date->toIso() : std::string();
}

// The tokens that follow, blanks aside, are these: upper-case words, and "(" for the symbol.
bool followedBy(SqlLexer ahead, std::initializer_list<std::string_view> expected) {
    // ahead is a copy, so reading past the tokens never moves the caller's lexer.
    for (std::string_view wanted : expected) {
        std::optional<SqlToken> token = ahead.nextPastSpace();
        const bool matches = token && (wanted == "(" ? token->is('(')
                                                     : token->kind == SqlToken::Kind::Word &&
                                                           upperAscii(token->text) == wanted);
        if (!matches)
            return false;
    }
    return true;
}

}  // namespace

std::string translateJetSql(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    std::string lastWord;  // upper-cased, to recognise LIKE patterns
    SqlLexer lexer(sql);
    while (std::optional<SqlToken> token = lexer.next()) {
        switch (token->kind) {
            case SqlToken::Kind::Space:
                out += token->text;
                continue;
            case SqlToken::Kind::Text: {
                std::string literal(token->text);
                // lastWord survives only blanks, so only a literal directly after LIKE is
                // rewritten: "x LIKE 'a*?'" becomes "x LIKE 'a%_'".
                if (lastWord == "LIKE") {
                    for (char& c : literal) {
                        if (c == '*')
                            c = '%';
                        else if (c == '?')
                            c = '_';
                    }
                }
                out += literal;
                break;
            }
            case SqlToken::Kind::Name:
            case SqlToken::Kind::Number:
                out += token->text;
                break;
            case SqlToken::Kind::Word: {
                const std::string upper = upperAscii(token->text);
                // Only a word whose next token (blanks aside) is "(" counts as a call, so a column
                // named LEFT is left alone.
                const bool call = followedBy(lexer, {"("});
                if (call && (upper == "LEFT" || upper == "RIGHT" || upper == "ISNULL")) {
                    out += "JET_" + upper;
                } else if (!(call && upper == "CDBL" && followedBy(lexer, {"(", "CVDATE", "("}))) {
                    out += token->text;
                }  // else "(CVDATE(x))": the date itself
                // Leaving through continue skips the clear at the end of the loop, so the next
                // literal can see this word.
                lastWord = upper;
                continue;
            }
            case SqlToken::Kind::Symbol:
                if (token->is('#')) {
                    // The closing '#' is looked for in the raw text, and its body may hold at most
                    // 31 characters. In "#1/2/2003#" the opening '#' is at 0 and the closing one
                    // at 9, giving the body "1/2/2003".
                    size_t end = sql.find('#', token->begin + 1);
                    if (end != std::string::npos && end - token->begin <= 32) {
                        std::string iso =
                            isoFromJetDate(sql.substr(token->begin + 1, end - token->begin - 1));
                        if (!iso.empty()) {
                            out += "'" + iso + "'";
                            // Moves the lexer past the closing '#' so the date's characters are
                            // not lexed again.
                            lexer.skipTo(end + 1);
                            break;
                        }
                    }
                    out += '#';
                    continue;  // a lone '#' leaves the last word as it was
                }
                if (token->is('/'))
                    out += "*1.0/";  // Jet divides as real numbers; SQLite would cut 7/2 to 3
                else if (token->is('&'))
                    out += "||";
                else
                    out += token->text;
                break;
        }
        // Any token other than a blank or a word resets the last word, so "LIKE UPPER('a*')"
        // leaves its '*' as written.
        lastWord.clear();
    }
    return out;
}

}  // namespace taliv::dao::detail
