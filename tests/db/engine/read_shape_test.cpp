// Which literals of a read become parameters, and which texts keep their own statement.
#include "db/engine/detail/read_shape.h"

#include <gtest/gtest.h>

namespace taliv::dao::detail {
namespace {

using Values = std::vector<std::variant<std::string, int64_t>>;

// readShapeOf turns each literal inside a WHERE clause into a numbered ?N parameter and returns
// the values in that same order; the text everywhere else is kept byte for byte.
TEST(ReadShape, WhereLiteralsBecomeNumberedParameters) {
    // In the cases, a minus sign stays in the text and only its digits are bound, so -12 becomes
    // -?2 with the value 12, and 007 binds 7; the 18-digit integer is bound while the 19-digit one
    // is kept as written.
    const struct {
        const char* sql;
        const char* text;
        Values values;
    } cases[] = {
        {"SELECT * FROM tabela_pro WHERE codigo = '0042'",
         "SELECT * FROM tabela_pro WHERE codigo = ?1",
         {std::string("0042")}},
        {"select * from t where a = 'O''Brien' and b = ''",
         "select * from t where a = ?1 and b = ?2",
         {std::string("O'Brien"), std::string()}},
        {"SELECT * FROM t WHERE n = 7 OR n = -12 OR n = 007",
         "SELECT * FROM t WHERE n = ?1 OR n = -?2 OR n = ?3",
         {int64_t{7}, int64_t{12}, int64_t{7}}},
        {"SELECT * FROM t WHERE n = 123456789012345678",
         "SELECT * FROM t WHERE n = ?1",
         {int64_t{123456789012345678}}},
        // Real, long, exponent numbers keep their own spelling.
        {"SELECT * FROM t WHERE n = 1234567890123456789 OR p = 2.5 OR p = 1e3 OR p = .5",
         "SELECT * FROM t WHERE n = 1234567890123456789 OR p = 2.5 OR p = 1e3 OR p = .5",
         {}},
        // Every depth of the WHERE clause, a subquery's WHERE included.
        {"SELECT a FROM t WHERE UCASE(b) IN ('X', 'Y') AND c IN (SELECT c FROM u WHERE d = 'z')",
         "SELECT a FROM t WHERE UCASE(b) IN (?1, ?2) AND c IN (SELECT c FROM u WHERE d = ?3)",
         {std::string("X"), std::string("Y"), std::string("z")}},
        // The select list, FROM, ON, ORDER BY, GROUP BY, HAVING and LIMIT keep theirs.
        {"SELECT 'x' AS k, (SELECT 1 FROM u WHERE u.a = 'q') FROM t LEFT JOIN u ON u.a = 'p' "
         "WHERE t.a = 'w' GROUP BY 1 HAVING count(*) > 2 ORDER BY 1 LIMIT 5 OFFSET 1",
         "SELECT 'x' AS k, (SELECT 1 FROM u WHERE u.a = 'q') FROM t LEFT JOIN u ON u.a = 'p' "
         "WHERE t.a = ?1 GROUP BY 1 HAVING count(*) > 2 ORDER BY 1 LIMIT 5 OFFSET 1",
         {std::string("w")}},
        {"SELECT * FROM (SELECT * FROM t WHERE a = 'in') WHERE b = 'out'",
         "SELECT * FROM (SELECT * FROM t WHERE a = 'in') WHERE b = ?1",
         {std::string("out")}},
        {"SELECT * FROM t WHERE a IN (SELECT a FROM u WHERE b = 1 ORDER BY 1 LIMIT 2)",
         "SELECT * FROM t WHERE a IN (SELECT a FROM u WHERE b = ?1 ORDER BY 1 LIMIT 2)",
         {int64_t{1}}},
        {"SELECT * FROM t WHERE a = 1 UNION SELECT * FROM u WHERE b = 'v'",
         "SELECT * FROM t WHERE a = ?1 UNION SELECT * FROM u WHERE b = ?2",
         {int64_t{1}, std::string("v")}},
        // Names in brackets and double quotes are names; a LIKE pattern is a text.
        {"SELECT * FROM [Tabela Pro] WHERE \"Desc 'x'\" LIKE '%a_b%' AND [c'1] = 'd'",
         "SELECT * FROM [Tabela Pro] WHERE \"Desc 'x'\" LIKE ?1 AND [c'1] = ?2",
         {std::string("%a_b%"), std::string("d")}},
        {"SELECT * FROM t", "SELECT * FROM t", {}},
        {"  SELECT *\r\n\tFROM t WHERE T01 = 'M'",
         "  SELECT *\r\n\tFROM t WHERE T01 = ?1",
         {std::string("M")}},
    };
    // The streamed SQL names the failing case in the test output.
    for (const auto& c : cases) {
        auto shape = readShapeOf(c.sql);
        // ASSERT leaves the test at the first input that has no shape, so shape is never
        // dereferenced when it is empty.
        ASSERT_TRUE(shape) << c.sql;
        EXPECT_EQ(shape->text, c.text) << c.sql;
        EXPECT_EQ(shape->values, c.values) << c.sql;
    }
}

// A text gets no shape, rather than a partial one, if the shaper cannot account for all of it:
// caller placeholders, a second statement, comments, unbalanced quotes or brackets, numbers it
// does not accept, a leading WITH or bracket, or a statement other than SELECT.
TEST(ReadShape, TextsItDoesNotClearlyUnderstandHaveNoShape) {
    const char* cases[] = {
        "SELECT * FROM t WHERE a = ?",      // the caller's placeholders
        "SELECT * FROM t WHERE a = :nome",  //
        "SELECT * FROM t WHERE a = @nome",  //
        "SELECT * FROM t WHERE a = $nome",  //
        "SELECT * FROM t WHERE a = 'x'; DELETE FROM t",
        "SELECT * FROM t WHERE a = 'x' -- comment",
        "SELECT * FROM t WHERE a = /* x */ 'x'",
        "SELECT * FROM t WHERE a = 'unclosed",
        "SELECT * FROM t WHERE (a = 'x'",
        "SELECT * FROM t WHERE a = 'x')",
        "SELECT * FROM t WHERE a = 0x1F",
        "SELECT * FROM t WHERE a = 12abc",
        "SELECT * FROM t WHERE a = X'41'",
        "SELECT * FROM t WHERE d = #2024-13-45#",
        "SELECT * FROM `t` WHERE a = 'x'",
        "UPDATE t SET a = 'x' WHERE b = 'y'",
        "WITH w AS (SELECT 1) SELECT * FROM w WHERE a = 'x'",
        "(SELECT * FROM t WHERE a = 'x')",
        "",
    };
    // A false result means the text keeps its own statement, with its literals unchanged.
    for (const char* sql : cases)
        EXPECT_FALSE(readShapeOf(sql)) << sql;
    // The text is built as a std::string so that the embedded NUL byte is kept instead of ending
    // the string; a text with a NUL inside a quoted literal also gets no shape.
    EXPECT_FALSE(readShapeOf(std::string("SELECT * FROM t WHERE a = 'x") + '\0' + "y'"));
}

}  // namespace
}  // namespace taliv::dao::detail
