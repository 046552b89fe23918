// Reading rows: fields by name (any case) and by position, and the Variant each declared column
// type gives.
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

// The table has one column of each declared type the engine maps, plus livre with no declared
// type, so tests can check the Variant type and the DAO type of each column.
class RecordsetTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        db_ = open();
        // SQLite accepts any type name, so the declared names MONEY, CURRENCY and DECIMAL(12,4)
        // are what ValuesFollowTheDeclaredColumnType checks the engine's mapping against.
        db_->Execute(
            "CREATE TABLE tipos (codigo TEXT PRIMARY KEY, inteiro INTEGER, real_ REAL, "
            "dinheiro MONEY, moeda CURRENCY, decimal_ DECIMAL(12,4), data DATE, "
            "datahora DATETIME, ativo BOOLEAN, bytes BLOB, livre)");
    }
    std::unique_ptr<Database> db_;
};

TEST_F(RecordsetTest, FieldsAreFoundByNameInAnyCaseAndByPosition) {
    db_->Execute("INSERT INTO tipos (codigo, inteiro) VALUES ('A1', 7)");
    // The select list spells the names in mixed case, but Name() below reports them as the table
    // spells them.
    auto rs = db_->OpenRecordset("SELECT Codigo, INTEIRO FROM tipos", dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields("codigo").Value().toText(), "A1");
    EXPECT_EQ(rs->Fields("CODIGO").Value().toText(), "A1");
    EXPECT_EQ(rs->Fields("Inteiro").Value().toInt32(), 7);
    // Positions start at 0, so position 1 is inteiro.
    EXPECT_EQ(rs->Fields(1).Value().toInt32(), 7);
    EXPECT_EQ(rs->Fields(0).Name(), "codigo");  // as the table spells it
    EXPECT_EQ(rs->FieldCount(), 2);
    EXPECT_EQ(rs->FieldNames(), (std::vector<std::string>{"codigo", "inteiro"}));
    // An unknown name raises kItemNotFound, and the localized description becomes the first entry
    // in Errors.
    EXPECT_EQ(errorNumberOf([&] { rs->Fields("preco"); }), jet::kItemNotFound);
    EXPECT_EQ(engine_.Errors()[0].Description, "Item não encontrado nesta coleção.");
    // There are only two columns, so position 2 is past the end and is also reported as
    // kItemNotFound.
    EXPECT_EQ(errorNumberOf([&] { rs->Fields(2); }), jet::kItemNotFound);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // At Eof there is no current row, so reading a field and moving further both raise
    // kNoCurrentRecord.
    EXPECT_EQ(errorNumberOf([&] { rs->Fields("codigo"); }), jet::kNoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->MoveNext(); }), jet::kNoCurrentRecord);
    rs->Close();
    // After Close, even Eof() raises kObjectInvalid.
    EXPECT_EQ(errorNumberOf([&] { rs->Eof(); }), jet::kObjectInvalid);
}

TEST_F(RecordsetTest, ValuesFollowTheDeclaredColumnType) {
    // In row A, '12.3456' is text stored in a CURRENCY column and 3 is an integer in the DECIMAL
    // column; both are read back as Currency.
    db_->Execute(
        "INSERT INTO tipos VALUES ('A', 5, 2.5, 10.5, '12.3456', 3, '2024-01-31', "
        "'2024-01-31 13:45:00', 1, X'4142', 'x')");
    // Row B holds text that is no date, a false boolean and a real number in the untyped column;
    // every column not listed stays null.
    db_->Execute("INSERT INTO tipos (codigo, data, ativo, livre) VALUES ('B', 'amanhã', 0, 4.5)");
    // Row C stores -1 as the boolean and 45292 in the date column, which the last check expects to
    // be read as the day serial for 2024-01-01.
    db_->Execute("INSERT INTO tipos (codigo, ativo, data) VALUES ('C', -1, 45292)");
    auto rs = db_->OpenRecordset("tipos");
    using T = Variant::Type;
    // Each case gives a column of row A with its expected Variant type, its DAO type number and,
    // where it is compared exactly, its text.
    struct Case {
        const char* field;
        T type;
        const char* text;
        int32_t daoType;
    } first[] = {
        {"codigo", T::String, "A", dbText},          {"inteiro", T::Long, "5", dbLong},
        {"real_", T::Double, nullptr, dbDouble},     {"dinheiro", T::Currency, nullptr, dbCurrency},
        {"moeda", T::Currency, nullptr, dbCurrency}, {"decimal_", T::Currency, nullptr, dbCurrency},
        {"data", T::Date, nullptr, dbDate},          {"datahora", T::Date, nullptr, dbDate},
        {"ativo", T::Boolean, nullptr, dbBoolean},   {"bytes", T::String, "AB", dbLongBinary},
        {"livre", T::String, "x", dbText},  // no declared type: by what is stored
    };
    // A null c.text skips the text check for that column; the money and date columns are checked
    // by value below instead.
    for (const auto& c : first) {
        Field field = rs->Fields(c.field);
        EXPECT_EQ(field.Value().type(), c.type) << c.field;
        EXPECT_EQ(field.Type(), c.daoType) << c.field;
        if (c.text) {
            EXPECT_EQ(field.Value().toText(), c.text) << c.field;
        }
    }
    // A tick is one ten-thousandth of a unit, so 10.5 is 105000 ticks, '12.3456' is 123456, and
    // the DECIMAL value 3 is 3 whole units.
    EXPECT_EQ(rs->Fields("dinheiro").Value().toMoney(), Money::fromTicks(105000));
    EXPECT_EQ(rs->Fields("moeda").Value().toMoney(), Money::fromTicks(123456));
    EXPECT_EQ(rs->Fields("decimal_").Value().toMoney(), Money::fromUnits(3));
    // A DATE column gives midnight, while a DATETIME column keeps its hours and minutes.
    EXPECT_EQ(rs->Fields("data").Value().toDate(), DateTime::fromParts(2024, 1, 31));
    EXPECT_EQ(rs->Fields("datahora").Value().toDate(), DateTime::fromParts(2024, 1, 31, 13, 45));
    EXPECT_TRUE(rs->Fields("ativo").Value().toBool());

    rs->MoveNext();
    EXPECT_TRUE(rs->Fields("inteiro").Value().isNull());
    EXPECT_TRUE(rs->Fields("dinheiro").Value().isNull());
    // Text that does not parse as a date comes back unchanged as a string, with no error raised.
    EXPECT_EQ(rs->Fields("data").Value(), Variant("amanhã"));  // not a date: kept as text
    EXPECT_FALSE(rs->Fields("ativo").Value().toBool());
    // With no declared type, the Variant follows the stored value: 4.5 gives Double here, while
    // 'x' in row A gave String.
    EXPECT_EQ(rs->Fields("livre").Value().type(), T::Double);

    rs->MoveNext();
    EXPECT_EQ(rs->Fields("ativo").Value(), Variant(true));  // -1 and any non-zero are true
    EXPECT_EQ(rs->Fields("data").Value(), Variant(DateTime::fromParts(2024, 1, 1)));  // a serial
}

