#include "db/engine/detail/jet_sql.h"

#include <cctype>
#include <cstdio>

#include "platform/date_time.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

size_t skipSpaces(const std::string& s, size_t i) {
    while (i < s.size() && isWhiteSpace(s[i]))
        ++i;
    return i;
}

// Jet date literal body: "m/d/yyyy[ h:n[:s]]" or "yyyy-mm-dd[ h:n[:s]]".
std::string isoFromJetDate(const std::string& body) {
    int a = 0, b = 0, c = 0, h = 0, n = 0, s = 0;
    char sep1 = 0, sep2 = 0;
    int consumed = 0;
    std::string t(trimmed(body));
    if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &a, &sep1, &b, &sep2, &c, &consumed) != 5) {
        return {};
    }
    if (sep1 != sep2 || (sep1 != '/' && sep1 != '-'))
        return {};
    std::string rest(trimmed(t.substr(static_cast<size_t>(consumed))));
    if (!rest.empty()) {
        int used = 0;
        if (std::sscanf(rest.c_str(), "%d:%d%n", &h, &n, &used) != 2)
            return {};
        std::string seconds = rest.substr(static_cast<size_t>(used));
        if (!seconds.empty() && std::sscanf(seconds.c_str(), ":%d", &s) != 1)
            return {};
    }
    int year, month, day;
    if (a > 31) {  // yyyy-mm-dd or yyyy/mm/dd
        year = a, month = b, day = c;
    } else {  // Jet reads m/d/yyyy whatever the regional settings
        month = a, day = b, year = c;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, h, n,
                  s);
    auto date = DateTime::parseIso(buffer);
    return date ? date->toIso() : std::string();
}

}  // namespace

std::string translateJetSql(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    std::string lastWord;  // upper-cased, to recognise LIKE patterns
    size_t i = 0;
    while (i < sql.size()) {
        char ch = sql[i];
        if (ch == '\'') {
            size_t end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == '\'' && end + 1 < sql.size() && sql[end + 1] == '\'') {
                    end += 2;
                } else if (sql[end] == '\'') {
                    break;
                } else {
                    ++end;
                }
            }
            std::string literal = sql.substr(i, end + 1 - i);
            if (lastWord == "LIKE") {
                for (char& c : literal) {
                    if (c == '*')
                        c = '%';
                    else if (c == '?')
                        c = '_';
                }
            }
            out += literal;
            i = end + 1;
            lastWord.clear();
            continue;
        }
        if (ch == '"' || ch == '[') {
            char close = ch == '"' ? '"' : ']';
            size_t end = sql.find(close, i + 1);
            if (end == std::string::npos)
                end = sql.size() - 1;
            out.append(sql, i, end + 1 - i);
            i = end + 1;
            lastWord.clear();
            continue;
        }
        if (ch == '#') {
            size_t end = sql.find('#', i + 1);
            if (end != std::string::npos && end - i <= 32) {
                std::string iso = isoFromJetDate(sql.substr(i + 1, end - i - 1));
                if (!iso.empty()) {
                    out += "'" + iso + "'";
                    i = end + 1;
                    lastWord.clear();
                    continue;
                }
            }
            out += ch;
            ++i;
            continue;
        }
        if (ch == '/') {
            out += "*1.0/";  // Jet divides as real numbers; SQLite would cut 7/2 to 3
            ++i;
            lastWord.clear();
            continue;
        }
        if (ch == '&') {
            out += "||";
            ++i;
            lastWord.clear();
            continue;
        }
        if (isWordChar(ch)) {
            size_t end = i;
            while (end < sql.size() && isWordChar(sql[end]))
                ++end;
            std::string word = sql.substr(i, end - i);
            std::string upper = upperAscii(word);
            size_t next = skipSpaces(sql, end);
            bool call = next < sql.size() && sql[next] == '(';
            if (call && (upper == "LEFT" || upper == "RIGHT" || upper == "ISNULL")) {
                out += "JET_" + upper;
            } else if (call && upper == "CDBL") {
                size_t inner = skipSpaces(sql, next + 1);
                size_t innerEnd = inner;
                while (innerEnd < sql.size() && isWordChar(sql[innerEnd]))
                    ++innerEnd;
                size_t innerNext = skipSpaces(sql, innerEnd);
                bool dateInside = upperAscii(sql.substr(inner, innerEnd - inner)) == "CVDATE" &&
                                  innerNext < sql.size() && sql[innerNext] == '(';
                if (!dateInside)
                    out += word;  // else "(CVDATE(x))": the date itself
            } else {
                out += word;
            }
            lastWord = upper;
            i = end;
            continue;
        }
        if (!isWhiteSpace(ch))
            lastWord.clear();
        out += ch;
        ++i;
    }
    return out;
}

}  // namespace taliv::dao::detail
