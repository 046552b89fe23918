// taliv-db as the installer runs it: the built executable, in a temporary data folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "db/engine/error_numbers.h"
#include "settings/installation_settings.h"
#include "tests/db/engine/engine_fixture.h"
#include "tests/support/child_process.h"

namespace taliv::dao::tests {
namespace {

using taliv::tests::readFile;
using ToolRun = taliv::tests::ProgramRun;

// Each test gets a fresh TempFolder as the tool's data folder and an Engine of its own, so the
// tool and the test reach the same TALIV.MDB by two routes. engine_ is built from clock_, and
// members are initialised in declaration order, so clock_ must stay declared above engine_.
class TalivDbTool : public ::testing::Test {
  protected:
    // Runs taliv-db in the data folder with `input` on its standard input.
    ToolRun run(const std::vector<std::string>& args, const std::string& input = {}) {
        // The executable starts with the temporary folder as its folder, so the database and the
        // settings file are looked up there, and `input` is fed to its standard input.
        ToolRun result = taliv::tests::runProgram(taliv::tests::builtProgram("taliv-db"), args,
                                                  {.folder = folder_.path()}, input);
        // Every call checks that neither stream contains the default password that open() uses, so
        // each test that runs the tool also checks that the tool never prints it.
        EXPECT_EQ(result.out.find("quintajo"), std::string::npos);
        EXPECT_EQ(result.err.find("quintajo"), std::string::npos);
        return result;
    }

    // Opens the database through the fixture's engine with the password in a ";pwd=" connect
    // string. The database stays open while the returned pointer lives, which later tests use to
    // hold the file in use while the tool runs.
    std::unique_ptr<Database> open(const std::string& password = "quintajo") {
        return engine_.OpenDatabase(folder_.file("TALIV.MDB"), false, false, ";pwd=" + password);
    }

