// SQL dialect helpers: each returns a fragment spelled for the engine open right now (read from
// TipoBancoDados on every call). Operands pass through unchanged unless a helper says otherwise.
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace taliv {

using sql_text::fillPattern;
using sql_text::repeat;
using sql_text::replaceAll;

// TipoBancoDados 0 picks the Access form and 1 the SQL Server form. Any other value yields an
// empty string, so every helper built on this returns "" then.
std::string Camada_BaseDados::byEngine(std::string access, std::string sqlServer) const {
    switch (TipoBancoDados) {
        case 0:
            return access;
        case 1:
            return sqlServer;
        default:
            return {};
    }
}

std::string Camada_BaseDados::Con_Now() const {
    return byEngine(" NOW() ", " GETDATE() ");
}

// Empty on Access; CONSULTA_Carregar and COMANDO_Executar put it in front of pass-through batches.
std::string Camada_BaseDados::Con_Idioma() const {
    return byEngine("", " SET LANGUAGE 'English' ");
}

// Does not go through byEngine, so the same text is returned whatever the engine kind.
std::string Camada_BaseDados::Con_IsDate(const std::string& vExpressao) const {
    return " ISDATE(" + vExpressao + ") ";
}

// Doubles embedded quotes on both engines: O'Brien gives " 'O''Brien' ".
std::string Camada_BaseDados::Con_Texto(const std::string& vExpressao) const {
    return " '" + replaceAll(vExpressao, "'", "''") + "' ";
}

std::string Camada_BaseDados::Con_Money(const std::string& e) const {
    return byEngine(e, " CONVERT(MONEY," + e + ") ");
}

std::string Camada_BaseDados::Con_Inteiro(const std::string& e) const {
    return byEngine(" Int(" + e + ") ", " CONVERT(INT,(" + e + "), 1) ");
}

std::string Camada_BaseDados::Con_Trim(const std::string& e) const {
    return byEngine(" Trim(" + e + ") ", " LTrim(RTrim(" + e + ")) ");
}

std::string Camada_BaseDados::Con_Str(const std::string& e) const {
    return byEngine(" " + e + " ", " Str(" + e + ") ");
}

std::string Camada_BaseDados::Con_Ucase(const std::string& e) const {
    return byEngine(" UCASE(" + e + ") ", " UPPER(" + e + ") ");
}

std::string Camada_BaseDados::Con_ASC(const std::string& e) const {
    return byEngine(" ASC(" + e + ") ", " ASCII(" + e + ") ");
}

std::string Camada_BaseDados::Con_Not(const std::string& vCampo) const {
    // SQL Server receives the bitwise ~ operator rather than NOT.
    return byEngine(" NOT " + vCampo + " ", " ~ " + vCampo + " ");
}

std::string Camada_BaseDados::Con_Val(const std::string& e) const {
    // On SQL Server it keeps the leading digits. PATINDEX finds the first non-digit in e+' ', and
    // one is subtracted: '12ab' gives 3, LEFT(...,2) gives 12. The appended space ensures a match,
    // so '123' gives 4 and keeps all three digits.
    return byEngine(" VAL(" + e + ") ",
                    " CONVERT(INT, LEFT(" + e + ",PATINDEX('%[^0-9]%'," + e + "+' ')-1)) ");
}

std::string Camada_BaseDados::Con_CaracterEspecial(const std::string& e) const {
    // Only SQL Server gets the wildcards rewritten: "A*B?" becomes "A%B_".
    return byEngine(e, replaceAll(replaceAll(e, "*", "%"), "?", "_"));
}

std::string Camada_BaseDados::Con_Mid(const std::string& e, const std::string& vStart,
                                      const std::string& vLength) const {
    // The shared tail already closes the call, so only the function name differs between engines.
    const std::string arguments = e + "," + vStart + "," + vLength + ") ";
    return byEngine(" MID(" + arguments, " SUBSTRING(" + arguments);
}

std::string Camada_BaseDados::Con_InStr(const std::string& e, const std::string& vProcurarPor,
                                        int32_t vStart) const {
    // Quotes are removed from the sought text, not doubled: "d'agua" becomes "dagua". A start
    // above 0 goes first on Access and last on SQL Server, for example INSTR(3,E,'x') and
    // CHARINDEX('x',E,3).
    const std::string sought = replaceAll(vProcurarPor, "'", "");
    const std::string start = std::to_string(vStart);
    const bool hasStart = vStart > 0;
    return byEngine(" INSTR(" + (hasStart ? start + "," : "") + e + ",'" + sought + "') ",
                    " CHARINDEX('" + sought + "'," + e + (hasStart ? "," + start : "") + ") ");
}

std::string Camada_BaseDados::Con_IsNull(const std::string& e, bool vNot) const {
    return byEngine((vNot ? " NOT " : "") + std::string(" ISNULL(") + e + ") ",
                    " " + e + " IS " + (vNot ? " NOT " : "") + " NULL ");
}

std::string Camada_BaseDados::Con_IsNumeric(const std::string& e, bool vNumerico) const {
    // Same function on both engines, compared with TRUE/FALSE on Access and 1/0 on SQL Server.
    const std::string head = " ISNUMERIC(" + e + ") = ";
    return byEngine(head + (vNumerico ? "TRUE" : "FALSE"), head + (vNumerico ? "1" : "0"));
}

std::string Camada_BaseDados::Con_Boolean(bool vTrue) const {
    return byEngine(vTrue ? " TRUE " : " FALSE ", vTrue ? " 1 " : " 0 ");
}

std::string Camada_BaseDados::Con_IIf(const std::string& e, const std::string& vParteVerdadeira,
                                      const std::string& vParteFalsa, bool vNaoFinalizar) const {
    // vNaoFinalizar leaves out the closing ")" or " END)", so the caller must close the
    // expression.
    return byEngine(
        " IIF(" + e + "," + vParteVerdadeira + "," + vParteFalsa + (vNaoFinalizar ? "" : ") "),
        " (CASE WHEN " + e + " THEN " + vParteVerdadeira + " ELSE " + vParteFalsa +
            (vNaoFinalizar ? "" : " END) "));
}

namespace {

// Interval words of DATEADD/DATEDIFF: days, months, years; nullopt for any other code.
std::optional<std::array<const char*, 2>> intervalWords(int32_t vTipoDiferenca) {
    // Element 0 is the Access interval word and element 1 the SQL Server one.
    switch (vTipoDiferenca) {
        case 0:
            return std::array<const char*, 2>{"'D'", "DAY"};
        case 1:
            return std::array<const char*, 2>{"'M'", "MONTH"};
        case 2:
            return std::array<const char*, 2>{"'YYYY'", "YEAR"};
        default:
            return std::nullopt;
    }
}

}  // namespace

// An unknown interval code gives an empty string on both engines. For example, code 1 with "3","D"
// gives " DATEADD('M',3,D) " or " DATEADD(MONTH,3,D) ".
std::string Camada_BaseDados::Con_DateAdd(int32_t vTipoDiferenca, const std::string& vData1,
                                          const std::string& vData2) const {
    auto words = intervalWords(vTipoDiferenca);
    if (!words)
        return {};
    const std::string rest = "," + vData1 + "," + vData2 + ") ";
    return byEngine(std::string(" DATEADD(") + (*words)[0] + rest,
                    std::string(" DATEADD(") + (*words)[1] + rest);
}

std::string Camada_BaseDados::Con_DateDiff(int32_t vTipoDiferenca, const std::string& vData1,
                                           const std::string& vData2) const {
    auto words = intervalWords(vTipoDiferenca);
    if (!words)
        return {};
    const std::string rest = "," + vData1 + "," + vData2 + ") ";
    return byEngine(std::string(" DATEDIFF(") + (*words)[0] + rest,
                    std::string(" DATEDIFF(") + (*words)[1] + rest);
}

std::string Camada_BaseDados::Con_FormatZero(const std::string& e, int32_t vQtdZeros) const {
    // On SQL Server, when e is numeric the quoted '1'+zeros is added to it as a number and the
    // leading 1 dropped: 4 zeros with e = 7 gives 10000+7 = '10007', and SUBSTRING(...,2,4) gives
    // '0007'.
    const std::string zeros = repeat('0', vQtdZeros);
    return byEngine(" FORMAT(" + e + ",'" + zeros + "') ", " SUBSTRING(CONVERT(VARCHAR,'1" + zeros +
                                                               "' + " + e + "),2," +
                                                               std::to_string(vQtdZeros) + ") ");
}

std::string Camada_BaseDados::Con_FormatCasasDecimais(const std::string& e,
                                                      int32_t vQtdCasas) const {
    // Access writes vQtdCasas zeros after "0."; SQL Server casts to NUMERIC(12,vQtdCasas).
    return byEngine(" FORMAT(" + e + ",'0." + repeat('0', vQtdCasas) + "') ",
                    " CAST (" + e + " AS NUMERIC(12," + std::to_string(vQtdCasas) + ") ) ");
}

// When both "," and "." appear, dots are dropped as group marks, and then the comma becomes the
// decimal point: "1.234,56" gives "1234.56" and "3,5" gives "3.5". Only SQL Server wraps the value
// in parentheses, quoting it when vDivisao is set: "('1234.56')".
std::string Camada_BaseDados::Con_Valor(const Variant& vValor, bool vDivisao) const {
    std::string value = vValor.toText();
    if (sql_text::contains(value, ",") && sql_text::contains(value, "."))
        value = replaceAll(value, ".", "");
    value = replaceAll(value, ",", ".");
    if (TipoBancoDados != 1)
        return value;
    if (vDivisao)
        value = "'" + value + "'";
    return "(" + value + ")";
}

namespace {

// The date a value stands for: a date, a serial number, or a text read day first (ISO texts
// as the database stores them are accepted too).
std::optional<DateTime> readDate(const Variant& value) {
    switch (value.type()) {
        case Variant::Type::Date:
            return value.toDate();
        case Variant::Type::Long:
        case Variant::Type::Double:
        case Variant::Type::Currency:
            // Numeric values are read as date serial numbers.
            return DateTime::fromSerial(value.toDouble());
        case Variant::Type::String: {
            const std::string t = Trim(*value.asString());
            // The day-first regional reading is tried before the ISO one.
            if (auto regional = parseRegionalDate(t))
                return regional;
            return DateTime::parseIso(t);
        }
        default:
            return std::nullopt;
    }
}

// Writes a date with one of the masks the layer uses: DD/MM/YYYY and YYYY/MM/DD optionally
// followed by " HH:MM:SS", HH:MM:SS alone, or the empty mask (general form). A value that is not
// a date is written as its text, unchanged.
std::string formatDate(const Variant& value, const std::string& mask) {
    auto date = readDate(value);
    if (!date)
        return value.textOrEmpty();
    // An empty mask selects the general date form.
    if (mask.empty())
        return formatGeneralDate(*date);
    char b[32];
    std::string r;
    std::string_view m = mask;
    // The mask is consumed in pieces: a date part, an optional space, then "HH:MM:SS". A mask
    // matching none of these pieces gives an empty string, and a mask of "HH:MM:SS" alone writes
    // only the time.
    if (sql_text::startsWith(m, "DD/MM/YYYY")) {
        std::snprintf(b, sizeof b, "%02d/%02d/%04d", date->day(), date->month(), date->year());
        r = b;
        m.remove_prefix(10);
    } else if (sql_text::startsWith(m, "YYYY/MM/DD")) {
        std::snprintf(b, sizeof b, "%04d/%02d/%02d", date->year(), date->month(), date->day());
        r = b;
        m.remove_prefix(10);
    }
    if (sql_text::startsWith(m, " ")) {
        r += ' ';
        m.remove_prefix(1);
    }
    if (m == "HH:MM:SS") {
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", date->hour(), date->minute(), date->second());
        r += b;
    }
    return r;
}

}  // namespace

std::string Camada_BaseDados::Con_DataHora(const Variant& vExpressao, bool vComHora,
                                           bool vComFormatacao, bool vComApostrofe,
                                           bool vSoHora) const {
    // Other engine kinds give an empty string before any formatting.
    if (TipoBancoDados != 0 && TipoBancoDados != 1)
        return {};
    const std::string q = vComApostrofe ? "'" : "";
    std::string mask;
    if (vSoHora) {
        // A time-only request without vComHora gives the empty mask, so the value is written in
        // general form.
        mask = vComHora ? "HH:MM:SS" : "";
    } else {
        mask = TipoBancoDados == 0 ? "DD/MM/YYYY" : "YYYY/MM/DD";
        if (vComHora)
            mask += " HH:MM:SS";
    }
    // vComFormatacao affects only Access; SQL Server always formats, as YYYY/MM/DD. Access wraps
    // the value in CDBL(CVDATE(...)) to pass it as a serial number.
    if (TipoBancoDados == 0) {
        const std::string f =
            vComFormatacao ? formatDate(vExpressao, mask) : vExpressao.textOrEmpty();
        return " CDBL(CVDATE(" + q + f + q + ")) ";
    }
    return " " + q + formatDate(vExpressao, mask) + q + " ";
}

std::string Camada_BaseDados::Con_Data(const std::string& vExpressao,
                                       const std::string& vAlias) const {
    std::string t = vExpressao;
    // Only text of at most 10 characters containing "/" is treated as a date literal and
    // rewritten, date only and quoted. Longer or slash-free text is taken as an expression.
    if (t.size() <= 10 && sql_text::contains(t, "/"))
        t = Con_DataHora(Variant(t), false, true, true, false);
    std::string r;
    switch (TipoBancoDados) {
        case 0:
            r = "DateValue(" + Trim(t) + ")";
            break;
        case 1:
            r = "CAST(" + Trim(t) + " AS DATE)";
            break;
        default:
            return t;
    }
    if (!vAlias.empty())
        r += " AS " + vAlias;
    return r;
}

std::string Camada_BaseDados::Con_FormatTextoEmValor(const std::string& e, bool vMonetario,
                                                     int32_t vDivisor) const {
    // vDivisor 2 gives "/100"; zero or less divides by nothing.
    const std::string d = vDivisor > 0 ? "/1" + repeat('0', vDivisor) : "";
    // SQL Server strips dots from the text, casts it to MONEY, divides, rounds to NUMERIC(10,2)
    // and turns the point into a comma, putting 'R$' in front when the value is monetary.
    return byEngine(" FORMAT(" + e + d + (vMonetario ? ",'CURRENCY') " : ",'STANDARD') "),
                    (vMonetario ? " 'R$' + " : "") + std::string(" REPLACE(CAST( CAST(REPLACE(") +
                        e + ", '.', '') AS MONEY)" + d + " AS NUMERIC(10, 2)), '.', ',') ");
}

namespace {

// Forms of Con_Format, indexed by the format code. "{E}" stands for the operand. An Access cell
// starting with "," is the piece that follows " FORMAT(" E.
constexpr std::string_view kBimesterEnd =
    ")) WHEN 1 THEN 1 WHEN 2 THEN 1 WHEN 3 THEN 2 WHEN 4 THEN 2 WHEN 5 THEN 3 WHEN 6 THEN 3 WHEN 7 "
    "THEN 4 WHEN 8 THEN 4 WHEN 9 THEN 5 WHEN 10 THEN 5 WHEN 11 THEN 6 WHEN 12 THEN 6 END)) ";
// kBimesterStart followed by kBimesterEnd maps months 1 to 12 onto 1 to 6 on SQL Server, as CHOOSE
// does on Access.
constexpr std::string_view kBimesterStart =
    " CONVERT(VARCHAR,(CASE CONVERT(VARCHAR,DATEPART(MONTH,{E}";
constexpr std::string_view kYearSlash = " CONVERT(VARCHAR,DATEPART(YEAR,{E})) + '/' +";
// Quarters 1 and 2 give '1'; any other quarter gives '2'.
constexpr std::string_view kSemesterSql =
    " CONVERT(VARCHAR,(CASE WHEN CONVERT(VARCHAR,DATEPART(QUARTER,{E})) <= 2 THEN '1' ELSE '2' "
    "END)) ";

struct FormatPair {
    std::string_view access;
    std::string sqlServer;
};

// The position in the array is the format code, 0 to 27: for example, 8 is the year, 11 is
// year/bimester, 13 is year/semester, and 27 is the bimester alone.
const std::array<FormatPair, 28>& formatForms() {
    static const std::array<FormatPair, 28> forms = {{
        {",'DD') ", " DATEPART(DAY,{E}) "},
        {",'W') ", " DATEPART(WEEKDAY,{E}) "},
        {",'WW') ", " DATEPART(WEEK,{E}) "},
        {",'MM/DD') ", " RIGHT(CONVERT(VARCHAR,{E}, 111),5) "},
        {",'MMDD') ", " RIGHT(CONVERT(VARCHAR,{E}, 112),4) "},
        {",'MM') ", " LEFT(CONVERT(VARCHAR,{E}, 110),2) "},
        {",'MM/YYYY') ", " RIGHT(CONVERT(VARCHAR,{E}, 103),7) "},
        {",'MMMM/YYYY') ", " CONVERT(VARCHAR,DATENAME(MONTH,{E}) + '/' + DATENAME(YEAR,{E})) "},
        {",'YYYY') ", " CONVERT(VARCHAR,DATEPART(YEAR,{E})) "},
        {",'YYYY/MM') ", " CONVERT(VARCHAR(7),{E}, 111) "},
        {",'YYYYMM') ", " CONVERT(VARCHAR(6),{E}, 112) "},
        {" FORMAT({E},'YYYY/') & CHOOSE(FORMAT({E},'M'),1,1,2,2,3,3,4,4,5,5,6,6) ",
         std::string(kYearSlash) + std::string(kBimesterStart) + std::string(kBimesterEnd)},
        {",'YYYY/Q') ", std::string(kYearSlash) + " CONVERT(VARCHAR,DATEPART(QUARTER,{E})) "},
        {" FORMAT({E},'YYYY/') & IIF(FORMAT({E},'Q') <= 2, 1, 2) ",
         std::string(kYearSlash) + std::string(kSemesterSql)},
        {",'Q') ", " CONVERT(VARCHAR,DATEPART(QUARTER,{E})) "},
        {",'Q/YYYY') ",
         " CONVERT(VARCHAR,DATEPART(QUARTER,{E})) + '/' + CONVERT(VARCHAR,DATEPART(YEAR,{E})) "},
        {",'DD/MM/YYYY') ", " CONVERT(VARCHAR,{E}, 103) "},
        {",'YYYY/MM/DD') ", " CONVERT(VARCHAR,{E}, 111) "},
        {",'DD/MM/YYYY HH:MM:SS') ",
         " CONVERT(VARCHAR,{E}, 103) + ' ' + CONVERT(VARCHAR,{E}, 08) "},
        {",'YYYY/MM/DD HH:MM:SS') ",
         " CONVERT(VARCHAR,{E}, 111) + ' ' + CONVERT(VARCHAR,{E}, 08) "},
        {",'HH') ", " DATEPART(HOUR,{E}) "},
        {",'HH:MM:SS') ", " CONVERT(VARCHAR,{E}, 08) "},
        {",'0') ", " CONVERT(INT,{E}) "},
        {",'STANDARD') ", " CONVERT(MONEY,{E}) "},
        {",'CURRENCY') ", " CONVERT(MONEY,{E}) "},
        {",'MMMM') ", " DATENAME(MONTH,{E}) "},
        {" IIF(FORMAT({E},'Q') <= 2, 1, 2) ", std::string(kSemesterSql)},
        {" CHOOSE(FORMAT({E},'M'),1,1,2,2,3,3,4,4,5,5,6,6) ",
         std::string(kBimesterStart) + std::string(kBimesterEnd)},
    }};
    return forms;
}

}  // namespace

std::string Camada_BaseDados::Con_Format(const std::string& e, int32_t vTipoFormatacao) const {
    // A code outside 0 to 27 gives an empty string on both engines.
    if (vTipoFormatacao < 0 || vTipoFormatacao >= static_cast<int32_t>(formatForms().size())) {
        return {};
    }
    const FormatPair& form = formatForms()[static_cast<size_t>(vTipoFormatacao)];
    // For example, code 0 with e "DT" gives " FORMAT(DT,'DD') " on Access and " DATEPART(DAY,DT) "
    // on SQL Server; full-expression cells get every {E} replaced.
    std::string access = sql_text::startsWith(form.access, ",")
                             ? " FORMAT(" + e + std::string(form.access)
                             : fillPattern(form.access, e);
    return byEngine(std::move(access), fillPattern(form.sqlServer, e));
}

}  // namespace taliv
