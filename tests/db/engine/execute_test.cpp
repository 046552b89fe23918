// Action queries: rows affected, and the errors Jet raised - numbers and texts - for bad
// statements, duplicate keys and a file locked by another connection.
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"
#include "platform/transaction.h"

namespace taliv::dao::tests {
namespace {

// Every test starts from tabela_cor, whose NOT NULL codigo carries a unique index. The failure
// cases rely on this for their duplicate-key and null errors.
class ExecuteTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        db_ = open();
        db_->Execute("CREATE TABLE tabela_cor (codigo TEXT NOT NULL, descricao TEXT)");
        db_->Execute("CREATE UNIQUE INDEX tabela_cor_codigo ON tabela_cor (codigo)");
    }
    std::unique_ptr<Database> db_;
};

// RecordsAffected reports only the most recent Execute. The INSERT ... SELECT copies '01' as
// '01X', so the UPDATE reaches 2 rows. A CREATE TABLE reports 0 rather than keeping the previous
// count, and the trailing semicolon after DELETE is accepted.
TEST_F(ExecuteTest, RecordsAffectedCountsTheRowsOfTheLastCommand) {
    db_->Execute("INSERT INTO tabela_cor (codigo, descricao) VALUES ('01', 'AZUL')", dbFailOnError);
    EXPECT_EQ(db_->RecordsAffected(), 1);
    db_->Execute("INSERT INTO tabela_cor SELECT codigo || 'X', descricao FROM tabela_cor",
                 dbFailOnError);
    db_->Execute("UPDATE tabela_cor SET descricao = 'VERDE'", dbFailOnError);
    EXPECT_EQ(db_->RecordsAffected(), 2);
    db_->Execute("INSERT INTO tabela_cor SELECT * FROM tabela_cor WHERE 0", dbFailOnError);
    EXPECT_EQ(db_->RecordsAffected(), 0);
    db_->Execute("CREATE TABLE outra (x INTEGER)", dbFailOnError);
    EXPECT_EQ(db_->RecordsAffected(), 0);
    db_->Execute("DELETE FROM tabela_cor;", dbFailOnError);
    EXPECT_EQ(db_->RecordsAffected(), 2);
}

