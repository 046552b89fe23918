// Prepared action queries: bound values written as their literals would be, many runs of one
// statement, and every refusal the same error - number and text - as Execute of the same
// statement with the values written into it.
#include "db/engine/action_statement.h"

#include <optional>

#include "db/engine/error_numbers.h"
#include "engine_fixture.h"
#include "platform/transaction.h"

namespace taliv::dao::tests {
namespace {

// The table's rules give each refusal case a cause: a six-character key that is NOT NULL, a
// ten-character Descricao, and a CHECK that keeps the price at zero or above.
class ActionStatementTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        db_ = open();
        db_->Execute(
            "CREATE TABLE tabela_pro (codigo TEXT(6) NOT NULL PRIMARY KEY, Descricao TEXT(10), "
            "Preco_venda MONEY CHECK (Preco_venda >= 0), Estoque INTEGER, Peso DOUBLE)");
    }
    // The where text is pasted into the SQL as it is.
    int64_t count(const std::string& where = "1 = 1") {
        return db_->OpenRecordset("SELECT COUNT(*) FROM tabela_pro WHERE " + where, dbOpenSnapshot)
            ->Fields(0)
            .Value()
            .toInt64();
    }
    // Each column's value and SQLite type, as one text: "typeof:value|...".
    std::string stored(const std::string& codigo) {
        // typeof shows SQLite's storage class, so a value stored as text and one stored as a
        // number differ. IFNULL keeps a NULL column from turning the whole || chain into NULL.
        auto rs = db_->OpenRecordset(
            "SELECT typeof(Descricao) || ':' || IFNULL(Descricao, '') || '|' || "
            "typeof(Preco_venda) || ':' || IFNULL(Preco_venda, '') || '|' || "
            "typeof(Estoque) || ':' || IFNULL(Estoque, '') || '|' || typeof(Peso) || ':' || "
            "IFNULL(Peso, '') FROM tabela_pro WHERE codigo = '" +
                codigo + "'",
            dbOpenSnapshot);
        // Empty when no row has that codigo, which the test uses to prove that a run wrote its
        // row.
        return rs->Eof() ? "" : rs->Fields(0).Value().toText();
    }
    std::unique_ptr<Database> db_;
};

TEST_F(ActionStatementTest, ManyRunsOfOneStatementStoreWhatTheLiteralsWould) {
    auto insert = db_->PrepareAction(
        "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda, Estoque, Peso) "
        "VALUES (?, ?, ?, ?, ?)");
    EXPECT_EQ(insert->ParameterCount(), 5);
    {
        // The thousand runs share one transaction, committed once at the end.
        Transaction transaction(*db_);
        for (int i = 0; i < 1000; ++i) {
            insert->BindText(1, "P" + std::to_string(i));
            insert->BindText(2, "ITEM " + std::to_string(i));
            // For i = 7 this binds price "7.90", Estoque 7 and Peso 7 / 4.0 = 1.75. Only that row
            // matches the count at the end, since other rows with price 7.90 (107, 207 ...) have
            // other Estoque values.
            insert->BindText(3, std::to_string(i % 100) + ".90");
            insert->BindInteger(4, i);
            insert->BindDouble(5, i / 4.0);
            EXPECT_EQ(insert->Run(), 1);
        }
        transaction.commit();
    }
    // RecordsAffected reflects only the last run, so it is 1, not 1000.
    EXPECT_EQ(db_->RecordsAffected(), 1);
    EXPECT_EQ(count(), 1000);
    EXPECT_EQ(count("Preco_venda = 7.9 AND Estoque = 7 AND Peso = 1.75"), 1);

    // Values beside the same statement written with literals: NULL, an empty text, numbers
    // written as text, the largest and smallest integers. A value stays bound until bound again.
    struct Case {
        const char* literals;  // Descricao, Preco_venda, Estoque, Peso
        std::function<void(ActionStatement&)> bind;
    } cases[] = {
        {"NULL, NULL, NULL, NULL",
         [](ActionStatement& s) {
             // Parameter 1, the codigo, is bound apart in the loop below.
             for (int32_t i = 2; i <= 5; ++i)
                 s.BindNull(i);
         }},
        {"'', '28.00', '12', '1e3'",
         [](ActionStatement& s) {
             s.BindText(2, "");
             s.BindText(3, "28.00");
             s.BindText(4, "12");
             s.BindText(5, "1e3");
         }},
        {"'ÁGUA', 28.00, 9223372036854775807, 12",
         [](ActionStatement& s) {
             s.BindText(2, "ÁGUA");
             s.BindText(3, "28.00");
             s.BindInteger(4, INT64_MAX);
             s.BindText(5, "12");
         }},
        {"'x', 1234.5678, -9223372036854775808, -2.5",
         [](ActionStatement& s) {
             s.BindText(2, "x");
             s.BindText(3, "1234.5678");
             s.BindInteger(4, INT64_MIN);
             s.BindDouble(5, -2.5);
         }},
        {"'x', 1234.5678, -9223372036854775808, -2.5", [](ActionStatement&) {}},
    };
    int n = 0;
    db_->Execute("DELETE FROM tabela_pro");
    for (const auto& c : cases) {
        // The bound row and the literal row get distinct keys (B0/W0, B1/W1 ...) and are then
        // compared column by column.
        const std::string bound = "B" + std::to_string(n);
        const std::string written = "W" + std::to_string(n++);
        insert->BindText(1, bound);
        c.bind(*insert);
        insert->Run();
        db_->Execute(
            "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda, Estoque, Peso) "
            "VALUES ('" +
            written + "', " + c.literals + ")");
        // Checked first, so two missing rows cannot pass as equal empty texts.
        EXPECT_NE(stored(bound), "") << c.literals;
        EXPECT_EQ(stored(bound), stored(written)) << c.literals;
    }
}

