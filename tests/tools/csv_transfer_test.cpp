// Price files in and out as stores keep them: import-csv's dialects (separator, encoding,
// decimal mark) and modes, and export-csv reading back into the same rows. The built taliv-db
// in a temporary data folder, read back through the engine.
#include <filesystem>

#include "tests/db/engine/engine_fixture.h"
#include "tests/support/child_process.h"

namespace taliv::dao::tests {
namespace {

using taliv::tests::readFile;

// Each test gets a fresh temporary data folder, which SetUp initialises with `taliv-db init`, plus
// an in-process Engine that opens the same TALIV.MDB. Every check can then set up rows, run the
// built tool, and compare the result through the engine.
class CsvTransfer : public ::testing::Test {
  protected:
    // An ASSERT in SetUp stops the test before its body if init fails, since every later step
    // needs the database file.
    void SetUp() override { ASSERT_EQ(talivDb({"init"}).status, 0); }

    // Runs the built taliv-db with the temporary folder as its working folder, so relative names
    // such as "precos.csv" resolve there. The result carries the status, standard output and
    // standard error.
    taliv::tests::ProgramRun talivDb(const std::vector<std::string>& args) {
        return taliv::tests::runProgram(taliv::tests::builtProgram("taliv-db"), args,
                                        {.folder = folder_.path()});
    }

    // A file written into the data folder, then imported with `args` before its name.
    taliv::tests::ProgramRun importFile(const std::string& csv,
                                        std::vector<std::string> args = {}) {
        // The name is fixed, so each call overwrites the previous case's file.
        writeFile(folder_.file("precos.csv"), csv);
        // Options go between the command and the table. For example, {"--decimal", ","} becomes
        // "import-csv --decimal , tabela_pro precos.csv".
        args.insert(args.begin(), "import-csv");
        args.insert(args.end(), {"tabela_pro", "precos.csv"});
        return talivDb(args);
    }

    // A new connection on each call. None is held by these helpers while the child program runs.
    std::unique_ptr<Database> open() {
        return engine_.OpenDatabase(folder_.file("TALIV.MDB"), false, false, ";pwd=quintajo");
    }

    // dbFailOnError makes a failing statement surface as an error instead of being passed over.
    void execute(const std::string& sql) { open()->Execute(sql, dbFailOnError); }

    // The products as "codigo|Descricao|Unidade|Preco_venda" lines, by code; NULL as "-".
    std::string products() {
        // Rows are sorted by codigo as text, so "1001" and "1002" come before codes starting with
        // "P" (used by the dialect test).
        std::string out;
        auto db = open();
        auto rs = db->OpenRecordset(
            "SELECT codigo, Descricao, Unidade, Preco_venda FROM tabela_pro ORDER BY codigo");
        for (; !rs->Eof(); rs->MoveNext()) {
            // The four columns are joined by "|" and the fourth is followed by "\n", e.g.
            // "1001|ARROZ|UN|27.9000\n".
            for (int32_t i = 0; i < 4; ++i) {
                const Variant value = rs->Fields(i).Value();
                // Currency values print with four decimals (27.9 gives "27.9000"), while other
                // values use their text form.
                out += value.isNull()                            ? std::string("-")
                       : value.type() == Variant::Type::Currency ? value.toMoney().toDecimalText()
                                                                 : value.toText();
                out += i < 3 ? "|" : "\n";
            }
        }
        return out;
    }

    // Every column of every product, as `taliv-db sql` prints them.
    std::string everything() {
        // Reads every column through the tool's own sql command, so round trips are compared over
        // dates and flags too, not only the four columns products() reads.
        return talivDb({"sql", "SELECT * FROM tabela_pro ORDER BY codigo"}).out;
    }