// Every case must fail with the expected number and text, report 0 rows affected, and leave
// exactly one entry in the engine's Errors. The two-row insert fails on its second row, yet the
// count at the end is still 1, so its first row ('02') was not kept either.
TEST_F(ExecuteTest, FailuresCarryJetNumbersAndLeaveNothingChanged) {
    db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('01')");
    db_->Execute(
        "CREATE TABLE tabela_preco (n INTEGER PRIMARY KEY, preco REAL CHECK (preco >= 0))");
    struct Case {
        const char* sql;
        int32_t number;
        // An empty expected text means the message must equal jet::describe of the number.
        std::string text;  // "": the number's own description
    } cases[] = {
        {"INSERT INTO tabela_cor (codigo) VALUES ('01')", jet::kDuplicateKey, ""},
        {"INSERT INTO tabela_cor (codigo) VALUES ('02'), ('01')", jet::kDuplicateKey, ""},
        {"INSERT INTO tabela_cor (descricao) VALUES ('x')", jet::kFieldCannotBeNull,
         "O campo 'tabela_cor.codigo' não pode conter um valor nulo porque a propriedade "
         "Necessário deste campo está definida como Verdadeiro. Insira um valor neste campo."},
        {"INSERT INTO tabela_preco (preco) VALUES (-1)", jet::kValidationRule, ""},
        {"INSERT INTO tabela_preco (n) VALUES ('x')", jet::kDataTypeMismatch, ""},
        {"INSERT INTO tabela_nada (codigo) VALUES ('1')", jet::kTableNotFound,
         "O mecanismo de banco de dados não pôde encontrar a tabela ou consulta de entrada "
         "'tabela_nada'. Verifique se ela existe e se o nome foi digitado corretamente."},
        {"DELETE FROM main.tabela_nada", jet::kTableNotFound,
         "O mecanismo de banco de dados não pôde encontrar a tabela ou consulta de entrada "
         "'tabela_nada'. Verifique se ela existe e se o nome foi digitado corretamente."},
        {"UPDATE tabela_cor SET nome = 'x'", jet::kTooFewParameters, ""},
        {"UPDATE tabela_cor SET descricao = ?", jet::kTooFewParameters, ""},
        {"SELECT * FROM tabela_cor", jet::kCannotExecuteSelect, ""},
        {"DELETE FROM tabela_cor; DELETE FROM tabela_cor", jet::kCharactersAfterEnd, ""},
        {"INSERT INTO tabela_cor (codigo VALUES ('x')", jet::kInsertSyntax, ""},
        {"UPDATE tabela_cor descricao = 'x'", jet::kUpdateSyntax, ""},
        {"DELETE FORM tabela_cor", jet::kSyntaxError,
         "Erro de sintaxe na expressão de consulta, perto de 'FORM'."},
        {"DELETE FROM tabela_cor WHERE", jet::kSyntaxError, ""},
        {"INSERT INTO tabela_cor (codigo) VALUES ('9', 'x')", jet::kValueCountMismatch, ""},
        {"UPDATE tabela_cor SET descricao = NAOEXISTE(1)", jet::kUndefinedFunction,
         "Função 'NAOEXISTE' indefinida na expressão."},
        {"UPDATE tabela_cor SET descricao = UCASE(1, 2)", jet::kSyntaxError,
         "Número incorreto de argumentos usado com a função 'UCASE' na expressão de "
         "consulta."},
        {"UPDATE tabela_cor SET descricao = (SELECT codigo FROM tabela_cor, tabela_cor AS b)",
         jet::kAmbiguousField,
         "O campo especificado 'codigo' pode se referir a mais de uma tabela listada na "
         "cláusula FROM da instrução SQL."},
        {"CREATE TABLE Tabela_Cor (x INTEGER)", jet::kTableExists,
         "A tabela 'Tabela_Cor' já existe."},
        {"CREATE INDEX tabela_cor_codigo ON tabela_cor (descricao)", jet::kIndexExists,
         "A tabela já tem um índice chamado 'tabela_cor_codigo'."},
    };
    for (const auto& c : cases) {
        // These are reset for each case, so a statement that does not throw leaves 0 and an empty
        // text, and the comparisons below then fail.
        int32_t number = 0;
        std::string text;
        try {
            db_->Execute(c.sql, dbFailOnError);
        } catch (const RuntimeError& error) {
            number = error.number();
            text = error.description();
        }
        EXPECT_EQ(number, c.number) << c.sql;
        EXPECT_EQ(text, c.text.empty() ? jet::describe(c.number) : c.text) << c.sql;
        EXPECT_EQ(db_->RecordsAffected(), 0) << c.sql;
        // ASSERT stops the test here, so Errors()[0] is never read from an empty collection.
        ASSERT_EQ(engine_.Errors().Count(), 1) << c.sql;
        EXPECT_EQ(engine_.Errors()[0].Number, c.number) << c.sql;
    }
    // Only the '01' inserted at the start remains, which shows that no failing statement left a
    // change behind.
    auto rs = db_->OpenRecordset("SELECT COUNT(*) AS n FROM tabela_cor");
    EXPECT_EQ(rs->Fields("n").Value().toInt32(), 1);
}