TEST_F(ActionStatementTest, ARefusedRunRaisesWhatExecuteRaisesAndChangesNothing) {
    db_->Execute("INSERT INTO tabela_pro (codigo, Descricao) VALUES ('A1', 'AZUL')");
    db_->Execute("INSERT INTO tabela_pro (codigo, Descricao) VALUES ('A2', 'VERDE')");
    auto insert = db_->PrepareAction(
        "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) VALUES (?, ?, ?)");
    // Both rows or neither: the second one is refused after the first was written.
    auto update = db_->PrepareAction("UPDATE tabela_pro SET Descricao = Descricao & ?");
    struct Case {
        ActionStatement* statement;
        std::optional<const char*> codigo;  // nullopt: NULL
        const char* descricao;
        const char* preco;
        const char* execute;  // the same run with literals
        int32_t number;
    } cases[] = {
        {insert.get(), "A1", "x", "1",
         "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) "
         "VALUES ('A1', 'x', '1')",
         jet::kDuplicateKey},
        {insert.get(), std::nullopt, "x", "1",
         "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) VALUES (NULL, 'x', '1')",
         jet::kFieldCannotBeNull},
        {insert.get(), "A3", "ONZE LETRAS", "1",
         "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) VALUES ('A3', 'ONZE LETRAS', "
         "'1')",
         jet::kFieldTooSmall},
        {insert.get(), "A3", "x", "-1",
         "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) VALUES ('A3', 'x', '-1')",
         jet::kValidationRule},
        {update.get(), std::nullopt, "ZULADO", nullptr,
         "UPDATE tabela_pro SET Descricao = Descricao & 'ZULADO'", jet::kFieldTooSmall},
    };
    for (const auto& c : cases) {
        ActionStatement& s = *c.statement;
        if (&s == insert.get()) {
            // nullopt binds NULL to the key, which the NOT NULL column refuses.
            c.codigo ? s.BindText(1, *c.codigo) : s.BindNull(1);
            s.BindText(2, c.descricao);
            s.BindText(3, c.preco);
        } else {
            s.BindText(1, c.descricao);
        }
        // Runs the statement twice, once for the number and once for the text, so each run must
        // refuse alike.
        const int32_t number = errorNumberOf([&] { s.Run(); });
        const std::string text = errorTextOf([&] { s.Run(); });
        EXPECT_EQ(number, c.number) << c.execute;
        EXPECT_EQ(db_->RecordsAffected(), 0) << c.execute;
        // The engine's error collection holds exactly the one error of the latest refusal.
        ASSERT_EQ(engine_.Errors().Count(), 1) << c.execute;
        EXPECT_EQ(engine_.Errors()[0].Number, c.number) << c.execute;
        // The same statement written with literals and given to Execute must raise the same number
        // and the same text.
        EXPECT_EQ(errorNumberOf([&] { db_->Execute(c.execute); }), number) << c.execute;
        EXPECT_EQ(errorTextOf([&] { db_->Execute(c.execute); }), text) << c.execute;
    }
    // After all the refusals only the two first rows remain, unchanged.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count("Descricao IN ('AZUL', 'VERDE')"), 2);

    // The statement runs on after a refusal, inside a transaction the refusal left open.
    Transaction transaction(*db_);
    // Parameter 2 keeps "x" from the last insert case above.
    insert->BindText(1, "A1");
    insert->BindText(3, "1");
    EXPECT_EQ(errorNumberOf([&] { insert->Run(); }), jet::kDuplicateKey);
    insert->BindText(1, "A3");
    EXPECT_EQ(insert->Run(), 1);
    update->BindText(1, "!");
    // Three rows: A1, A2 and the new A3. Each gets "!" and stays within ten characters ("VERDE!"
    // is six).
    EXPECT_EQ(update->Run(), 3);
    transaction.commit();
    // In Jet SQL, * in LIKE matches any run of characters.
    EXPECT_EQ(count("Descricao LIKE '*!'"), 3);
}

