// import-csv while the store runs: the tool is a real process loading through a pipe, so the
// test decides where the load stands when it reads, kills it or fills the disk.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "db/engine/error_numbers.h"
#include "tests/db/engine/engine_fixture.h"
#include "tests/support/child_process.h"

namespace taliv::dao::testing {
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

    taliv::teste::ExecucaoPrograma tool(const std::vector<std::string>& args) {
        return taliv::teste::executarPrograma(TALIV_DB_TOOL, args, folder_.path());
    }

    std::unique_ptr<Database> open() {
        return engine_.OpenDatabase(folder_.file("TALIV.MDB"), false, false, ";pwd=quintajo");
    }

    // Starts `taliv-db import-csv tabela_pro carga.csv` reading from a pipe; returns the end the
    // test writes to.
    int startImportFromPipe() {
        const std::string fifo = folder_.file("carga.csv");
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        child_ = fork();
        if (child_ == 0) {
            if (chdir(folder_.path().c_str()) != 0)
                _exit(100);
            dup2(::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            execl(TALIV_DB_TOOL, TALIV_DB_TOOL, "import-csv", "tabela_pro", "carga.csv", nullptr);
            _exit(101);
        }
        return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the tool to open it
    }

    static void send(int fd, const std::string& text) {
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Waits until the import holds the file for writing: another writer is then told it is busy.
    void waitUntilTheImportWrites(Database& db) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (errorNumberOf([&] {
                    db.Execute("UPDATE tabela_cor SET Nome = Nome WHERE 1 = 0");
                }) == jet::kLockedByUser)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the import never started writing";
    }

    int waitForTool() {
        int status = 0;
        waitpid(child_, &status, 0);
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void TearDown() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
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
    Engine engine_;
    pid_t child_ = -1;
};

TEST_F(ImportWhileServing, LookupsReadTheLastCommittedPricesWhileAnImportWrites) {
    auto store = open();  // the console's connection, open before the import starts
    int pipe = startImportFromPipe();
    ASSERT_GE(pipe, 0);
    send(pipe, kHeader + productRows(0, 20000));
    waitUntilTheImportWrites(*store);

    for (int i = 0; i < 50; ++i) {
        auto rs = store->OpenRecordset(
            "SELECT Descricao, Preco_venda FROM tabela_pro "
            "WHERE codigo = '1001'");
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Fields("Descricao").Value().toText(), "ARROZ");
        EXPECT_EQ(products(*store), 1);
    }

    send(pipe, productRows(20000, 5000));
    ::close(pipe);
    EXPECT_EQ(waitForTool(), 0) << taliv::teste::lerArquivoInteiro(folder_.path() / ".stderr");
    EXPECT_EQ(products(*store), 25001);
}

TEST_F(ImportWhileServing, AnImportKilledMidwayLeavesTheDatabaseAsItWas) {
    auto store = open();
    int pipe = startImportFromPipe();
    ASSERT_GE(pipe, 0);
    send(pipe, kHeader + productRows(0, 20000));
    waitUntilTheImportWrites(*store);
    kill(child_, SIGKILL);
    EXPECT_EQ(waitForTool(), -1);
    ::close(pipe);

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
                                "' && trap '' XFSZ && ulimit -f 4096 && exec '" TALIV_DB_TOOL
                                "' import-csv tabela_pro grande.csv >.stdout 2>.stderr";
    int status = std::system(command.c_str());
    std::string err = taliv::teste::lerArquivoInteiro(folder_.path() / ".stderr");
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
}  // namespace taliv::dao::testing