    TempFolder folder_;
    // Declared before engine_, which is built from it, because members are initialised in
    // declaration order.
    RecordingHost clock_;
    Engine engine_{clock_, "R$ "};
};

TEST_F(CsvTransfer, EachDialectImportsAndReadsBack) {
    // 70,000 bytes of plain rows before a CP1252 byte: detection looks at the whole file.
    std::string plainRows;
    // Codes P10000 to P12999, each with a price of 1,00.
    for (int i = 0; i < 3000; ++i)
        plainRows += "P" + std::to_string(10000 + i) + ";PRODUTO;1,00\r\n";
    // Each case gives a file, the options placed before the table name, and the expected lines for
    // 1001 and 1002. Columns the file lacks, usually Unidade, read back as "-". In the
    // forced-CP1252 case the forced encoding wins over detection, so each byte becomes its own
    // character.
    const struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> args;
        std::string rows;  // of codes 1001 and 1002
    } cases[] = {
        {"Excel in Brazil: semicolons, CP1252, decimal commas",
         "codigo;Descricao;Preco_venda\r\n1001;A\xC7\xDA"
         "CAR REFINADO;27,90\r\n1002;CAF\xC9 \x93TORRADO\x94;8\r\n",
         {},
         "1001|AÇÚCAR REFINADO|-|27.9000\n1002|CAFÉ “TORRADO”|-|8.0000\n"},
        {"RFC 4180: commas, quotes, a point, a quoted comma",
         "codigo,Descricao,Preco_venda\n1001,\"AÇÚCAR, \"\"REFINADO\"\"\",27.90\n"
         "1002,\"duas\nlinhas\",\"3,5\"\n",
         {},
         "1001|AÇÚCAR, \"REFINADO\"|-|27.9000\n1002|duas\nlinhas|-|3.5000\n"},
        {"tabs, either decimal mark",
         "codigo\tDescricao\tPreco_venda\n1001\tA;B,C\t27,90\n1002\tD\t0.5\n",
         {},
         "1001|A;B,C|-|27.9000\n1002|D|-|0.5000\n"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "codigo;Descricao;Preco_venda\n1001;AÇÚCAR;27,90\n1002;€ 1;1.25\n",
         {},
         "1001|AÇÚCAR|-|27.9000\n1002|€ 1|-|1.2500\n"},
        {"CP1252 found past the first 64 KiB",
         "codigo;Descricao;Preco_venda\r\n" + plainRows + "1001;A\xC7\xDA" + "CAR;27,90\r\n" +
             "1002;B;2\r\n",
         {},
         "1001|AÇÚCAR|-|27.9000\n1002|B|-|2.0000\n"},
        {"CP1252 given though the bytes would read as UTF-8",
         "codigo;Descricao\n1001;\xC3\x87\n1002;x\n",
         {"--codificacao", "cp1252"},
         "1001|Ã‡|-|-\n1002|x|-|-\n"},
        {"decimal comma forced, comma separated",
         "codigo,Preco_venda,Unidade\n1001,\"27,90\",UN\n1002,3,KG\n",
         {"--decimal", ","},
         "1001|-|UN|27.9000\n1002|-|KG|3.0000\n"},
        {"decimal point forced, semicolons",
         "codigo;Preco_venda\n1001;27.9\n1002;1000.25\n",
         {"--decimal", "."},
         "1001|-|-|27.9000\n1002|-|-|1000.2500\n"},
    };
    for (const auto& c : cases) {
        // The default mode refuses a code already in the table (see the mode test), so without
        // this the second case would fail on the first case's 1001.
        execute("DELETE FROM tabela_pro");
        const auto run = importFile(c.csv, c.args);
        // ASSERT ends the whole test at the first failed import, since there would be no rows to
        // compare.
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        std::string rows = products();
        // If "1001|" is missing, find returns npos and the whole string is erased, so the
        // comparison below reports an empty result.
        rows.erase(0, rows.find("1001|"));  // the plain rows of the long file sort after
        // Cuts from the first plain row on. In the long case,
        // "...1002|B|-|2.0000\nP10000|PRODUTO|-|1.0000\n..." keeps only the 1001 and 1002 lines.
        // Files without plain rows give npos, so nothing is cut.
        rows.erase(rows.find("P10000|") == std::string::npos ? rows.size() : rows.find("P10000|"));
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

// Each case must fail with its status and a message naming the place, and tabela_pro must stay
// empty. So a refused file writes no row at all, not even the valid rows before the bad one, such
// as "1;2" in the two-points case.
TEST_F(CsvTransfer, AValueOrOptionThatDoesNotFitTheDialectIsRefusedByLineAndColumn) {
    static const struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> args;
        // In these cases, 1 is a file the tool read and refused, and 2 is an option value it does
        // not accept.
        int status;
        const char* reported;
    } cases[] = {
        {"a thousands separator is not guessed",
         "codigo;Preco_venda\n1;1.234,56\n",
         {},
         1,
         "linha 2, coluna 2: '1.234,56' na coluna Preco_venda é ambíguo"},
        {"two points",
         "codigo;Preco_venda\n1;2\n2;1.234.567\n",
         {},
         1,
         "linha 3, coluna 2: '1.234.567' na coluna Preco_venda é ambíguo"},
        {"a point where a comma is forced",
         "codigo;Preco_venda\n1;27.90\n",
         {"--decimal", ","},
         1,
         "linha 2, coluna 2: '27.90' na coluna Preco_venda não é um número com vírgula"},
        {"a comma where a point is forced",
         "codigo\tPreco_venda\n1\t27,90\n",
         {"--decimal", "."},
         1,
         "linha 2, coluna 2: '27,90' na coluna Preco_venda não é um número com ponto"},
        {"CP1252 bytes in a file said to be UTF-8",
         "codigo;Descricao\n1;A\xC7\xDA"
         "CAR\n",
         {"--codificacao", "utf-8"},
         1,
         "linha 2, coluna 2: o texto não está em UTF-8"},
        {"an unknown encoding",
         "codigo\n1\n",
         {"--codificacao", "latin9"},
         2,
         "--codificacao aceita utf-8 ou cp1252"},
        {"an unknown decimal mark",
         "codigo\n1\n",
         {"--decimal", "'"},
         2,
         "--decimal aceita , ou ."},
        {"an unknown mode",
         "codigo\n1\n",
         {"--modo", "juntar"},
         2,
         "--modo aceita inserir, atualizar ou substituir"},
    };
    // There is no DELETE between cases, so products() must still be empty after every case.
    for (const auto& c : cases) {
        const auto run = importFile(c.csv, c.args);
        EXPECT_EQ(run.status, c.status) << c.what;
        // Found anywhere in err, so the message may carry more text around the quoted part.
        EXPECT_NE(run.err.find(c.reported), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(products(), "") << c.what;
    }
}

// From a pipe the file cannot be read twice: its first 64 KiB decide the encoding, and a byte
// past them that does not fit is reported by line and column.
TEST_F(CsvTransfer, APipedFileIsDecodedAsItsStartSays) {
    // The CSV goes to the child's standard input and the tool is given /dev/stdin, so it reads a
    // pipe instead of a file it could reopen.
    const auto importStandardInput = [&](const std::string& csv) {
        return taliv::tests::runProgram(taliv::tests::builtProgram("taliv-db"),
                                        {"import-csv", "tabela_pro", "/dev/stdin"},
                                        {.folder = folder_.path()}, csv);
    };
    // A short file lies wholly within the first 64 KiB, so its CP1252 bytes are seen during
    // detection and decoded.
    const auto cp1252 = importStandardInput(
        "codigo;Descricao\n1001;A\xC7\xDA"
        "CAR\n");
    ASSERT_EQ(cp1252.status, 0) << cp1252.err;
    EXPECT_EQ(products(), "1001|AÇÚCAR|-|-\n");

    std::string csv = "codigo;Descricao\n";
    int line = 1;
    // Grows the file past 70,000 bytes, beyond the 64 KiB used for detection, so the start reads
    // as UTF-8.
    while (csv.size() < 70000)
        csv += "P" + std::to_string(++line) + ";PRODUTO\n";
    const auto late = importStandardInput(csv +
                                          "1002;A\xC7\xDA"
                                          "CAR\n");
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("linha " + std::to_string(line + 1) +
                            ", coluna 2: o texto não está em UTF-8 (para CP1252: --codificacao "
                            "cp1252)"),
              std::string::npos)
        << late.err;
    // Unchanged: the refused file added none of its plain rows, and the first import's row is
    // still there.
    EXPECT_EQ(products(), "1001|AÇÚCAR|-|-\n");
}

TEST_F(CsvTransfer, EachModeChangesTheTableAsItSaysAndVerifyingWritesNothing) {
    // The rows seeded at the start of every case, and what the table must hold when a case gives
    // nullptr.
    const char* const kBefore =
        "1001|ARROZ|UN|27.9000\n1002|FEIJAO|KG|8.5000\n1003|CAFE|UN|15.0000\n";
    // 1001 gets a new price, 1002 stays, 1004 is new; 1003 is not in the file.
    const std::string file =
        "codigo;Descricao;Preco_venda\n1001;ARROZ;29,90\n1002;FEIJAO;8,5\n"
        "1004;SAL;3\n";
    // Both inserir runs, the default and the explicit one, fail because the file's 1001 already
    // exists. The atualizar cases leave Unidade of the new 1004 as NULL because the file has no
    // such column.
    static const struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* rows;  // nullptr: as before
    } cases[] = {
        {{}, 1, "", nullptr},
        {{"--modo", "inserir", "--verificar"}, 1, "", nullptr},
        {{"--modo", "atualizar"},
         0,
         "1 inseridas, 1 atualizadas, 1 sem alteração, 0 excluídas em tabela_pro\n",
         "1001|ARROZ|UN|29.9000\n1002|FEIJAO|KG|8.5000\n1003|CAFE|UN|15.0000\n"
         "1004|SAL|-|3.0000\n"},
        {{"--modo", "atualizar", "--verificar"},
         0,
         "1 inseridas, 1 atualizadas, 1 sem alteração, 0 excluídas em tabela_pro; nada foi "
         "gravado (--verificar)\n",
         nullptr},
        {{"--modo=substituir"},
         0,
         "1 inseridas, 1 atualizadas, 1 sem alteração, 1 excluídas em tabela_pro\n",
         "1001|ARROZ|UN|29.9000\n1002|FEIJAO|KG|8.5000\n1004|SAL|-|3.0000\n"},
        {{"--verificar", "--modo", "substituir"},
         0,
         "1 inseridas, 1 atualizadas, 1 sem alteração, 1 excluídas em tabela_pro; nada foi "
         "gravado (--verificar)\n",
         nullptr},
    };
    // Every case starts from the same three rows, so the counts match. 1004 is inserted, 1001 is
    // updated from 27,90 to 29,90, and 1002 is unchanged. substituir also deletes 1003, which the
    // file leaves out.
    for (const auto& c : cases) {
        execute("DELETE FROM tabela_pro");
        execute(
            "INSERT INTO tabela_pro (codigo, Descricao, Unidade, Preco_venda) VALUES "
            "('1001', 'ARROZ', 'UN', 27.9), ('1002', 'FEIJAO', 'KG', 8.5), "
            "('1003', 'CAFE', 'UN', 15)");
        const auto run = importFile(file, c.args);
        // A label built from the options, e.g. "default --modo atualizar".
        std::string what = "default";
        for (const auto& arg : c.args)
            what += " " + arg;
        EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << what;
        // The --verificar cases report the same counts as their writing twins but leave the table
        // as kBefore.
        EXPECT_EQ(products(), c.rows ? c.rows : kBefore) << what;
        if (c.status == 1)  // inserir: the first existing code
            EXPECT_NE(run.err.find("linha 2: erro 3022"), std::string::npos) << what << run.err;
    }
    // Inserting new codes only: today's summary line.
    execute("DELETE FROM tabela_pro");
    // Against an empty table the default insert meets no existing code, and verifying reports the
    // three data lines instead of the four counts.
    const auto inserted = importFile(file, {"--verificar"});
    EXPECT_EQ(inserted.out,
              "3 linhas seriam importadas em tabela_pro; nada foi gravado "
              "(--verificar)\n");
    EXPECT_EQ(products(), "");
}

TEST_F(CsvTransfer, MatchingByKeyRefusesWhatItCannotMatch) {
    // The one row every refused case below must leave untouched, as checked after the loop.
    execute("INSERT INTO tabela_pro (codigo, Preco_venda) VALUES ('1001', 1)");
    static const struct Case {
        const char* what;
        std::string table;
        std::string csv;
        const char* mode;
        const char* reported;
    } cases[] = {
        {"a table without a primary key", "TABELA_CONFIG", "VERSAO\n1\n", "atualizar",
         "não tem chave primária"},
        {"the key column left out", "tabela_pro", "Preco_venda\n2\n", "atualizar",
         "linha 1: falta a coluna codigo, da chave primária de tabela_pro"},
        {"an empty key", "tabela_pro", "codigo;Preco_venda\n1001;2\n;3\n", "substituir",
         "linha 3, coluna 1: a coluna codigo é da chave primária e está vazia"},
        {"a key the file repeats", "tabela_pro", "codigo;Preco_venda\n1001;2\n1002;3\n1001;4\n",
         "atualizar", "linha 4: chave repetida no arquivo (já na linha 2)"},
        {"a new key the table refuses", "tabela_codigo", "BARRAS;Cor\n789;AZ\n", "atualizar",
         "linha 2: erro 3314"},
    };
    // Each fault must give status 1 and "nada foi importado", whether it is found in the header,
    // in a row, among repeated keys, or by the table on insert.
    for (const auto& c : cases) {
        writeFile(folder_.file("precos.csv"), c.csv);
        // The table varies by case, so the import line is built here and given the file's full
        // path.
        const auto run =
            talivDb({"import-csv", "--modo", c.mode, c.table, folder_.file("precos.csv")});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.reported), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("nada foi importado"), std::string::npos) << c.what;
    }
    // The price is still 1. The repeated-key case would have set 1001 to 2 had its earlier lines
    // been written.
    EXPECT_EQ(products(), "1001|-|-|1.0000\n");
}