TEST_F(ActionStatementTest, OnlyInsertUpdateAndDeleteWithPlainPlaceholdersArePrepared) {
    struct Case {
        const char* sql;
        int32_t number;
    } cases[] = {
        {"SELECT * FROM tabela_pro WHERE codigo = ?", jet::kCannotExecuteSelect},
        {"CREATE TABLE outra (x INTEGER)", jet::kInvalidOperation},
        {"DROP TABLE tabela_pro", jet::kInvalidOperation},
        {"BEGIN", jet::kInvalidOperation},
        {"DELETE FROM tabela_pro WHERE codigo = :codigo", jet::kTooFewParameters},
        {"DELETE FROM tabela_pro WHERE codigo = ?1", jet::kTooFewParameters},
        {"DELETE FROM tabela_pro WHERE nome = ?", jet::kTooFewParameters},
        {"INSERT INTO tabela_pro (codigo VALUES (?)", jet::kInsertSyntax},
        {"INSERT INTO tabela_nada (codigo) VALUES (?)", jet::kTableNotFound},
        {"DELETE FROM tabela_pro; DELETE FROM tabela_pro", jet::kCharactersAfterEnd},
    };
    for (const auto& c : cases) {
        // Each refusal comes from PrepareAction itself, before any run.
        EXPECT_EQ(errorNumberOf([&] { db_->PrepareAction(c.sql); }), c.number) << c.sql;
    }
    auto remove = db_->PrepareAction("DELETE FROM tabela_pro WHERE codigo = ? OR codigo = ?");
    // Placeholders number from 1 to the count, here 2, so 0 and 3 are out of range.
    EXPECT_EQ(errorNumberOf([&] { remove->BindText(0, "A1"); }), jet::kItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { remove->BindText(3, "A1"); }), jet::kItemNotFound);
    // Jet SQL as Execute takes it: & joins texts, / divides as real numbers.
    auto update =
        db_->PrepareAction("UPDATE tabela_pro SET Descricao = ? & '-' & (1 + 1), Peso = 7 / 2");
    db_->Execute("INSERT INTO tabela_pro (codigo) VALUES ('A1')");
    update->BindText(1, "D");
    EXPECT_EQ(update->Run(), 1);
    // The row was inserted with codigo only, so Preco_venda stays NULL while the update sets
    // Descricao and Peso.
    EXPECT_EQ(stored("A1"), "text:D-2|null:|null:|real:3.5");
}

TEST_F(ActionStatementTest, ARunUnderAReadHoldWritesTheFileAsItIsNow) {
    db_->Execute("INSERT INTO tabela_pro (codigo, Estoque) VALUES ('A1', 1)");
    auto update = db_->PrepareAction("UPDATE tabela_pro SET Estoque = Estoque + ?");
    // A second connection to the same file writes while this database holds its reads.
    OtherProgram other(path_);
    ReadHold hold = db_->HoldReads();
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(other.exec("INSERT INTO tabela_pro (codigo, Estoque) VALUES ('A2', 1)"), SQLITE_OK);
    // On the snapshot of the read above this write would be refused (the file changed since).
    update->BindInteger(1, 10);
    // Both rows are updated, including the one the other connection inserted after the held read,
    // so each Estoque becomes 1 + 10 = 11.
    EXPECT_EQ(update->Run(), 2);
    EXPECT_EQ(count("Estoque = 11"), 2);
}

TEST_F(ActionStatementTest, ClosingTheDatabaseLetsTheStatementGo) {
    auto insert = db_->PrepareAction("INSERT INTO tabela_pro (codigo) VALUES (?)");
    insert->BindText(1, "A1");
    insert->Run();
    db_->Close();
    // Nothing of the closed database holds the file: it opens exclusively.
    EXPECT_NO_THROW(open(true));
    // After the close, both binding and running refuse with kObjectInvalid rather than touching
    // the file.
    EXPECT_EQ(errorNumberOf([&] { insert->BindText(1, "A2"); }), jet::kObjectInvalid);
    EXPECT_EQ(errorNumberOf([&] { insert->Run(); }), jet::kObjectInvalid);
}

}  // namespace
}  // namespace taliv::dao::tests
