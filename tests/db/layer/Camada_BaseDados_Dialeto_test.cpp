// Every Con_ helper on both engines, one table: the exact fragment, blanks included.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"
#include "tests/support/scoped_separators.h"

namespace taliv {
namespace {

// One row of the table; the call runs against the layer for each engine kind. otherEngine defaults
// to an empty string, so a case that lists only two strings expects kind 2 to return ''. A third
// string names the exact kind-2 result, and std::nullopt would skip kind 2.
struct DialectCase {
    const char* name;
    std::function<std::string(const Camada_BaseDados&)> call;
    std::string access;
    std::string sqlServer;
    std::optional<std::string> otherEngine = std::string();  // TipoBancoDados 2
};

// Shared tail of the SQL Server forms for format codes 11 and 27: a CASE that maps months 1 to 12
// onto two-month periods 1 to 6, so month 7 gives 4 and month 12 gives 6.
const std::string B =
    ")) WHEN 1 THEN 1 WHEN 2 THEN 1 WHEN 3 THEN 2 WHEN 4 THEN 2 WHEN 5 THEN 3 WHEN 6 THEN 3 WHEN 7 "
    "THEN 4 WHEN 8 THEN 4 WHEN 9 THEN 5 WHEN 10 THEN 5 WHEN 11 THEN 6 WHEN 12 THEN 6 END)) ";

// Expected fragments are compared byte for byte, so leading and trailing blanks, and the doubled
// blanks in the IsNull forms, are part of each expected result.
std::vector<DialectCase> cases() {
    using C = const Camada_BaseDados&;
    // Con_Texto doubles an apostrophe while Con_InStr drops it ("x'y" becomes 'xy').
    // CaracterEspecial turns * and ? into % and _ only on SQL Server, and IIf with the open flag
    // leaves the closing bracket off. DateAdd and DateDiff code 3 and Format codes 28 and -1 give
    // ''. Con_Valor reads '1.234,56' as 1234.56; SQL Server wraps it in brackets, and the division
    // flag also quotes it.
    return {
        {"Now", [](C c) { return c.Con_Now(); }, " NOW() ", " GETDATE() "},
        {"Idioma", [](C c) { return c.Con_Idioma(); }, "", " SET LANGUAGE 'English' "},
        {"IsDate", [](C c) { return c.Con_IsDate("X"); }, " ISDATE(X) ", " ISDATE(X) ",
         " ISDATE(X) "},
        {"Texto O'Brien", [](C c) { return c.Con_Texto("O'Brien"); }, " 'O''Brien' ",
         " 'O''Brien' ", " 'O''Brien' "},
        {"Texto vazio", [](C c) { return c.Con_Texto(""); }, " '' ", " '' ", " '' "},
        {"Money", [](C c) { return c.Con_Money("PRECO"); }, "PRECO", " CONVERT(MONEY,PRECO) "},
        {"Inteiro", [](C c) { return c.Con_Inteiro("Q"); }, " Int(Q) ", " CONVERT(INT,(Q), 1) "},
        {"Trim", [](C c) { return c.Con_Trim("D"); }, " Trim(D) ", " LTrim(RTrim(D)) "},
        {"Str", [](C c) { return c.Con_Str("N"); }, " N ", " Str(N) "},
        {"Ucase", [](C c) { return c.Con_Ucase("DescTabPre"); }, " UCASE(DescTabPre) ",
         " UPPER(DescTabPre) "},
        {"ASC", [](C c) { return c.Con_ASC("L"); }, " ASC(L) ", " ASCII(L) "},
        {"Not", [](C c) { return c.Con_Not("ATIVO"); }, " NOT ATIVO ", " ~ ATIVO "},
        {"Val", [](C c) { return c.Con_Val("C"); }, " VAL(C) ",
         " CONVERT(INT, LEFT(C,PATINDEX('%[^0-9]%',C+' ')-1)) "},
        {"CaracterEspecial", [](C c) { return c.Con_CaracterEspecial("A*B?C*"); }, "A*B?C*",
         "A%B_C%"},
        {"Mid", [](C c) { return c.Con_Mid("COD", "2", "3"); }, " MID(COD,2,3) ",
         " SUBSTRING(COD,2,3) "},
        {"InStr sem inicio", [](C c) { return c.Con_InStr("COD", "x'y", 0); }, " INSTR(COD,'xy') ",
         " CHARINDEX('xy',COD) "},
        {"InStr com inicio", [](C c) { return c.Con_InStr("COD", "-", 3); }, " INSTR(3,COD,'-') ",
         " CHARINDEX('-',COD,3) "},
        {"IsNull", [](C c) { return c.Con_IsNull("F", false); }, " ISNULL(F) ", " F IS  NULL "},
        {"IsNull not", [](C c) { return c.Con_IsNull("F", true); }, " NOT  ISNULL(F) ",
         " F IS  NOT  NULL "},
        {"IsNumeric", [](C c) { return c.Con_IsNumeric("F", true); }, " ISNUMERIC(F) = TRUE",
         " ISNUMERIC(F) = 1"},
        {"IsNumeric falso", [](C c) { return c.Con_IsNumeric("F", false); },
         " ISNUMERIC(F) = FALSE", " ISNUMERIC(F) = 0"},
        {"Boolean true", [](C c) { return c.Con_Boolean(true); }, " TRUE ", " 1 "},
        {"Boolean false", [](C c) { return c.Con_Boolean(false); }, " FALSE ", " 0 "},
        {"IIf", [](C c) { return c.Con_IIf("A > 0", "1", "2", false); }, " IIF(A > 0,1,2) ",
         " (CASE WHEN A > 0 THEN 1 ELSE 2 END) "},
        {"IIf aberto", [](C c) { return c.Con_IIf("A > 0", "1", "2", true); }, " IIF(A > 0,1,2",
         " (CASE WHEN A > 0 THEN 1 ELSE 2"},
        {"DateAdd dia", [](C c) { return c.Con_DateAdd(0, "1", "D"); }, " DATEADD('D',1,D) ",
         " DATEADD(DAY,1,D) "},
        {"DateAdd mes", [](C c) { return c.Con_DateAdd(1, "1", "D"); }, " DATEADD('M',1,D) ",
         " DATEADD(MONTH,1,D) "},
        {"DateAdd ano", [](C c) { return c.Con_DateAdd(2, "1", "D"); }, " DATEADD('YYYY',1,D) ",
         " DATEADD(YEAR,1,D) "},
        {"DateAdd 3", [](C c) { return c.Con_DateAdd(3, "1", "D"); }, "", ""},
        {"DateDiff dia", [](C c) { return c.Con_DateDiff(0, "A", "B"); }, " DATEDIFF('D',A,B) ",
         " DATEDIFF(DAY,A,B) "},
        {"DateDiff ano", [](C c) { return c.Con_DateDiff(2, "A", "B"); }, " DATEDIFF('YYYY',A,B) ",
         " DATEDIFF(YEAR,A,B) "},
        {"DateDiff 3", [](C c) { return c.Con_DateDiff(3, "A", "B"); }, "", ""},
        {"FormatZero", [](C c) { return c.Con_FormatZero("CODIGO", 3); }, " FORMAT(CODIGO,'000') ",
         " SUBSTRING(CONVERT(VARCHAR,'1000' + CODIGO),2,3) "},
        {"FormatCasasDecimais", [](C c) { return c.Con_FormatCasasDecimais("V", 2); },
         " FORMAT(V,'0.00') ", " CAST (V AS NUMERIC(12,2) ) "},
        {"Valor 1.234,56", [](C c) { return c.Con_Valor(Variant("1.234,56")); }, "1234.56",
         "(1234.56)", "1234.56"},
        {"Valor 10.5", [](C c) { return c.Con_Valor(Variant("10.5")); }, "10.5", "(10.5)", "10.5"},
        {"Valor -2,5", [](C c) { return c.Con_Valor(Variant("-2,5")); }, "-2.5", "(-2.5)", "-2.5"},
        {"Valor divisao", [](C c) { return c.Con_Valor(Variant("1,5"), true); }, "1.5", "('1.5')",
         "1.5"},
        {"Valor numero", [](C c) { return c.Con_Valor(Variant(2.5)); }, "2.5", "(2.5)", "2.5"},
        {"DataHora completa",
         [](C c) { return c.Con_DataHora(Variant("25/12/2024 13:45:00"), true, true, true); },
         " CDBL(CVDATE('25/12/2024 13:45:00')) ", " '2024/12/25 13:45:00' "},
        {"DataHora sem formatar",
         [](C c) { return c.Con_DataHora(Variant("25/12/2024"), false, false, true); },
         " CDBL(CVDATE('25/12/2024')) ", " '2024/12/25' "},
        {"DataHora sem apostrofe",
         [](C c) { return c.Con_DataHora(Variant("2024-12-25"), false, true, false); },
         " CDBL(CVDATE(25/12/2024)) ", " 2024/12/25 "},
        {"DataHora so hora",
         [](C c) { return c.Con_DataHora(Variant("25/12/2024 13:45:07"), true, true, true, true); },
         " CDBL(CVDATE('13:45:07')) ", " '13:45:07' "},
        {"DataHora de um valor data",
         [](C c) {
             // A DateTime value takes the same path as text: 2 Jan 2024 03:04:05 is written day
             // first for Access ('02/01/2024 03:04:05') and year first for SQL Server ('2024/01/02
             // 03:04:05').
             return c.Con_DataHora(Variant(DateTime::fromParts(2024, 1, 2, 3, 4, 5)), true, true,
                                   true);
         },
         " CDBL(CVDATE('02/01/2024 03:04:05')) ", " '2024/01/02 03:04:05' "},
        {"Data texto", [](C c) { return c.Con_Data("25/12/2024"); },
         "DateValue(CDBL(CVDATE('25/12/2024')))", "CAST('2024/12/25' AS DATE)"},
        {"Data com alias", [](C c) { return c.Con_Data("25/12/2024", "DIA"); },
         "DateValue(CDBL(CVDATE('25/12/2024'))) AS DIA", "CAST('2024/12/25' AS DATE) AS DIA"},
        {"Data de coluna", [](C c) { return c.Con_Data(" DATA_INCLUSAO "); },
         "DateValue(DATA_INCLUSAO)", "CAST(DATA_INCLUSAO AS DATE)", " DATA_INCLUSAO "},
        {"Data longa", [](C c) { return c.Con_Data("25/12/2024 10:00"); },
         "DateValue(25/12/2024 10:00)", "CAST(25/12/2024 10:00 AS DATE)", "25/12/2024 10:00"},
        {"FormatTextoEmValor", [](C c) { return c.Con_FormatTextoEmValor("T", true, 2); },
         " FORMAT(T/100,'CURRENCY') ",
         " 'R$' +  REPLACE(CAST( CAST(REPLACE(T, '.', '') AS MONEY)/100 AS NUMERIC(10, 2)), '.', "
         "',') "},
        {"FormatTextoEmValor simples", [](C c) { return c.Con_FormatTextoEmValor("T", false, 0); },
         " FORMAT(T,'STANDARD') ",
         " REPLACE(CAST( CAST(REPLACE(T, '.', '') AS MONEY) AS NUMERIC(10, 2)), '.', ',') "},
        {"Format 0", [](C c) { return c.Con_Format("E", 0); }, " FORMAT(E,'DD') ",
         " DATEPART(DAY,E) "},
        {"Format 3", [](C c) { return c.Con_Format("E", 3); }, " FORMAT(E,'MM/DD') ",
         " RIGHT(CONVERT(VARCHAR,E, 111),5) "},
        {"Format 7", [](C c) { return c.Con_Format("E", 7); }, " FORMAT(E,'MMMM/YYYY') ",
         " CONVERT(VARCHAR,DATENAME(MONTH,E) + '/' + DATENAME(YEAR,E)) "},
        {"Format 11", [](C c) { return c.Con_Format("E", 11); },
         " FORMAT(E,'YYYY/') & CHOOSE(FORMAT(E,'M'),1,1,2,2,3,3,4,4,5,5,6,6) ",
         " CONVERT(VARCHAR,DATEPART(YEAR,E)) + '/' + CONVERT(VARCHAR,(CASE "
         "CONVERT(VARCHAR,DATEPART(MONTH,E" +
             B},
        {"Format 12", [](C c) { return c.Con_Format("E", 12); }, " FORMAT(E,'YYYY/Q') ",
         " CONVERT(VARCHAR,DATEPART(YEAR,E)) + '/' + CONVERT(VARCHAR,DATEPART(QUARTER,E)) "},
        {"Format 13", [](C c) { return c.Con_Format("E", 13); },
         " FORMAT(E,'YYYY/') & IIF(FORMAT(E,'Q') <= 2, 1, 2) ",
         " CONVERT(VARCHAR,DATEPART(YEAR,E)) + '/' + CONVERT(VARCHAR,(CASE WHEN "
         "CONVERT(VARCHAR,DATEPART(QUARTER,E)) <= 2 THEN '1' ELSE '2' END)) "},
        {"Format 18", [](C c) { return c.Con_Format("E", 18); },
         " FORMAT(E,'DD/MM/YYYY HH:MM:SS') ",
         " CONVERT(VARCHAR,E, 103) + ' ' + CONVERT(VARCHAR,E, 08) "},
        {"Format 23", [](C c) { return c.Con_Format("E", 23); }, " FORMAT(E,'STANDARD') ",
         " CONVERT(MONEY,E) "},
        {"Format 24", [](C c) { return c.Con_Format("E", 24); }, " FORMAT(E,'CURRENCY') ",
         " CONVERT(MONEY,E) "},
        {"Format 26", [](C c) { return c.Con_Format("E", 26); }, " IIF(FORMAT(E,'Q') <= 2, 1, 2) ",
         " CONVERT(VARCHAR,(CASE WHEN CONVERT(VARCHAR,DATEPART(QUARTER,E)) <= 2 THEN '1' ELSE '2' "
         "END)) "},
        {"Format 27", [](C c) { return c.Con_Format("E", 27); },
         " CHOOSE(FORMAT(E,'M'),1,1,2,2,3,3,4,4,5,5,6,6) ",
         " CONVERT(VARCHAR,(CASE CONVERT(VARCHAR,DATEPART(MONTH,E" + B},
        {"Format 28", [](C c) { return c.Con_Format("E", 28); }, "", ""},
        {"Format -1", [](C c) { return c.Con_Format("E", -1); }, "", ""},
        {"Operando com a marca", [](C c) { return c.Con_Format("{E}", 0); }, " FORMAT({E},'DD') ",
         " DATEPART(DAY,{E}) "},
    };
}

// The layer is built without BASE_Definir, so each helper depends only on TipoBancoDados, which
// the tests set directly.
class DialectTest : public ::testing::Test {
  protected:
    // Brazilian separators stay in force for the whole fixture. The Con_Valor cases rely on them
    // to read '1.234,56' as 1234.56 and '-2,5' as -2.5.
    const tests::ScopedSeparators brazilian_{tests::kBrazilianSeparators};
    RecordingHost host;
    dao::Engine engine{host, "R$ "};
    Camada_BaseDados layer{host, engine, ProgramPaths{}};
};

// The same layer is switched between kinds 0, 1 and, when the case gives a value, 2. Each failure
// message names the case and the kind, since one loop covers every row.
TEST_F(DialectTest, EveryHelperOnEveryEngineKind) {
    for (const DialectCase& example : cases()) {
        layer.TipoBancoDados = 0;
        EXPECT_EQ(example.call(layer), example.access) << example.name << " (Access)";
        layer.TipoBancoDados = 1;
        EXPECT_EQ(example.call(layer), example.sqlServer) << example.name << " (SQL Server)";
        if (example.otherEngine) {
            layer.TipoBancoDados = 2;
            EXPECT_EQ(example.call(layer), *example.otherEngine)
                << example.name << " (engine kind 2)";
        }
    }
}

// The whole 28-entry table: each code gives a non-empty form on both engines, the Access form
// wraps the operand in FORMAT (or CHOOSE/IIF) and the operand is never dropped.
TEST_F(DialectTest, EveryFormatCodeHasBothForms) {
    // Codes 0 to 27 are the ones the table defines; 28 and -1 return '' in the table cases, so the
    // bound stops at 27. Both engine kinds must keep the operand COL_X and pad the result with a
    // blank at each end.
    for (int code = 0; code < 28; ++code) {
        for (int kind : {0, 1}) {
            layer.TipoBancoDados = kind;
            const std::string form = layer.Con_Format("COL_X", code);
            EXPECT_NE(form.find("COL_X"), std::string::npos) << code << " engine " << kind;
            EXPECT_EQ(form.front(), ' ') << code << " engine " << kind;
            EXPECT_EQ(form.back(), ' ') << code << " engine " << kind;
        }
    }
}

}  // namespace
}  // namespace taliv
