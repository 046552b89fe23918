// The Access-form SQL the layer writes, run on the real file: every Jet function with typical
// arguments and with NULL, the layer's Con_ fragments as they come out, and the Jet spellings
// (#dates#, &, LIKE wildcards) the engine rewrites.
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"
#include "tests/support/scoped_separators.h"

namespace taliv::dao::tests {
namespace {

// Each test gets a freshly opened database whose `datas` table holds exactly one row. That row's
// values are what every expected result in the tables below is worked out from.
class JetFunctionsTest : public EngineTest {
  protected:
    void SetUp() override {
        // The base SetUp has to run first. `open()` comes from EngineTest, and so does `clock_`,
        // which this fixture uses but does not declare.
        EngineTest::SetUp();
        db_ = open();
        // The row is a Friday, 2024-05-10 13:04:09, and 1234.567. So DATEPART('W',quando) is 6,
        // DATEPART('y',quando) is 131 (31+29+31+30+10), and FORMAT(valor,'0.000') is "1234,567".
        db_->Execute("CREATE TABLE datas (codigo TEXT, quando DATE, valor REAL)");
        db_->Execute("INSERT INTO datas VALUES ('7', '2024-05-10 13:04:09', 1234.567)");
    }
    // Brazilian separators are held for the fixture's whole life, so the comma is the decimal mark
    // and the dot groups thousands. This is why CSTR(2.5) gives "2,5", CDBL('2,5') gives 2.5 and
    // FORMAT(1234.5,'###,##0.00') gives "1.234,50".
    const taliv::tests::ScopedSeparators brazilian_{taliv::tests::kBrazilianSeparators};

    // The value of one expression, evaluated over the one row of `datas` (E = its date column).
    Variant eval(const std::string& expression) {
        // The expression is spliced as-is into a SELECT, so the leading and trailing blanks in
        // many cases test that padded fragments still parse. With the single row, the result is
        // that row's value.
        auto rs = db_->OpenRecordset("SELECT " + expression + " AS v FROM datas", dbOpenSnapshot);
        // The snapshot is positioned on its first row. The recordset is released when this
        // function returns.
        return rs->Fields("v").Value();
    }