    TempFolder folder_;
    SystemClock clock_;
    Engine engine_{clock_, "R$ "};
};

// After init, each listed table must exist, selected columns must have the listed types, and
// TABELA_CONFIG must hold exactly one row with the version and digit settings.
TEST_F(TalivDbTool, InitCreatesEveryTableTheSystemReadsAndTheConfigurationRow) {
    ToolRun init = run({"init"});
    ASSERT_EQ(init.status, 0) << init.err;
    auto db = open();
    for (const char* table :
         {"tabela_pro", "tabela_codigo", "tabela_cor", "tabela_grade", "tabela_prograde",
          "TABELA_PRECOS", "TABELA_TABPRECO", "tabela_config", "TABELA_HABILITA", "Tabela_Fun"}) {
        // A missing table shows up as a throw from TableDefs, and the streamed name tells which
        // table failed.
        EXPECT_NO_THROW(db->TableDefs(table)) << table;
    }
    // The config table is written "tabela_config" in the list above and "TABELA_CONFIG" here, and
    // both lookups are expected to work.
    struct Column {
        const char* table;
        const char* column;
        int32_t type;
    } columns[] = {
        {"tabela_pro", "Codigo", dbText},
        {"tabela_pro", "Descricao_reduzida", dbText},
        {"tabela_pro", "Unidade", dbText},
        {"tabela_pro", "grade", dbBoolean},
        {"tabela_pro", "Num_Grade", dbLong},
        {"tabela_pro", "TAPETES", dbBoolean},
        {"tabela_pro", "Serie", dbBoolean},
        {"tabela_pro", "Preco_venda", dbCurrency},
        {"tabela_pro", "inicio_promocao", dbDate},
        {"tabela_pro", "DiasPromocao", dbText},
        {"tabela_pro", "preco_promocao", dbCurrency},
        {"tabela_codigo", "QUANTIDADE", dbDouble},
        {"tabela_codigo", "PRECO_VENDA", dbCurrency},
        {"tabela_cor", "Nome", dbText},
        {"TABELA_PRECOS", "PRECO", dbCurrency},
        {"TABELA_TABPRECO", "DescTabPre", dbText},
        {"TABELA_HABILITA", "HABILITADO", dbBoolean},
        {"TABELA_HABILITA", "ORDEM", dbInteger},
        {"Tabela_Fun", "TemaTaliv", dbLong},
        {"TABELA_CONFIG", "MINHA_UN", dbLong},
    };
    for (const auto& c : columns) {
        EXPECT_EQ(db->TableDefs(c.table).Fields(c.column).Type(), c.type)
            << c.table << "." << c.column;
    }
    // tabela_grade is checked only by its field count, 22.
    EXPECT_EQ(db->TableDefs("tabela_grade").FieldCount(), 22);
    // The config row's values are read first, then MoveNext must reach Eof, which proves init
    // wrote a single row.
    auto config = db->OpenRecordset("SELECT * FROM TABELA_CONFIG");
    EXPECT_EQ(config->Fields("Versao").Value().toText(), "10.04.0002");
    EXPECT_EQ(config->Fields("MINHA_UN").Value().toInt32(), 1);
    EXPECT_EQ(config->Fields("DigitosInicio").Value().toInt32(), 2);
    EXPECT_EQ(config->Fields("DigitosCodigo").Value().toInt32(), 4);
    EXPECT_EQ(config->Fields("DigitosPreco").Value().toInt32(), 7);
    config->MoveNext();
    EXPECT_TRUE(config->Eof());
    // The lookup's keys are indexed (a unique key refuses a second row).
    EXPECT_EQ(
        errorNumberOf([&] { db->Execute("INSERT INTO tabela_pro (codigo) VALUES ('1'), ('1')"); }),
        jet::kDuplicateKey);
}

// A plain init over an existing file exits 1, names --force and keeps the data. --force while
// another handle has the file open exits 1 with "em uso". --force with no open handle rebuilds an
// empty file.
TEST_F(TalivDbTool, InitRefusesToReplaceAFileUnlessForcedAndNeverOneInUse) {
    ASSERT_EQ(run({"init"}).status, 0);
    // This tabela_cor row is the marker: it must survive the refused init and be gone after the
    // forced one.
    open()->Execute("INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')");
    ToolRun again = run({"init"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_FALSE(open()->OpenRecordset("tabela_cor")->Eof());  // untouched

    {
        // inUse holds the database open until the block ends, so the forced init below must be
        // refused. Once the handle is released, the next forced init succeeds.
        auto inUse = open();
        ToolRun forced = run({"init", "--force"});
        EXPECT_EQ(forced.status, 1);
        EXPECT_NE(forced.err.find("em uso"), std::string::npos) << forced.err;
    }
    EXPECT_EQ(run({"init", "--force"}).status, 0);
    EXPECT_TRUE(open()->OpenRecordset("tabela_cor")->Eof());
    // --file gives another file name in the same folder, and init creates that file there.
    EXPECT_EQ(run({"init", "--file", "OUTRO.MDB"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder_.file("OUTRO.MDB")));
}

// A command prints only its affected row count and a newline. A SELECT prints a header of column
// names and then one line per row, tab separated. Failed statements and a missing file exit 1, and
// a missing statement is a usage error that exits 2.
TEST_F(TalivDbTool, SqlPrintsRowsAsTabSeparatedTextAndCommandsAsACount) {
    ASSERT_EQ(run({"init"}).status, 0);
    ToolRun insert = run({"sql",
                          "INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL'), "
                          "('002', NULL)"});
    EXPECT_EQ(insert.status, 0) << insert.err;
    // Two rows from one multi-row VALUES clause give "2".
    EXPECT_EQ(insert.out, "2\n");
    ToolRun select = run({"sql", "SELECT codigo, Nome FROM tabela_cor ORDER BY codigo"});
    EXPECT_EQ(select.status, 0) << select.err;
    // Row 002's NULL Nome prints as nothing after the tab, so the line still has two fields.
    EXPECT_EQ(select.out, "codigo\tNome\n001\tAZUL\n002\t\n");
    ToolRun update = run({"sql", "UPDATE tabela_cor SET Nome = 'X' WHERE codigo = '999'"});
    // An update that matches no row still succeeds and prints 0.
    EXPECT_EQ(update.out, "0\n");
    ToolRun bad = run({"sql", "SELECT * FROM tabela_nada"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("erro 3078"), std::string::npos) << bad.err;
    EXPECT_EQ(run({"sql"}).status, 2);
    EXPECT_EQ(run({"sql", "--file", "NADA.MDB", "SELECT 1"}).status, 1);
}

// A value is one field of one line whatever it holds, and shows no control character raw.
TEST_F(TalivDbTool, SqlEscapesControlCharactersAndBackslashesInValues) {
    // The inserted Nome holds a tab, a backslash, CR LF, an escape sequence and two multi-byte
    // characters.
    ASSERT_EQ(run({"init"}).status, 0);
    ASSERT_EQ(run({"sql",
                   "INSERT INTO tabela_cor (codigo, Nome) VALUES "
                   "('003', 'A\tB\\C\r\n\x1b[2J\xc2\x9b\xe2\x80\xa8')"})
                  .status,
              0);
    ToolRun select = run({"sql", "SELECT codigo, Nome FROM tabela_cor"});
    EXPECT_EQ(select.status, 0) << select.err;
    EXPECT_EQ(select.out, "codigo\tNome\n003\tA\\tB\\\\C\\r\\n\\x1b[2J\\x9b\\u2028\n");
}

// The file has a byte order mark, CRLF line ends, an upper-case header name, a quoted comma,
// doubled quotes, a quoted newline, ISO and day/month/year dates, and empty fields both bare and
// quoted.
TEST_F(TalivDbTool, ImportCsvLoadsAFileAndReadsBackThroughSql) {
    ASSERT_EQ(run({"init"}).status, 0);
    writeFile(folder_.file("produtos.csv"),
              "\xEF\xBB\xBF"
              "CODIGO,descricao,Preco_Venda,inicio_promocao,grade,Num_Grade,Unidade\r\n"
              "123,\"Camisa, azul\",19.99,2024-01-31,1,5,UN\r\n"
              "124,\"Calça \"\"slim\"\"\n2 linhas\",0.5,31/12/2024,0,,\r\n"
              "125,Ação,,,,,\"\"\r\n");
    ToolRun import = run({"import-csv", "tabela_pro", "produtos.csv"});
    ASSERT_EQ(import.status, 0) << import.err;
    // The count is of records, not physical lines: the record for 124 spans two lines, yet 3 is
    // reported.
    EXPECT_EQ(import.out, "3 linhas importadas em tabela_pro\n");

    auto db = open();
    auto rs = db->OpenRecordset("SELECT * FROM tabela_pro ORDER BY codigo");
    EXPECT_EQ(rs->Fields("Descricao").Value().toText(), "Camisa, azul");
    // The text 19.99 is stored as 199900 ticks, that is 19.99 × 10000.
    EXPECT_EQ(rs->Fields("Preco_venda").Value().toMoney(), Money::fromTicks(199900));
    EXPECT_EQ(rs->Fields("inicio_promocao").Value().toDate(), DateTime::fromParts(2024, 1, 31));
    EXPECT_TRUE(rs->Fields("grade").Value().toBool());
    EXPECT_EQ(rs->Fields("Num_Grade").Value().toInt32(), 5);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("Descricao").Value().toText(), "Calça \"slim\"\n2 linhas");
    // 31/12/2024 is read day first, so it gives the same kind of date as the ISO 2024-01-31 above.
    EXPECT_EQ(rs->Fields("inicio_promocao").Value().toDate(), DateTime::fromParts(2024, 12, 31));
    // Bare empty fields become NULL, while the quoted "" of record 125 stays empty text.
    EXPECT_TRUE(rs->Fields("Num_Grade").Value().isNull());
    EXPECT_TRUE(rs->Fields("Unidade").Value().isNull());
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("Descricao").Value().toText(), "Ação");
    EXPECT_TRUE(rs->Fields("Preco_venda").Value().isNull());
    EXPECT_EQ(rs->Fields("Unidade").Value(), Variant(""));  // quoted empty text stays text

    // The imported rows are visible to the tool's own sql command. LIKE with the * wildcard
    // matches only 124.
    ToolRun sql = run({"sql", "SELECT codigo FROM tabela_pro WHERE Descricao LIKE 'Cal*'"});
    EXPECT_EQ(sql.out, "codigo\n124\n");
}

TEST_F(TalivDbTool, ABadCsvReportsLineAndColumnAndLoadsNothing) {
    ASSERT_EQ(run({"init"}).status, 0);
    struct Case {
        const char* what;
        std::string csv;
        std::string reported;
        std::vector<std::string> options = {};
    } cases[] = {
        {"unknown column", "codigo,Preco\n1,2\n", "linha 1, coluna 2: coluna desconhecida 'Preco'"},
        {"not a number", "codigo,Num_Grade\n1,2\n2,dois\n", "linha 3, coluna 2:"},
        {"bad date", "codigo,final_promocao\n1,2024-13-01\n", "linha 2, coluna 2:"},
        {"bad money", "codigo,Preco_venda\n1,\"R$ 19,99\"\n", "linha 2, coluna 2:"},
        {"short row", "codigo,Descricao\n1\n", "linha 2:"},
        {"open quote", "codigo,Descricao\n1,\"sem fim\n", "linha 2, coluna 2: aspas abertas"},
        {"duplicate key", "codigo\n7\n8\n7\n", "linha 4: erro 3022"},
        {"not UTF-8",
         "codigo,Descricao\n1,Cal\xE7\x61\n",
         "linha 2, coluna 2: o texto não está em UTF-8",
         {"--codificacao", "utf-8"}},
        {"NUL byte", std::string("codigo,Descricao\n1,ok\n2,\"a\nb\0c\"\n", 32),
         "linha 4, coluna 2: byte nulo"},
        {"code longer than TEXT(20)", "codigo\n" + std::string(21, '7') + "\n",
         "linha 2, coluna 1: texto de 21 caracteres na coluna codigo, que aceita no máximo 20"},
        {"description longer than TEXT(60)",
         "codigo,Descricao\n1," + std::string(60, 'a') + "\n2," + std::string(100000, 'b') + "\n",
         "linha 3, coluna 2: texto de 100000 caracteres na coluna Descricao"},
    };
    for (const auto& c : cases) {
        writeFile(folder_.file("ruim.csv"), c.csv);
        // Options such as --codificacao go between the subcommand and the table and file
        // arguments.
        std::vector<std::string> args = {"import-csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"tabela_pro", "ruim.csv"});
        ToolRun import = run(args);
        EXPECT_EQ(import.status, 1) << c.what;
        EXPECT_NE(import.err.find(c.reported), std::string::npos) << c.what << ": " << import.err;
        EXPECT_NE(import.err.find("nada foi importado"), std::string::npos) << c.what;
        // The database is reopened for each case to see what the failed import left committed.
        EXPECT_TRUE(open()->OpenRecordset("tabela_pro")->Eof()) << c.what;
    }
    // A table that does not exist also fails with 1.
    EXPECT_EQ(run({"import-csv", "tabela_nada", "ruim.csv"}).status, 1);
}

// passwd reads one line from standard input as the new password.
TEST_F(TalivDbTool, PasswdTakesTheNewPasswordFromStandardInputAndStoresItPrivately) {
    ASSERT_EQ(run({"init"}).status, 0);
    ToolRun refused = run({"passwd"}, "com;ponto\n");
    EXPECT_EQ(refused.status, 1);
    // The refused password leaves the old one working.
    EXPECT_NO_THROW(open());

    ToolRun passwd = run({"passwd"}, "n0va-Senha\n");
    ASSERT_EQ(passwd.status, 0) << passwd.err;
    // The new password is not echoed on standard output.
    EXPECT_EQ(passwd.out.find("n0va-Senha"), std::string::npos);
    // After the change, the old default password must be rejected.
    EXPECT_EQ(errorNumberOf([&] { open(); }), jet::kNotValidPassword);
    EXPECT_NO_THROW(open("n0va-Senha"));

    // The new password is also stored in servidor-tc506m.ini in the data folder, with permission
    // bits 0600 (owner read and write only).
    std::string ini = folder_.file("servidor-tc506m.ini");
    EXPECT_EQ(loadInstallationSettings(ini).databasePassword, "n0va-Senha");
    struct stat info {};
    ASSERT_EQ(stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The tool now opens with the stored password.
    EXPECT_EQ(run({"sql", "SELECT COUNT(*) AS n FROM tabela_pro"}).out, "n\n0\n");
    // A file opened by someone else cannot have its password changed.
    auto inUse = open("n0va-Senha");
    // While another handle has the file open, passwd exits 1 with erro 3356.
    ToolRun busy = run({"passwd"}, "outra\n");
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("erro 3356"), std::string::npos) << busy.err;
    // After the refusal the settings file still holds the earlier password, so it stays in step
    // with the database.
    EXPECT_EQ(loadInstallationSettings(ini).databasePassword, "n0va-Senha");
}

TEST_F(TalivDbTool, SqlCannotTouchTheSystemTablesAndExitsNonZeroOnEveryFailure) {
    ASSERT_EQ(run({"init"}).status, 0);
    for (const char* statement :
         {"UPDATE MSysDatabase SET password_verifier = 'x'", "DROP TABLE MSysDatabase",
          "DELETE FROM MSysDatabase", "DELETE FROM MSysQueries",
          "ALTER TABLE MSysLinks RENAME TO l", "ALTER TABLE tabela_cor RENAME TO MSysCores",
          "CREATE TRIGGER t AFTER UPDATE ON tabela_pro BEGIN DELETE FROM MSysDatabase; END",
          "PRAGMA writable_schema = ON"}) {
        ToolRun refused = run({"sql", statement});
        EXPECT_EQ(refused.status, 1) << statement;
        EXPECT_NE(refused.err.find("erro 3027"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "") << statement;
    }
    ToolRun named = run({"sql", "DROP TABLE MSysDatabase"});
    // The refusal message names the protected table in quotes.
    EXPECT_NE(named.err.find("'MSysDatabase'"), std::string::npos) << named.err;
    EXPECT_EQ(run({"sql", "SELECT * FROM MSysDatabase"}).out,
              "id\tformat\tpassword_verifier\n1\t1\t\n");
    // A no-op update on a user table still succeeds, so the guard does not refuse all writes.
    EXPECT_EQ(run({"sql", "UPDATE tabela_pro SET codigo = codigo"}).status, 0);
    // The store still opens its database, with its password.
    EXPECT_EQ(errorNumberOf([&] { open("errada"); }), jet::kNotValidPassword);
    EXPECT_EQ(run({"sql", "SELECT COUNT(*) AS n FROM tabela_pro"}).out, "n\n0\n");

    // A misspelled keyword, an empty statement, two statements at once and an unknown column all
    // exit 1.
    for (const char* failing :
         {"SELEC 1", "", "SELECT 1; SELECT 2", "INSERT INTO tabela_pro (x) VALUES (1)"}) {
        EXPECT_EQ(run({"sql", failing}).status, 1) << failing;
    }
    // Output that cannot be written (a full disk) is a failure too.
    std::string command = "cd '" + folder_.path().string() + "' && '" +
                          taliv::tests::builtProgram("taliv-db").string() +
                          "' sql 'SELECT * FROM tabela_config' >/dev/full 2>/dev/null";
    // std::system runs a shell so standard output can go to /dev/full, where every write fails.
    // The tool must notice the failed write and exit 1. system returns a wait status, so WIFEXITED
    // and WEXITSTATUS decode it.
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// A link planted where a temporary file used to be made (or as the settings file itself) is
// never written through: the passwords stay out of the file it points to.
TEST_F(TalivDbTool, PasswdNeverWritesThroughAPlantedLink) {
    // The test runs in two parts: first a link sits at the settings file's ".tmp" name, then the
    // settings file itself is a link.
    ASSERT_EQ(run({"init"}).status, 0);
    const std::string ini = folder_.file("servidor-tc506m.ini");
    const std::string victim = folder_.file("alheio.txt");
    writeFile(victim, "de outro usuário\n");
    // If passwd opened ini + ".tmp" following links, the new settings would land in the victim
    // file.
    std::filesystem::create_symlink(victim, ini + ".tmp");

    ASSERT_EQ(run({"passwd"}, "n0va-Senha\n").status, 0);
    EXPECT_EQ(readFile(victim), "de outro usuário\n");
    EXPECT_FALSE(std::filesystem::is_symlink(ini));
    struct stat info {};
    // lstat does not follow links, so the test checks that the settings path itself ended as a
    // regular file with mode 0600.
    ASSERT_EQ(lstat(ini.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(loadInstallationSettings(ini).databasePassword, "n0va-Senha");

    // The settings file itself a link: refused, named; the file keeps the password it had.
    std::filesystem::remove(ini);
    writeFile(victim, "[BancoDados]\nSenha=n0va-Senha\n");
    std::filesystem::create_symlink(victim, ini);
    // passwd must refuse and name the link. The victim and the link stay as they were, and the
    // database keeps the old password.
    const ToolRun refused = run({"passwd"}, "terceira\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("'servidor-tc506m.ini' é um link para outro arquivo"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(readFile(victim), "[BancoDados]\nSenha=n0va-Senha\n");
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_NO_THROW(open("n0va-Senha"));
}

// init builds the file in a private folder and renames it over the target; a write-ahead log
// left beside the old file by a program that died must not be replayed into the new one.
TEST_F(TalivDbTool, InitReplacesAFileWithoutTakingInALogLeftBesideIt) {
    // The test builds a second database so it has a real log to plant beside TALIV.MDB.
    ASSERT_EQ(run({"init"}).status, 0);
    {
        // A log of another database, as a crash would leave it: copied while its writer is open.
        SystemClock clock;
        // A second engine writes 50 rows into its own tabela_config. Its log is copied while db is
        // still open, as a crash would leave it.
        Engine other(clock, "R$ ");
        Engine::CreateDatabase(folder_.file("OUTRO.MDB"), "quintajo");
        auto db = other.OpenDatabase(folder_.file("OUTRO.MDB"), false, false, ";pwd=quintajo");
        db->Execute("CREATE TABLE tabela_config (x INTEGER)");
        for (int i = 0; i < 50; ++i)
            db->Execute("INSERT INTO tabela_config VALUES (" + std::to_string(i) + ")");
        // The copy takes the log name of TALIV.MDB. If init replayed it, TABELA_CONFIG would hold
        // the other database's table and not the version row checked below.
        std::filesystem::copy_file(folder_.file("OUTRO.MDB-wal"), folder_.file("TALIV.MDB-wal"));
    }
    ToolRun init = run({"init", "--force"});
    ASSERT_EQ(init.status, 0) << init.err;
    auto db = open();
    EXPECT_EQ(db->OpenRecordset("SELECT VERSAO FROM TABELA_CONFIG")->Fields(0).Value().toText(),
              "10.04.0002");
    // No temporary item with ".taliv-db-init" in its name may remain in the folder after init.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".taliv-db-init"), std::string::npos);
}

// No command, an unknown command and an unknown option all exit 2. help exits 0 and lists
// import-csv.
TEST_F(TalivDbTool, UsageErrorsExitWithTwo) {
    EXPECT_EQ(run({}).status, 2);
    EXPECT_EQ(run({"desconhecido"}).status, 2);
    EXPECT_EQ(run({"init", "--senha", "x"}).status, 2);
    ToolRun help = run({"help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("import-csv"), std::string::npos);
}

}  // namespace
}  // namespace taliv::dao::tests