// Without a primary key there is nothing to match by: the table is emptied and the file's rows
// inserted, in the same transaction (a bad file leaves the old rows).
TEST_F(CsvTransfer, ReplacingATableWithoutAPrimaryKeyTakesTheFilesRows) {
    // Seeds rows A and B, which a refused replacement must keep.
    execute("INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('A', 1, 1), ('B', 1, 2)");
    const auto prices = [&] {
        return talivDb({"sql", "SELECT CODPRO, PRECO FROM TABELA_PRECOS ORDER BY CODPRO"}).out;
    };
    const std::string before = prices();
    writeFile(folder_.file("tabela.csv"), "CODPRO;CODTABPRE;PRECO\nA;1;2,5\nC;1;3\nD;1;x\n");
    const auto bad = talivDb({"import-csv", "--modo", "substituir", "TABELA_PRECOS", "tabela.csv"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("linha 4, coluna 3"), std::string::npos) << bad.err;
    // A and B still hold their old prices, so the emptying was undone along with the refused
    // inserts.
    EXPECT_EQ(prices(), before);

    writeFile(folder_.file("tabela.csv"), "CODPRO;CODTABPRE;PRECO\nA;1;2,5\nC;1;3\n");
    const auto run = talivDb({"import-csv", "--modo", "substituir", "TABELA_PRECOS", "tabela.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With nothing to match by, A is not updated but deleted with B and inserted again. That gives
    // 2 deleted, and 0 updated or unchanged.
    EXPECT_EQ(run.out,
              "2 inseridas, 0 atualizadas, 0 sem alteração, 2 excluídas em TABELA_PRECOS\n");
    // The sql command prints a tab-separated header and then the rows, with the file's "2,5"
    // stored as 2.5.
    EXPECT_EQ(prices(), "CODPRO\tPRECO\nA\t2.5\nC\t3\n");
}

TEST_F(CsvTransfer, AnExportReadsBackIntoTheSameRows) {
    // Values chosen to need escaping: separators and quotes inside a description, texts starting
    // with "=", "@", "+" or a quote, an empty string beside NULL, negative and fractional amounts,
    // and a date and a date-time.
    execute(
        "INSERT INTO tabela_pro (codigo, Descricao, Descricao_reduzida, Unidade, grade, "
        "Num_Grade, Preco_venda, inicio_promocao, final_promocao, preco_promocao) VALUES "
        "('1001', 'AÇÚCAR; \"FINO\", 1kg', '=1+1', '', 1, -3, 27.9, '2024-01-31', "
        "'2024-02-01 13:45:00', 0.1235), "
        "('1002', 'duas\r\nlinhas', '''-5 OFF', NULL, 0, NULL, -1000.5, "
        "NULL, NULL, NULL), "
        "('1003', '@SUM(A1)', '+55 11', 'UN', NULL, 7, 0, NULL, NULL, 12345678.99)");
    const std::string before = everything();
    // Default export uses commas, points, and a quote before formula-like text ('=1+1), and writes
    // an empty string as "" but NULL as nothing. --excel adds the byte-order mark, semicolons and
    // decimal commas. CP1252 with a forced comma quotes "27,90" because commas also separate. A
    // text already starting with a quote gets another ('-5 OFF becomes ''-5 OFF).
    static const struct Case {
        std::vector<std::string> exportArgs;
        std::vector<std::string> importArgs;
        const char* starts;  // the exported file's first bytes
        const char* holds;   // and a piece of it
    } cases[] = {
        {{}, {}, "codigo,Descricao,", "\"AÇÚCAR; \"\"FINO\"\", 1kg\",'=1+1,\"\",1,-3,,,27.90,"},
        {{"--excel"},
         {},
         "\xEF\xBB\xBF"
         "codigo;Descricao;",
         "\"AÇÚCAR; \"\"FINO\"\", 1kg\";'=1+1;\"\";1;-3;;;27,90;"},
        {{"--codificacao", "cp1252", "--decimal", ","},
         {"--codificacao", "cp1252"},
         "codigo,Descricao,",
         "\"A\xC7\xDA"
         "CAR; \"\"FINO\"\", 1kg\",'=1+1,\"\",1,-3,,,\"27,90\","},
        {{"--excel", "--decimal", "."},
         {},
         "\xEF\xBB\xBF"
         "codigo;",
         ";''-5 OFF;;0;;;;-1000.50;"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export-csv"};
        args.insert(args.end(), c.exportArgs.begin(), c.exportArgs.end());
        args.insert(args.end(), {"tabela_pro", "saida.csv"});
        const auto exported = talivDb(args);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out, "3 linhas exportadas de tabela_pro para saida.csv\n");
        const std::string file = readFile(folder_.path() / "saida.csv");
        // rfind with position 0 only matches at the start, so this is a starts-with check.
        EXPECT_EQ(file.rfind(c.starts, 0), 0u) << file;
        EXPECT_NE(file.find(c.holds), std::string::npos) << c.holds << "\n" << file;

        // Emptied so the default insert mode meets none of the exported codes.
        execute("DELETE FROM tabela_pro");
        args = {"import-csv"};
        args.insert(args.end(), c.importArgs.begin(), c.importArgs.end());
        args.insert(args.end(), {"tabela_pro", "saida.csv"});
        const auto imported = talivDb(args);
        ASSERT_EQ(imported.status, 0) << imported.err;
        // Every column is equal to before, so the import removes the quote prefixes and decodes
        // what the export wrote.
        EXPECT_EQ(everything(), before) << file;
    }
    // To standard output without a file name, or with "-".
    const auto standardOutput = talivDb({"export-csv", "tabela_pro"});
    EXPECT_EQ(standardOutput.status, 0);
    EXPECT_EQ(standardOutput.out.rfind("codigo,Descricao,", 0), 0u) << standardOutput.out;
    EXPECT_EQ(standardOutput.out, talivDb({"export-csv", "tabela_pro", "-"}).out);
}

TEST_F(CsvTransfer, AnExportThatCannotBeWrittenWholeLeavesTheTargetAlone) {
    execute("INSERT INTO tabela_pro (codigo, Descricao) VALUES ('1', 'OK'), ('2', 'SETA →')");
    // An existing target whose contents must survive the failed export.
    writeFile(folder_.file("antigo.csv"), "antigo");
    const auto notCp1252 =
        talivDb({"export-csv", "--codificacao", "cp1252", "tabela_pro", "antigo.csv"});
    EXPECT_EQ(notCp1252.status, 1);
    EXPECT_NE(notCp1252.err.find("antigo.csv, linha 3, coluna 2: o caractere '→' não existe em "
                                 "CP1252"),
              std::string::npos)
        << notCp1252.err;
    // Still "antigo": the target was neither truncated nor partly written.
    EXPECT_EQ(readFile(folder_.path() / "antigo.csv"), "antigo");

    writeFile(folder_.file("alvo.txt"), "alvo");
    // link.csv points at alvo.txt, relative to the folder.
    std::filesystem::create_symlink("alvo.txt", folder_.path() / "link.csv");
    const auto throughLink = talivDb({"export-csv", "tabela_pro", "link.csv"});
    EXPECT_EQ(throughLink.status, 1);
    EXPECT_NE(throughLink.err.find("é um link para outro arquivo"), std::string::npos)
        << throughLink.err;
    EXPECT_EQ(readFile(folder_.path() / "alvo.txt"), "alvo");
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.path() / "link.csv"));
    // Any name containing ".antigo.csv" fails the check. antigo.csv itself does not match, since
    // it has no dot before it.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".antigo.csv"), std::string::npos)
            << "no temporary file is left";
}

}  // namespace
}  // namespace taliv::dao::tests