// 1.23445 is 12344.5 ticks and rounds to the even 12344, while 1.23455 is 12345.5 and rounds to
// 12346; the same holds for values stored as text, and -2.00005 gives -20000.
TEST_F(RecordsetTest, MoneyIsRoundedHalfToEvenAtFourPlaces) {
    struct Case {
        const char* stored;
        int64_t ticks;
    } cases[] = {
        {"1.23445", 12344},     {"1.23455", 12346}, {"'1.23445'", 12344}, {"'1.23455'", 12346},
        {"'-2.00005'", -20000}, {"0.1", 1000},      {"19.99", 199900},    {"'30'", 300000},
    };
    for (const auto& c : cases) {
        // The table is emptied each time because codigo is the primary key and every case inserts
        // 'M'.
        db_->Execute("DELETE FROM tipos");
        // c.stored goes in as written, so the entries in quotes are stored as text and the others
        // as numbers.
        db_->Execute(std::string("INSERT INTO tipos (codigo, dinheiro) VALUES ('M', ") + c.stored +
                     ")");
        auto rs = db_->OpenRecordset("SELECT dinheiro FROM tipos");
        EXPECT_EQ(rs->Fields("dinheiro").Value().toMoney().ticks(), c.ticks) << c.stored;
    }
}

TEST_F(RecordsetTest, AnEmptyResultIsEofAtOnceAndATableNameReadsTheTable) {
    // With no rows, the recordset is at Eof at once but still reports all 11 columns of tipos.
    auto empty = db_->OpenRecordset("SELECT * FROM tipos WHERE codigo = 'nada'", dbOpenSnapshot);
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->FieldCount(), 11);
    db_->Execute("INSERT INTO tipos (codigo) VALUES ('Z')");
    // A bare table name in any case, or the name in brackets, opens the whole table.
    EXPECT_FALSE(db_->OpenRecordset("TIPOS")->Eof());
    EXPECT_FALSE(db_->OpenRecordset("[tipos]", dbOpenDynaset, dbSeeChanges)->Eof());
}

TEST_F(RecordsetTest, TextComparesExactly) {
    db_->Execute("INSERT INTO tipos (codigo) VALUES ('abc')");
    // = on text is case-sensitive here, so 'ABC' does not match the stored 'abc'.
    EXPECT_TRUE(db_->OpenRecordset("SELECT * FROM tipos WHERE codigo = 'ABC'")->Eof());
    EXPECT_FALSE(db_->OpenRecordset("SELECT * FROM tipos WHERE codigo = 'abc'")->Eof());
}

TEST_F(RecordsetTest, ClosingTheDatabaseInvalidatesItsRecordsets) {
    db_->Execute("INSERT INTO tipos (codigo) VALUES ('A')");
    auto rs = db_->OpenRecordset("tipos");
    // After Close, the recordset still held, a new open and Execute all raise kObjectInvalid.
    db_->Close();
    EXPECT_EQ(errorNumberOf([&] { rs->Fields("codigo"); }), jet::kObjectInvalid);
    EXPECT_EQ(errorNumberOf([&] { db_->OpenRecordset("tipos"); }), jet::kObjectInvalid);
    EXPECT_EQ(errorNumberOf([&] { db_->Execute("DELETE FROM tipos"); }), jet::kObjectInvalid);
}

}  // namespace
}  // namespace taliv::dao::tests
