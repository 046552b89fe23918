// import-csv while the store runs: the tool is a real process loading its standard input, so the
// test decides where the load stands when it reads or kills it; and a disk that fills up.
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "db/engine/error_numbers.h"
#include "tests/db/engine/engine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/wait.h"

namespace taliv::dao::tests {
namespace {

std::string productRows(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i) {
        out += "P" + std::to_string(i) + ",Produto de teste número " + std::to_string(i) +
               " com uma descrição longa," + std::to_string(i % 1000) + ".99,UN\n";
    }
    return out;
}

const char* const kHeader = "codigo,Descricao,Preco_venda,Unidade\n";

class ImportWhileServing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tool({"init"}).status, 0);
        auto db = open();
        db->Execute(
            "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) VALUES "
            "('1001', 'ARROZ', 27.9)");
    }

    taliv::tests::ProgramRun tool(const std::vector<std::string>& args) {
        return taliv::tests::runProgram(taliv::tests::builtProgram("taliv-db"), args,
                                        {.folder = folder_.path()});
    }

    std::unique_ptr<Database> open() {
        return engine_.OpenDatabase(folder_.file("TALIV.MDB"), false, false, ";pwd=quintajo");
    }

    // `taliv-db import-csv tabela_pro` of its standard input: the test writes the file.
    std::unique_ptr<taliv::tests::ChildProcess> startImport() {
        return std::make_unique<taliv::tests::ChildProcess>(
            taliv::tests::builtProgram("taliv-db"),
            std::vector<std::string>{"import-csv", "tabela_pro", "/dev/stdin"},
            taliv::tests::ChildOptions{.folder = folder_.path()});
    }

    // Waits until the import holds the file for writing: another writer is then told it is busy.
    static void waitUntilTheImportWrites(Database& db) {
        EXPECT_TRUE(taliv::tests::waitUntil(
            [&] {
                return errorNumberOf([&] {
                           db.Execute("UPDATE tabela_cor SET Nome = Nome WHERE 1 = 0");
                       }) == jet::kLockedByUser;
            },
            std::chrono::seconds(60)))
            << "the import never started writing";
    }

    static int32_t products(Database& db) {
        return db.OpenRecordset("SELECT COUNT(*) AS n FROM tabela_pro")
            ->Fields("n")
            .Value()
            .toInt32();
    }

    static std::string integrity(const std::string& path) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &stmt, nullptr);
        std::string result = sqlite3_step(stmt) == SQLITE_ROW
                                 ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                 : "no answer";
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return result;
    }

    TempFolder folder_;
    RecordingHost clock_;
    Engine engine_{clock_, "R$ "};
};

TEST_F(ImportWhileServing, LookupsReadTheLastCommittedPricesWhileAnImportWrites) {
    auto store = open();  // the console's connection, open before the import starts
    auto import = startImport();
    import->writeStdin(kHeader + productRows(0, 60000));
    waitUntilTheImportWrites(*store);

    for (int i = 0; i < 50; ++i) {
        auto rs = store->OpenRecordset(
            "SELECT Descricao, Preco_venda FROM tabela_pro "
            "WHERE codigo = '1001'");
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Fields("Descricao").Value().toText(), "ARROZ");
        EXPECT_EQ(products(*store), 1);
    }
    EXPECT_FALSE(import->waitExit(std::chrono::milliseconds(0)));

    import->writeStdin(productRows(60000, 5000));
    import->closeStdin();
    EXPECT_EQ(import->waitExit(std::chrono::seconds(120)), 0) << import->takeErrors();
    EXPECT_EQ(products(*store), 65001);
}

TEST_F(ImportWhileServing, AnImportKilledMidwayLeavesTheDatabaseAsItWas) {
    auto store = open();
    auto import = startImport();
    import->writeStdin(kHeader + productRows(0, 60000));
    waitUntilTheImportWrites(*store);
    import->terminate();
    EXPECT_TRUE(import->waitExit().has_value());
    EXPECT_FALSE(import->exitedNormally());

    EXPECT_EQ(products(*store), 1);
    store.reset();
    EXPECT_EQ(integrity(folder_.file("TALIV.MDB")), "ok");
    auto again = open();
    EXPECT_EQ(products(*again), 1);
    EXPECT_NO_THROW(again->Execute("INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')"));
}

// A disk that fills up during the load (here: a file-size limit on the tool's process, so that
// its writes come back short as on a full disk) is reported as a disk error, and nothing loads.
TEST_F(ImportWhileServing, AFullDiskIsReportedAsADiskErrorAndLoadsNothing) {
    writeFile(folder_.file("grande.csv"), kHeader + productRows(0, 60000));
    const std::string command = "cd '" + folder_.path().string() +
                                "' && trap '' XFSZ && ulimit -f 4096 && exec '" +
                                taliv::tests::builtProgram("taliv-db").string() +
                                "' import-csv tabela_pro grande.csv >.stdout 2>.stderr";
    int status = std::system(command.c_str());
    std::string err = taliv::tests::readFile(folder_.path() / ".stderr");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_TRUE(err.find("erro 3026: Não há espaço suficiente no disco.") != std::string::npos ||
                err.find("erro 3043: Erro de disco ou de rede.") != std::string::npos)
        << err;
    EXPECT_EQ(err.find("3034"), std::string::npos) << err;

    auto db = open();
    EXPECT_EQ(products(*db), 1);
    db.reset();
    EXPECT_EQ(integrity(folder_.file("TALIV.MDB")), "ok");
}

}  // namespace
}  // namespace taliv::dao::tests
