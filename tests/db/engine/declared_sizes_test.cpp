// A text column declared with a size holds at most that many characters, whatever SQL writes it
// (3163 naming the column, as Jet refused it); columns without a size take any length.
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

using DeclaredSizes = EngineTest;

std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

TEST_F(DeclaredSizes, TextLongerThanItsColumnIsRefusedOnInsertAndUpdate) {
    {
        auto db = open();
        db->Execute(
            "CREATE TABLE produtos (codigo TEXT(5), nome VARCHAR(3), sigla CHAR(2), "
            "obs TEXT, memo MEMO, numero INTEGER, \"com espaço\" TEXT( 4 ))");
    }
    auto db = open();  // the rules are made when the file is opened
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
        std::string name = column.front() == '[' ? column.substr(1, column.size() - 2) : column;
        EXPECT_EQ(def.Fields(name).Size(), c.size) << name;
        db->Execute("DELETE FROM produtos");
        EXPECT_NO_THROW(
            db->Execute("INSERT INTO produtos (" + column + ") VALUES ('" + c.fits + "')"))
            << name;
        if (c.tooLong.empty())
            continue;
        std::string insert = "INSERT INTO produtos (" + column + ") VALUES ('" + c.tooLong + "')";
        EXPECT_EQ(errorNumberOf([&] { db->Execute(insert); }), jet::kFieldTooSmall) << name;
        EXPECT_NE(errorTextOf([&] { db->Execute(insert); }).find("produtos." + name),
                  std::string::npos)
            << name;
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
    EXPECT_NO_THROW(db->Execute("INSERT INTO produtos (codigo, numero) VALUES (NULL, 1234567)"));
}

}  // namespace
}  // namespace taliv::dao::tests