    std::unique_ptr<Database> db_;
};

// The shared expected value for every function that passes a NULL argument through as NULL.
const Variant kNull = Variant::null();

// The table records Jet behaviour that differs from plain SQL. CLNG(2.5) is 2 and CLNG(3.5) is 4
// because halves round to even. DATEADD('M',1,'2024-01-31') clamps to 2024-02-29. DATEDIFF('D')
// counts midnights crossed, so 23:59 to 00:01 is 1 and 2024-01-01 to 2024-03-01 is 31+29 = 60. VAL
// skips blanks, so ' 1 2 3' is 123.
TEST_F(JetFunctionsTest, FunctionsGiveJetsResults) {
    struct Case {
        // The expected Variant's kind is part of the check. Int(5) must come back as an integer
        // but Int(2.7) as the double 2.0, and ASC/CHR go through a single-byte code page, so € is
        // 128 rather than its Unicode code point.
        const char* expression;
        Variant expected;
    } cases[] = {
        // Text
        {" UCASE('ação pão') ", "AÇÃO PÃO"},
        {" UCASE(NULL) ", kNull},
        {"LCASE('ÁGUA Ç')", "água ç"},
        {"LCASE(NULL)", kNull},
        {" MID('abcdef',2,3) ", "bcd"},
        {"MID('abcdef',4)", "def"},
        {"MID('ação',2,2)", "çã"},
        {"MID('abc',5,1)", ""},
        {"MID(NULL,1,1)", kNull},
        {"LEFT('abcdef',2)", "ab"},
        {"Left('ação', 1)", "a"},
        {"LEFT(NULL,2)", kNull},
        {"RIGHT('abcdef',2)", "ef"},
        {"RIGHT('ab',5)", "ab"},
        {"RIGHT(NULL,1)", kNull},
        {"LEN('ação')", int64_t{4}},
        {"LEN('')", int64_t{0}},
        {"LEN(NULL)", kNull},
        {"LEN(123)", int64_t{3}},
        {" INSTR(codigo,'7') ", int64_t{1}},
        {"INSTR('abcabc','c')", int64_t{3}},
        {" INSTR(4,'abcabc','c') ", int64_t{6}},
        {"INSTR('abc','z')", int64_t{0}},
        {"INSTR('abc','B')", int64_t{0}},  // text compares exactly
        {"INSTR(1,'abc','B',1)", int64_t{2}},
        {"INSTR(NULL,'a')", kNull},
        {" Trim('  a b  ') ", "a b"},
        {"LTrim('  a ')", "a "},
        {"RTrim(' a  ')", " a"},
        {"SPACE(3)", "   "},
        {"STRING(3,'xy')", "xxx"},
        {"STRING(2,65)", "AA"},
        {"STRING(2,NULL)", kNull},
        {" ASC('A') ", int64_t{65}},
        {"ASC('Ç')", int64_t{199}},
        {"ASC('€')", int64_t{128}},
        {"CHR(65)", "A"},
        {"CHR(199)", "Ç"},
        {"CHR(128)", "€"},
        {"'a' & 'b' & 1", "ab1"},
        // Numbers
        {" VAL('12.5abc') ", 12.5},
        {"VAL(' 1 2 3')", int64_t{123}},
        {"VAL('abc')", int64_t{0}},
        {"VAL('&HFF')", int64_t{255}},
        {"VAL('-3')", int64_t{-3}},
        {"VAL('1e3')", int64_t{1000}},
        {"VAL(42)", int64_t{42}},
        {" Int(2.7) ", 2.0},
        {"Int(-2.7)", -3.0},
        {"Int(5)", int64_t{5}},
        {"Int('7,9')", int64_t{7}},
        {"Int(NULL)", kNull},
        {"Fix(-2.7)", -2.0},
        {"Fix(NULL)", kNull},
        {"CDBL('2,5')", 2.5},
        {"CDBL(3)", 3.0},
        {"CDBL('2024-01-01')", 45292.0},
        {"CLNG(2.5)", int64_t{2}},
        {"CLNG(3.5)", int64_t{4}},
        {"CLNG('1234,6')", int64_t{1235}},
        {"CINT(-2.5)", int64_t{-2}},
        {"CSTR(2.5)", "2,5"},
        {"CSTR('x')", "x"},
        {" STR(5) ", " 5"},
        {"STR(-2.5)", "-2.5"},
        {"STR(NULL)", kNull},
        {"7/2", 3.5},
        {"'12345'/100", 123.45},
        {" ISNUMERIC('12,5') = TRUE", int64_t{1}},
        {" ISNUMERIC('abc') = FALSE", int64_t{1}},
        {"ISNUMERIC(NULL)", int64_t{0}},
        {"ISNUMERIC(3)", int64_t{1}},
        {"CHOOSE(2,'a','b','c')", "b"},
        {"CHOOSE(4,'a','b')", kNull},
        {"CHOOSE('3',10,20,30)", int64_t{30}},
        {" IIF( 1 > 0 , 'sim' , 'não' ) ", "sim"},
        {"IIF(NULL, 1, 2)", int64_t{2}},
        {"NZ(NULL,0)", int64_t{0}},
        {"NZ('x','y')", "x"},
        {"NZ(NULL)", ""},
        {" TRUE ", int64_t{1}},
        {" FALSE ", int64_t{0}},
        {" NOT  TRUE ", int64_t{0}},
        // Null tests
        {" ISNULL(NULL) ", int64_t{1}},
        {" ISNULL(codigo) ", int64_t{0}},
        {" NOT  ISNULL(codigo) ", int64_t{1}},
        // Dates
        {"CVDATE('25/12/2024 13:45:00')", "2024-12-25 13:45:00"},
        {"CVDATE('2024-12-25')", "2024-12-25"},
        {"CVDATE(45292)", "2024-01-01"},
        {"CVDATE(NULL)", kNull},
        {"CDATE('31/01/2024')", "2024-01-31"},
        {" CDBL(CVDATE('25/12/2024 13:45:00')) ", "2024-12-25 13:45:00"},
        {" CDBL(CVDATE(quando)) ", "2024-05-10 13:04:09"},
        {"DateValue(CDBL(CVDATE('25/12/2024')))", "2024-12-25"},
        {"DateValue(quando)", "2024-05-10"},
        {"DateValue(NULL)", kNull},
        {"#01/31/2024#", "2024-01-31"},
        {"#2024-01-31 13:45#", "2024-01-31 13:45:00"},
        {"quando > #5/9/2024#", int64_t{1}},
        {" DATEADD('D',1,'2024-02-28') ", "2024-02-29"},
        {" DATEADD('M',1,'2024-01-31') ", "2024-02-29"},
        {" DATEADD('YYYY',1,'2024-02-29') ", "2025-02-28"},
        {"DATEADD('d',-1,quando)", "2024-05-09 13:04:09"},
        {"DATEADD('h',11,quando)", "2024-05-11 00:04:09"},
        {"DATEADD('ww',1,'2024-05-10')", "2024-05-17"},
        {"DATEADD('q',1,'2024-11-30')", "2025-02-28"},
        {"DATEADD('D',1,NULL)", kNull},
        {" DATEDIFF('D','2024-01-01','2024-03-01') ", int64_t{60}},
        {" DATEDIFF('D','2024-03-01 23:59:00','2024-03-02 00:01:00') ", int64_t{1}},
        {" DATEDIFF('M','2024-01-31','2024-02-01') ", int64_t{1}},
        {" DATEDIFF('YYYY','2023-12-31','2024-01-01') ", int64_t{1}},
        {"DATEDIFF('ww','2024-05-04','2024-05-05')", int64_t{1}},  // Saturday to Sunday
        {"DATEDIFF('w','2024-05-04','2024-05-10')", int64_t{0}},
        {"DATEDIFF('n','2024-05-10 13:04:59','2024-05-10 13:05:00')", int64_t{1}},
        {"DATEDIFF('D',NULL,'2024-01-01')", kNull},
        {"DATEPART('W',quando)", int64_t{6}},  // a Friday
        {"DATEPART('ww',quando)", int64_t{19}},
        {"DATEPART('y',quando)", int64_t{131}},
        {"DATEPART('q',quando)", int64_t{2}},
        {"DATEPART('yyyy',NULL)", kNull},
        {" ISDATE('25/12/2024') ", int64_t{1}},
        {"ISDATE('2024-02-30')", int64_t{0}},
        {"ISDATE('x')", int64_t{0}},
        {"ISDATE(NULL)", int64_t{0}},
        // FORMAT with the masks the system uses
        {"FORMAT(1234.5,'###,##0.00')", "1.234,50"},
        {"FORMAT(2.675,'0.00')", "2,68"},
        {" FORMAT(codigo,'000') ", "007"},
        {"FORMAT(7,'00')", "07"},
        {"FORMAT(valor,'0.000')", "1234,567"},
        {" FORMAT('12345'/100,'STANDARD') ", "123,45"},
        {" FORMAT('12345'/100,'CURRENCY') ", "R$ 123,45"},  // the engine's currency symbol
        {"FORMAT(-5,'CURRENCY')", "-R$ 5,00"},
        {"FORMAT('abc','00')", "abc"},
        {"FORMAT(NULL,'00')", kNull},
        {"FORMAT(quando,'nnss')", "0409"},
    };
    // Every case runs even when an earlier one fails, so a single run reports all the functions
    // that disagree with Jet.
    for (const auto& c : cases) {
        Variant actual;
        // A RuntimeError becomes a failure naming the expression, its error number and
        // description, and the loop moves on to the next case instead of aborting the test.
        try {
            actual = eval(c.expression);
        } catch (const RuntimeError& error) {
            ADD_FAILURE() << c.expression << " raised " << error.number() << " "
                          << error.description();
            continue;
        }
        // Doubles are checked for type first and then compared within 1e-9. For example,
        // '12345'/100 yields 123.45, which has no exact binary form.
        if (c.expected.type() == Variant::Type::Double) {
            EXPECT_EQ(actual.type(), Variant::Type::Double) << c.expression;
            EXPECT_NEAR(actual.toDouble(), c.expected.toDouble(), 1e-9) << c.expression;
        } else {
            // Everything else must match exactly, type included. So an integer 1 where a double
            // 1.0 is expected fails, and the message shows what came back as text.
            EXPECT_EQ(actual, c.expected) << c.expression << " gave " << actual.textOrEmpty();
        }
    }
}

// The Access forms of the layer's Con_Format, codes 0 to 27, on 2024-05-10 13:04:09 (E), and on
// 1234.567 for the number codes.
TEST_F(JetFunctionsTest, EveryAccessFormOfConFormatRuns) {
    // The column name is spliced into each mask, so every case reads the stored date 2024-05-10
    // 13:04:09.
    const std::string e = "quando";
    struct Case {
        // The Con_Format code is used only to label failures.
        int code;
        std::string expression;
        // FORMAT with the single-part masks 'W', 'WW' and 'Q' is expected as an integer, while the
        // other masks are expected as text.
        Variant expected;
    } cases[] = {
        {0, " FORMAT(" + e + ",'DD') ", "10"},
        {1, " FORMAT(" + e + ",'W') ", int64_t{6}},
        {2, " FORMAT(" + e + ",'WW') ", int64_t{19}},
        {3, " FORMAT(" + e + ",'MM/DD') ", "05/10"},
        {4, " FORMAT(" + e + ",'MMDD') ", "0510"},
        {5, " FORMAT(" + e + ",'MM') ", "05"},
        {6, " FORMAT(" + e + ",'MM/YYYY') ", "05/2024"},
        {7, " FORMAT(" + e + ",'MMMM/YYYY') ", "maio/2024"},
        {8, " FORMAT(" + e + ",'YYYY') ", "2024"},
        {9, " FORMAT(" + e + ",'YYYY/MM') ", "2024/05"},
        {10, " FORMAT(" + e + ",'YYYYMM') ", "202405"},
        {11, " FORMAT(" + e + ",'YYYY/') & CHOOSE(FORMAT(" + e + ",'M'),1,1,2,2,3,3,4,4,5,5,6,6) ",
         "2024/3"},
        {12, " FORMAT(" + e + ",'YYYY/Q') ", "2024/2"},
        {13, " FORMAT(" + e + ",'YYYY/') & IIF(FORMAT(" + e + ",'Q') <= 2, 1, 2) ", "2024/1"},
        {14, " FORMAT(" + e + ",'Q') ", int64_t{2}},
        {15, " FORMAT(" + e + ",'Q/YYYY') ", "2/2024"},
        {16, " FORMAT(" + e + ",'DD/MM/YYYY') ", "10/05/2024"},
        {17, " FORMAT(" + e + ",'YYYY/MM/DD') ", "2024/05/10"},
        {18, " FORMAT(" + e + ",'DD/MM/YYYY HH:MM:SS') ", "10/05/2024 13:04:09"},
        {19, " FORMAT(" + e + ",'YYYY/MM/DD HH:MM:SS') ", "2024/05/10 13:04:09"},
        {20, " FORMAT(" + e + ",'HH') ", "13"},
        {21, " FORMAT(" + e + ",'HH:MM:SS') ", "13:04:09"},
        {22, " FORMAT(valor,'0') ", "1235"},
        {23, " FORMAT(valor,'STANDARD') ", "1.234,57"},
        {24, " FORMAT(valor,'CURRENCY') ", "R$ 1.234,57"},
        {25, " FORMAT(" + e + ",'MMMM') ", "maio"},
        {26, " IIF(FORMAT(" + e + ",'Q') <= 2, 1, 2) ", int64_t{1}},
        {27, " CHOOSE(FORMAT(" + e + ",'M'),1,1,2,2,3,3,4,4,5,5,6,6) ", int64_t{3}},
    };
    // Works the same way as the loop above, but failures are labelled with the code so a broken
    // mask can be traced back to its Con_Format number.
    for (const auto& c : cases) {
        Variant actual;
        try {
            actual = eval(c.expression);
        } catch (const RuntimeError& error) {
            ADD_FAILURE() << "code " << c.code << " raised " << error.description();
            continue;
        }
        EXPECT_EQ(actual, c.expected)
            << "code " << c.code << ": " << c.expression << " gave " << actual.textOrEmpty();
    }
}

// NOW() and DATE() read the engine's clock at every call, on a connection already open.
TEST_F(JetFunctionsTest, NowAndDateAreTheClocksLocalTimeAsText) {
    // Each entry pairs a clock setting with the text NOW() and DATE() must give for it.
    const struct {
        DateTime clock;
        const char* now;
        const char* date;
    } cases[] = {
        {DateTime::fromParts(2026, 12, 14, 10, 30, 0), "2026-12-14 10:30:00", "2026-12-14"},
        // At midnight the date and time is written as the date alone, as every date is.
        {DateTime::fromParts(2024, 2, 29, 0, 0, 0), "2024-02-29", "2024-02-29"},
        {DateTime::fromParts(2027, 1, 1, 23, 59, 59), "2027-01-01 23:59:59", "2027-01-01"},
    };
    for (const auto& c : cases) {
        // The clock changes between evaluations on the same open `db_`. If the engine read the
        // time only once when the connection opened, the second and third cases would fail.
        clock_.now = c.clock;
        // In the midnight case NOW() drops the time part entirely and matches DATE(), since a date
        // at midnight is always written as the date alone.
        EXPECT_EQ(eval(" NOW() "), Variant(c.now)) << c.now;
        EXPECT_EQ(eval("DATE()"), Variant(c.date)) << c.now;
    }
    // In arithmetic on the stored dates, as the layer's filters use them.
    clock_.now = DateTime::fromParts(2024, 5, 10, 13, 4, 9);
    EXPECT_EQ(eval("DATEDIFF('s', quando, NOW())"), Variant(int64_t{0}));
    EXPECT_EQ(eval("DATEDIFF('d', DATE(), quando)"), Variant(int64_t{0}));
}

// `number` is the RuntimeError number the statement must fail with.
TEST_F(JetFunctionsTest, BadArgumentsFailTheStatementWithTheRunTimeError) {
    struct Case {
        const char* expression;
        int32_t number;
    } cases[] = {
        {"CDBL(NULL)", 94},
        {"CLNG(NULL)", 94},
        {"CSTR(NULL)", 94},
        {"VAL(NULL)", 94},
        {"CDATE(NULL)", 94},
        {"CDBL('abc')", 13},
        {"CINT(40000)", 6},
        {"CDATE('2024-02-30')", 13},
        {"MID('abc',0,1)", 5},
        {"LEFT('abc',-1)", 5},
        {"ASC('')", 5},
        {"CHR(256)", 5},
        {"DATEADD('x',1,'2024-01-01')", 5},
        {"MID('a')", jet::kSyntaxError},
    };
    // `errorNumberOf` is not declared here, so it comes from EngineTest. It runs the lambda and
    // returns the number of the error raised.
    for (const auto& c : cases) {
        EXPECT_EQ(errorNumberOf([&] { eval(c.expression); }), c.number) << c.expression;
    }
    // The description must be the text `errorDescription` gives for that same number, so the
    // message and the number cannot drift apart.
    EXPECT_EQ(errorTextOf([&] { eval("CDBL(NULL)"); }), errorDescription(94));
}

TEST_F(JetFunctionsTest, LikePatternsUseJetWildcards) {
    // The table now holds '7', 'A12', 'B12' and 'A1'.
    db_->Execute("INSERT INTO datas (codigo) VALUES ('A12'), ('B12'), ('A1')");
    auto count = [&](const std::string& where) {
        return db_->OpenRecordset("SELECT COUNT(*) AS n FROM datas WHERE " + where)
            ->Fields("n")
            .Value()
            .toInt32();
    };
    // Jet's `*` matches any run of characters, so 'A12' and 'A1' both match.
    EXPECT_EQ(count("codigo LIKE 'A*'"), 2);
    // Jet's `?` matches exactly one character, so 'A12' and 'B12' match but 'A1' does not.
    EXPECT_EQ(count("codigo LIKE '?12'"), 2);
    EXPECT_EQ(count("codigo = 'A*'"), 0);  // only LIKE patterns are rewritten
    // NOT LIKE is rewritten as well: the rows left are '7' and 'B12'.
    EXPECT_EQ(count("codigo NOT LIKE 'A*'"), 2);
}

TEST_F(JetFunctionsTest, TextInsideQuotesIsNeverRewritten) {
    // The `&`, `/`, a #date# and a function call inside the quoted literal must come back exactly
    // as written, so the rewriting skips quoted text.
    EXPECT_EQ(eval("'a & b / c #1/2/2024# LEFT(x)'"), Variant("a & b / c #1/2/2024# LEFT(x)"));
    // Inside quotes a doubled single quote stands for one quote character.
    EXPECT_EQ(eval(" 'O''Brien' "), Variant("O'Brien"));
}

}  // namespace
}  // namespace taliv::dao::tests
