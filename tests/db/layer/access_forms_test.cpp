// The Access forms of the dialect helpers are real expressions: each one runs in the engine on a
// real file and gives the value Jet would.
#include "layer_fixture.h"

namespace taliv::tests {
namespace {

class AccessFormsTest : public LayerTest {};

// Each Con_ helper returns an SQL fragment for engine 0, which the ASSERT confirms. The fragment
// is run as "SELECT fragment AS V" and its first field is read as text. For example,
// Con_Mid("789123", "2", "3") gives "891", and Con_InStr from position 3 finds the second "-" of
// "A-B-C" at 4.
TEST_F(AccessFormsTest, FragmentsRunAsExpressions) {
    createAccessDatabase();
    Camada_BaseDados& c = newLayer();
    c.BASE_Definir("TALIV.MDB", kConnect, false, true, false, false, false, false);
    ASSERT_EQ(c.TipoBancoDados, 0);
    const std::string date = c.Con_DataHora(Variant("25/12/2024"), false, true, true);
    struct {
        std::string fragment;
        std::string value;
    } cases[] = {
        {c.Con_Ucase(c.Con_Texto("arroz")), "ARROZ"},
        {c.Con_Trim(c.Con_Texto("  a b  ")), "a b"},
        {c.Con_Mid(c.Con_Texto("789123"), "2", "3"), "891"},
        {c.Con_InStr(c.Con_Texto("AB-CD"), "-"), "3"},
        {c.Con_InStr(c.Con_Texto("A-B-C"), "-", 3), "4"},
        {c.Con_Val(c.Con_Texto("12abc")), "12"},
        {c.Con_Inteiro("7.9"), "7"},
        {c.Con_ASC(c.Con_Texto("A")), "65"},
        {c.Con_IIf("1 > 0", "10", "20"), "10"},
        {c.Con_IsNull("NULL"), "1"},
        {c.Con_IsNull(c.Con_Texto("x"), true), "1"},
        {c.Con_Boolean(true) + " = " + c.Con_Not(c.Con_Boolean(false)), "1"},
        {c.Con_Valor(Variant("1.234,56")) + " * 2", "2469.12"},
        {c.Con_Money("2.5"), "2.5"},
        {c.Con_Str("5"), "5"},
        {c.Con_FormatZero("7", 3), "007"},
        {c.Con_Data("25/12/2024"), "2024-12-25"},  // dates travel as ISO text
        {c.Con_DateAdd(0, "1", c.Con_Data("25/12/2024")), "2024-12-26"},
        {c.Con_DateDiff(1, c.Con_Data("25/12/2024"), c.Con_Data("25/02/2025")), "2"},
        {c.Con_Format(c.Con_Data("25/12/2024"), 16), "25/12/2024"},
        {c.Con_Format(c.Con_Data("25/12/2024"), 8), "2024"},
        {c.Con_IsNumeric(c.Con_Texto("12"), true), "1"},
    };
    for (const auto& example : cases) {
        // A fragment the engine rejects is recorded as a failure with its error number and
        // description, and the loop goes on to the remaining cases.
        try {
            EXPECT_EQ(readValue(c, "SELECT " + example.fragment + " AS V"), example.value)
                << example.fragment;
        } catch (const RuntimeError& error) {
            ADD_FAILURE() << example.fragment << ": " << error.number() << " "
                          << error.description();
        }
    }
    // Con_DataHora and Con_Now depend on the value and the clock, so they are only checked to
    // produce something.
    EXPECT_FALSE(date.empty());
    EXPECT_FALSE(readValue(c, "SELECT " + c.Con_Now() + " AS V").empty());
}

}  // namespace
}  // namespace taliv::tests