TEST_F(ExecuteTest, TheDuplicateKeyMessageIsJets) {
    db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('01')");
    std::string text = errorTextOf(
        [&] { db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('01')", dbFailOnError); });
    // rfind with a starting position of 0 succeeds only at position 0, so this checks the message
    // as a prefix, and more text may follow it.
    EXPECT_EQ(text.rfind("As alterações solicitadas para a tabela não tiveram êxito porque "
                         "criariam valores duplicados no índice, chave primária ou relação.",
                         0),
              0u)
        << text;
}

TEST_F(ExecuteTest, AFileLockedByAnotherConnectionIsBusy) {
    auto other = open();
    {
        // The other connection keeps an uncommitted write open for the rest of this scope. Execute
        // on db_ must then fail at once with kLockedByUser.
        Transaction writing(*other);
        other->Execute("INSERT INTO tabela_cor (codigo) VALUES ('07')");
        EXPECT_EQ(
            errorNumberOf([&] { db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('08')"); }),
            jet::kLockedByUser);
        const std::string text =
            errorTextOf([&] { db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('08')"); });
        // Only the start of the message is fixed, up to the opening quote before the user's name.
        EXPECT_EQ(text.rfind("Não foi possível atualizar; bloqueado no momento pelo usuário '", 0),
                  0u)
            << text;
    }
    // The Transaction is left without a commit, and once its scope ends the other connection's
    // lock is gone.
    EXPECT_NO_THROW(db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('08')"));
}

TEST_F(ExecuteTest, RecordsetsKeptOpenDoNotLockOutOtherConnections) {
    // The recursive query inserts 300 rows.
    db_->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO tabela_cor (codigo) SELECT i FROM n");
    auto other = open();
    // A short result is read to its end at once: no read lock stays behind.
    auto oneRow = db_->OpenRecordset("SELECT * FROM tabela_cor WHERE codigo = '7'");
    EXPECT_NO_THROW(other->Execute("INSERT INTO tabela_cor (codigo) VALUES ('a')"));
    // A long one being read does not hold off a writer either (the file keeps a write-ahead
    // log), and it goes on reading what was committed when it started...
    auto allRows = db_->OpenRecordset("SELECT * FROM tabela_cor");
    EXPECT_NO_THROW(other->Execute("INSERT INTO tabela_cor (codigo) VALUES ('b')"));
    int rows = 0;
    for (; !allRows->Eof(); allRows->MoveNext())
        ++rows;
    // The count is 300 rows plus 'a', which is 301. The 'b' row written after the read began is
    // not counted, because the recordset keeps reading what was committed when it started.
    EXPECT_EQ(rows, 301);
    // ...and its statement goes once its database is closed, even if the recordset is kept.
    allRows = db_->OpenRecordset("SELECT * FROM tabela_cor");
    // Closing the database must release allRows' statement even though the recordset object is
    // still alive. Afterwards, both kept recordsets raise kObjectInvalid.
    db_->Close();
    EXPECT_NO_THROW(other->Execute("INSERT INTO tabela_cor (codigo) VALUES ('c')"));
    EXPECT_EQ(errorNumberOf([&] { allRows->MoveNext(); }), jet::kObjectInvalid);
    EXPECT_EQ(errorNumberOf([&] { oneRow->Fields(0); }), jet::kObjectInvalid);
}

// 1000 rows is enough to need more than one batch. Because codes are zero-padded with '%04d', text
// order matches numeric order, so the last row read is "1000".
TEST_F(ExecuteTest, ALongResultIsReadInFullAcrossBatches) {
    db_->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO tabela_cor (codigo) SELECT printf('%04d', i) FROM n");
    auto rs = db_->OpenRecordset("SELECT codigo FROM tabela_cor ORDER BY codigo");
    int count = 0;
    std::string last;
    for (; !rs->Eof(); rs->MoveNext(), ++count)
        last = rs->Fields("codigo").Value().toText();
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(last, "1000");
}

TEST_F(ExecuteTest, ATransactionIsUndoneByRollback) {
    db_->BeginTrans();
    db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('01')");
    db_->Rollback();
    // The bare table name works as a recordset source, and finding it empty shows that the insert
    // was undone.
    EXPECT_TRUE(db_->OpenRecordset("tabela_cor")->Eof());
    // After a rollback, no transaction remains for CommitTrans to end.
    EXPECT_EQ(errorNumberOf([&] { db_->CommitTrans(); }), jet::kTransactionNotStarted);
}

// The transaction holder on a database: committed work stays; leaving the scope otherwise, by
// an exception too, undoes the work; a transaction ended meanwhile is no failure.
TEST_F(ExecuteTest, ATransactionHolderKeepsOnlyCommittedWork) {
    {
        Transaction transaction(*db_);
        db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('01')");
        transaction.commit();
    }
    // The duplicate '01' throws before commit() runs. Leaving the scope then undoes the '02'
    // inserted in the same transaction, and the exception still reaches EXPECT_THROW.
    EXPECT_THROW(
        {
            Transaction transaction(*db_);
            db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('02')");
            db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('01')", dbFailOnError);
            transaction.commit();
        },
        RuntimeError);
    {
        Transaction transaction(*db_);
        db_->Execute("INSERT INTO tabela_cor (codigo) VALUES ('03')");
        // The holder then finds no transaction when its scope ends, and the test expects that to
        // raise no error.
        db_->Rollback();  // SQLite may end a transaction itself (a full disk)
    }
    std::vector<std::string> codes;
    for (auto rs = db_->OpenRecordset("SELECT codigo FROM tabela_cor"); !rs->Eof(); rs->MoveNext())
        codes.push_back(rs->Fields(0).Value().toText());
    // Only the committed '01' is left.
    EXPECT_EQ(codes, std::vector<std::string>{"01"});
    EXPECT_EQ(errorNumberOf([&] { db_->CommitTrans(); }), jet::kTransactionNotStarted);
}

TEST_F(ExecuteTest, AReadOnlyOpenRefusesChanges) {
    // The third argument opens the file read-only. The second, which the fixture's open() uses for
    // exclusive access, is false here.
    auto readOnly = engine_.OpenDatabase(path_, false, true, ";pwd=quintajo");
    EXPECT_EQ(errorNumberOf([&] { readOnly->Execute("DELETE FROM tabela_cor"); }),
              jet::kReadOnlyDatabase);
}

}  // namespace
}  // namespace taliv::dao::tests
