// A text column declared with a size holds at most that many characters, whatever SQL writes it
// (3163 naming the column, as Jet refused it); columns without a size take any length.
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"

#include <map>

namespace taliv::dao::tests {
namespace {

using DeclaredSizes = EngineTest;

// Joins unit to itself times times; zero or a negative count gives an empty string. For example,
// repeated("ç", 6) is six characters, one more than codigo's size of 5.
std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// The table is created in one open and checked in a second, so the size rules checked here are the
// ones built from the stored definitions. The last column's declaration has spaces inside the
// parentheses, and its name contains a space.
TEST_F(DeclaredSizes, TextLongerThanItsColumnIsRefusedOnInsertAndUpdate) {
    {
        // The inner scope destroys this handle, which closes the file before the reopen below.
        auto db = open();
        db->Execute(
            "CREATE TABLE produtos (codigo TEXT(5), nome VARCHAR(3), sigla CHAR(2), "
            "obs TEXT, memo MEMO, numero INTEGER, \"com espaço\" TEXT( 4 ))");
    }
    auto db = open();  // the rules are made when the file is opened
    // column is written as the SQL needs it, with brackets around a name that has a space. fits is
    // exactly size characters long and tooLong is one more. An empty tooLong marks an unsized
    // column, where only the long insert is tried.
    struct Case {
        const char* column;
        int32_t size;  // 0: any length
        std::string fits;
        std::string tooLong;
    } cases[] = {
        {"codigo", 5, "12345", "123456"},
        {"codigo", 5, repeated("ç", 5), repeated("ç", 6)},  // characters, not bytes
        {"nome", 3, "abc", "abcd"},
        {"sigla", 2, "SP", "SPX"},
        {"[com espaço]", 4, "abcd", "abcde"},
        {"obs", 0, repeated("x", 100000), ""},
        {"memo", 0, repeated("x", 70000), ""},
    };
    TableDef def = db->TableDefs("produtos");
    for (const auto& c : cases) {
        std::string column = c.column;
        // "[com espaço]" becomes "com espaço". The bare name is what TableDefs looks up and what
        // the error text contains.
        std::string name = column.front() == '[' ? column.substr(1, column.size() - 2) : column;
        EXPECT_EQ(def.Fields(name).Size(), c.size) << name;
        // The table is emptied for each case, so the single UPDATE below reaches only the row just
        // inserted, and the count at the end can only be 1.
        db->Execute("DELETE FROM produtos");
        EXPECT_NO_THROW(
            db->Execute("INSERT INTO produtos (" + column + ") VALUES ('" + c.fits + "')"))
            << name;
        // The unsized columns take 100000 and 70000 characters, and there is no limit to cross.
        if (c.tooLong.empty())
            continue;
        std::string insert = "INSERT INTO produtos (" + column + ") VALUES ('" + c.tooLong + "')";
        EXPECT_EQ(errorNumberOf([&] { db->Execute(insert); }), jet::kFieldTooSmall) << name;
        // The refusal text must name the column as table.column, for example "produtos.codigo".
        EXPECT_NE(errorTextOf([&] { db->Execute(insert); }).find("produtos." + name),
                  std::string::npos)
            << name;
        // The UPDATE reaches the one row with the fitting value. Because the UPDATE is refused,
        // that value must still be there when the count runs.
        std::string update = "UPDATE produtos SET " + column + " = '" + c.tooLong + "'";
        EXPECT_EQ(errorNumberOf([&] { db->Execute(update); }), jet::kFieldTooSmall) << name;
        EXPECT_EQ(db->OpenRecordset("SELECT COUNT(*) AS n FROM produtos WHERE " + column + " = '" +
                                    c.fits + "'")
                      ->Fields("n")
                      .Value()
                      .toInt32(),
                  1)
            << name << ": the refused update changed nothing";
    }
    // A NULL in a sized text column is accepted, and a seven-digit number in the INTEGER column is
    // accepted too.
    EXPECT_NO_THROW(db->Execute("INSERT INTO produtos (codigo, numero) VALUES (NULL, 1234567)"));
}

// Jet's table changes on a table with sized text columns, one after the other: each keeps the
// rows, and the size rule then follows the table's columns as they stand (a dropped column no
// longer holds the rule back, a new or changed size applies at once).
TEST_F(DeclaredSizes, TableChangesKeepTheRowsAndTheSizeRuleFollowsTheColumns) {
    {
        // Unidade gets an index here, and the index is what blocks dropping that column until it
        // is removed. Both rows carry data that every step must keep.
        auto db = open();
        db->Execute(
            "CREATE TABLE produtos (codigo TEXT(10) NOT NULL PRIMARY KEY, Descricao TEXT(20), "
            "Unidade TEXT(6), preco MONEY, obs TEXT)");
        db->Execute("CREATE INDEX produtos_unidade ON produtos (Unidade)");
        db->Execute("INSERT INTO produtos VALUES ('1', 'ARROZ', 'UN', 10, 'x')");
        db->Execute("INSERT INTO produtos VALUES ('2', 'FEIJAO', 'KG', 8.5, NULL)");
    }
    // The second open works from the stored definitions, as the first test does.
    auto db = open();
    // Sized columns as they stand after each change; 0: any length.
    std::map<std::string, int32_t> sizes = {
        {"codigo", 10}, {"Descricao", 20}, {"Unidade", 6}, {"obs", 0}};
    // A failing step leaves changed and dropped empty, so sizes stays as it was. For example,
    // TEXT(5) on Descricao is refused with kFieldTooSmall because 'FEIJAO' has 6 characters, while
    // TEXT(6) then succeeds. Shrinking codigo to TEXT(3) succeeds because its values are '1' and
    // '2'. Unidade can only be dropped after the index produtos_unidade is removed with DROP
    // CONSTRAINT.
    struct Step {
        std::string sql;
        int32_t error;  // 0: runs
        std::map<std::string, int32_t> changed;
        std::vector<std::string> dropped;
    } steps[] = {
        {"ALTER TABLE produtos ADD COLUMN Marca TEXT(15)", 0, {{"Marca", 15}}, {}},
        {"ALTER TABLE produtos ADD COLUMN Estoque LONG", 0, {}, {}},
        {"ALTER TABLE produtos ADD COLUMN Peso DOUBLE NOT NULL DEFAULT 0", 0, {}, {}},
        {"ALTER TABLE produtos ADD [Codigo Fiscal] TEXT(8)", 0, {{"Codigo Fiscal", 8}}, {}},
        {"ALTER TABLE produtos DROP COLUMN obs", 0, {}, {"obs"}},
        {"ALTER TABLE produtos DROP COLUMN [Codigo Fiscal]", 0, {}, {"Codigo Fiscal"}},
        {"ALTER TABLE produtos ALTER COLUMN Descricao TEXT(255)", 0, {{"Descricao", 255}}, {}},
        {"ALTER TABLE produtos ALTER COLUMN Descricao TEXT(5)", jet::kFieldTooSmall, {}, {}},
        {"ALTER TABLE produtos ALTER COLUMN Descricao TEXT(6)", 0, {{"Descricao", 6}}, {}},
        {"ALTER TABLE produtos ALTER COLUMN Marca MEMO", 0, {{"Marca", 0}}, {}},
        {"ALTER TABLE produtos ALTER COLUMN codigo TEXT(3)", 0, {{"codigo", 3}}, {}},
        {"ALTER TABLE produtos ALTER COLUMN preco DOUBLE", 0, {}, {}},
        {"ALTER TABLE produtos ALTER COLUMN nada TEXT(3)", jet::kItemNotFound, {}, {}},
        {"ALTER TABLE produtos ALTER COLUMN", jet::kSyntaxError, {}, {}},
        {"ALTER TABLE produtos ADD CONSTRAINT produtos_descricao UNIQUE (Descricao)", 0, {}, {}},
        {"ALTER TABLE produtos DROP CONSTRAINT produtos_descricao", 0, {}, {}},
        {"ALTER TABLE produtos DROP COLUMN Unidade", jet::kFieldInIndex, {}, {}},
        {"ALTER TABLE produtos DROP CONSTRAINT produtos_unidade", 0, {}, {}},
        {"ALTER TABLE produtos DROP COLUMN Unidade", 0, {}, {"Unidade"}},
    };
    // The check first confirms that both rows survive with their key, description and price, so a
    // step cannot have lost or rewritten them. It then probes every column still in sizes, with
    // after labelling any failure.
    auto checkSizes = [&](Database& d, const std::string& after) {
        const std::string keptRows =
            "SELECT COUNT(*) AS n FROM produtos WHERE (codigo = '1' AND "
            "Descricao = 'ARROZ' AND preco = 10) OR (codigo = '2' AND "
            "preco = 8.5)";
        EXPECT_EQ(d.OpenRecordset(keptRows)->Fields("n").Value().toInt32(), 2) << after;
        TableDef def = d.TableDefs("produtos");
        for (const auto& [column, size] : sizes) {
            EXPECT_EQ(def.Fields(column).Size(), size) << after << ": " << column;
            // An unsized column is probed with 300 characters, which is more than the 255 of the
            // widest sized column here.
            const std::string fits(size ? size : 300, 'x');
            // codigo is the NOT NULL primary key, so every probe row needs one. Probing codigo
            // itself supplies the test value as the key, and any other column uses the key 'n'.
            const std::string insert =
                column == "codigo"
                    ? "INSERT INTO produtos (codigo) VALUES ('"
                    : "INSERT INTO produtos (codigo, [" + column + "]) VALUES ('n', '";
            EXPECT_EQ(errorNumberOf([&] { d.Execute(insert + fits + "')"); }), 0)
                << after << ": " << column;
            // The probe row is removed so that the next column's insert with key 'n' does not hit
            // a duplicate key. Rows '1' and '2' stay.
            d.Execute("DELETE FROM produtos WHERE codigo NOT IN ('1', '2')");
            if (size == 0)
                continue;
            EXPECT_EQ(errorNumberOf([&] { d.Execute(insert + fits + "x')"); }), jet::kFieldTooSmall)
                << after << ": " << column;
            // The UPDATE targets every row, including '1' and '2'. Its refusal must leave them
            // intact, which the keptRows count in the next call confirms.
            EXPECT_EQ(errorNumberOf([&] {
                          d.Execute("UPDATE produtos SET [" + column + "] = '" + fits + "x'");
                      }),
                      jet::kFieldTooSmall)
                << after << ": " << column;
        }
    };
    // The sizes are checked after every step, including the ones expected to fail, so a refused
    // change is shown not to alter the rules.
    for (const auto& step : steps) {
        EXPECT_EQ(errorNumberOf([&] { db->Execute(step.sql); }), step.error) << step.sql;
        for (const auto& [column, size] : step.changed)
            sizes[column] = size;
        for (const auto& column : step.dropped)
            sizes.erase(column);
        checkSizes(*db, step.sql);
    }
    // Estoque was added as LONG, and preco was changed from MONEY to DOUBLE by a step above.
    EXPECT_EQ(db->TableDefs("produtos").Fields("Estoque").Type(), dbLong);
    EXPECT_EQ(db->TableDefs("produtos").Fields("preco").Type(), dbDouble);
    // Resetting the handle closes the file, so the rules checked next are rebuilt from the stored
    // definitions.
    db.reset();
    checkSizes(*open(), "reopened");  // the rules made when the file is opened agree
}

// A change inside the caller's transaction is undone with it, the size rules included.
TEST_F(DeclaredSizes, ATableChangeRolledBackTakesItsSizeRuleBack) {
    // The temporary handle is destroyed at the end of this statement, which closes the file before
    // the next open.
    open()->Execute("CREATE TABLE t (a TEXT(3), b TEXT(2))");
    auto db = open();
    db->BeginTrans();
    db->Execute("ALTER TABLE t DROP COLUMN b");
    // Both changes run inside the open transaction. Inside it, column b is gone and a accepts up
    // to 10 characters.
    db->Execute("ALTER TABLE t ALTER COLUMN a TEXT(10)");
    EXPECT_EQ(errorNumberOf([&] { db->Execute("INSERT INTO t (a) VALUES ('abcdefghij')"); }), 0);
    // The rollback undoes the 10-character insert and both table changes. That is why a is limited
    // to 3 characters again, b exists again with its limit of 2, and the table is empty.
    db->Rollback();
    EXPECT_EQ(errorNumberOf([&] { db->Execute("INSERT INTO t (a) VALUES ('abcd')"); }),
              jet::kFieldTooSmall);
    EXPECT_EQ(errorNumberOf([&] { db->Execute("INSERT INTO t (b) VALUES ('abc')"); }),
              jet::kFieldTooSmall);
    EXPECT_EQ(db->OpenRecordset("SELECT COUNT(*) AS n FROM t")->Fields("n").Value().toInt32(), 0);
}

}  // namespace
}  // namespace taliv::dao::tests
