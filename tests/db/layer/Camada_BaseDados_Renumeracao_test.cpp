// Counter re-numbering on a real database file: temporary codes, final codes, and the insert of
// each of the seven counter tables through the editing builder.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "db/engine/engine.h"
#include "db/layer/Camada_BaseDados.h"
#include "db/layer/Camada_BaseDados_Renumeracao.h"
#include "platform/recording_host.h"
#include "tests/db/engine/engine_fixture.h"

namespace taliv {
namespace {

using dao::tests::errorNumberOf;

// R = Int(987 * u) + 1, so u = (R - 1) / 987 draws R (a little more to stay clear of rounding).
double drawOf(int r) {
    // Adding 0.5 puts u in the middle of the band for R. For R = 42, u = 41.5/987, and 987 * u =
    // 41.5; Int gives 41, plus 1 is 42.
    return (r - 1 + 0.5) / 987.0;
}

// The code is "-", then R, then the minute and second as two digits each, then the machine text. R
// = 7 at 05:12 on "99" gives "-7" + "05" + "12" + "99" = "-7051299". An empty machine adds
// nothing.
TEST(TemporaryCode, JoinsDrawMinutesSecondsAndMachine) {
    const struct {
        int r;
        int minute, second;
        const char* machine;
        const char* expected;
    } cases[] = {
        {7, 5, 12, "99", "-7051299"},
        {987, 59, 59, "99", "-987595999"},  // the largest magnitude with machine 99
        {1, 0, 0, "99", "-1000099"},        // 001 and 0000: leading zeros dropped
        {100, 1, 2, "", "-1000102"},
    };
    for (const auto& c : cases) {
        const DateTime now = DateTime::fromParts(2026, 12, 14, 10, c.minute, c.second);
        EXPECT_EQ(temporaryCode(drawOf(c.r), now, c.machine), c.expected)
            << "R=" << c.r << " " << c.minute << ":" << c.second;
    }
    // The ends of [0, 1) give R = 1 and R = 987.
    const DateTime now = DateTime::fromParts(2026, 1, 1, 0, 0, 0);
    // Int(987 * 0) + 1 = 1, and Int(987 * 0.99999999) = Int(986.99999...) = 986, so R = 987.
    EXPECT_EQ(temporaryCode(0.0, now, "99"), "-1000099");
    EXPECT_EQ(temporaryCode(0.99999999, now, "99"),
              "-9870000"
              "99");
}

// The unit is written after the sequence number with at least two digits: 1234 and 1 give 1234
// "01" = 123401. Sequence 21474836 with unit 47 reaches exactly 2147483647, the int32 maximum.
TEST(FinalCode, SequenceNumberThenBusinessUnit) {
    EXPECT_EQ(finalCode(1234, 1), 123401);
    EXPECT_EQ(finalCode(5, 2), 502);
    EXPECT_EQ(finalCode(21474836, 47), 2147483647);
    EXPECT_EQ(finalCode(7, 123), 7123);  // a unit of three digits is written whole
}

// A result one past the int32 maximum, or a longer sequence, raises err::kOverflow. A negative
// unit raises err::kTypeMismatch.
TEST(FinalCode, OverflowPast32Bits) {
    EXPECT_EQ(errorNumberOf([] { finalCode(21474836, 48); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([] { finalCode(21474837, 1); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([] { finalCode(2147483647, 99); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([] { finalCode(5, -1); }), err::kTypeMismatch);
}

// One member of the family as a test drives it.
struct Member {
    const char* table;
    // Issues the temporary code and stores it in the member named by property.
    std::string (Camada_BaseDados::*issue)();
    // Looks for the row holding the temporary code and replaces that code with the final one.
    void (Camada_BaseDados::*finish)();
    std::string Camada_BaseDados::*property;
    const char* sequence;    // CODIGO or CONTADOR
    const char* code;        // business-code column
    const char* dateColumn;  // DATA_INCLUSAO or DATA_ATUALIZADO
};

using C = Camada_BaseDados;
// The seven tables differ in which column is the autoincrement sequence, which column holds the
// business code and which date column is filled on renumbering.
const Member kMembers[] = {
    {"TABELA_FLUXO", &C::Editar_Buscar_CodigoFluxo, &C::Editar_Trocar_CodigoFluxo,
     &C::CodigoFluxoTemp, "CODIGO", "CODIGO_FLUXO", "DATA_INCLUSAO"},
    {"TABELA_MOV", &C::Editar_Buscar_CodigoMov, &C::Editar_Trocar_CodigoMov, &C::CodigoMovTemp,
     "CONTADOR", "CODIGO_CONTADOR", "DATA_INCLUSAO"},
    {"TABELA_MOV_BANCARIA", &C::Editar_Buscar_CodigoMovBancaria,
     &C::Editar_Trocar_CodigoMovBancaria, &C::CodigoMovBancariaTemp, "CODIGO",
     "CODIGO_MOV_BANCARIA", "DATA_INCLUSAO"},
    {"TABELA_CHEQUE", &C::Editar_Buscar_CodigoCheque, &C::Editar_Trocar_CodigoCheque,
     &C::CodigoChequeTemp, "CONTADOR", "CODIGO", "DATA_INCLUSAO"},
    {"TABELA_CREDITOS", &C::Editar_Buscar_CodigoCredito, &C::Editar_Trocar_CodigoCredito,
     &C::CodigoCreditoTemp, "CODIGO", "CODIGO_CONTADOR", "DATA_ATUALIZADO"},
    {"TABELA_USO_SENHA", &C::Editar_Buscar_CodigoSenha, &C::Editar_Trocar_CodigoSenha,
     &C::CodigoSenhaTemp, "CONTADOR", "CODIGO_CONTADOR", "DATA_INCLUSAO"},
    {"TABELA_USO_CUPONS", &C::Editar_Buscar_CodigoCupom, &C::Editar_Trocar_CodigoCupom,
     &C::CodigoCupomTemp, "CONTADOR", "CODIGO_CONTADOR", "DATA_ATUALIZADO"},
};

// SetUp builds all seven tables with an AUTOINCREMENT key. It fixes the draw (R = 42) and the
// clock (10:07:03) with machine "99", so every temporary code is "-42070399". Unit 3 makes
// sequence 2 finish as "203".
class RenumberingTest : public dao::tests::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto database = open();
        for (const Member& m : kMembers) {
            database->Execute(std::string("CREATE TABLE ") + m.table + " (" + m.sequence +
                                  " INTEGER PRIMARY KEY AUTOINCREMENT, " + m.code + " INTEGER, " +
                                  m.dateColumn + " DOUBLE, HISTORICO TEXT(50))",
                              dao::dbFailOnError);
        }
        database->Close();
        // Draws R = 42; the clock reads 10:07:03.
        host.now = DateTime::fromParts(2026, 12, 14, 10, 7, 3);
        // One pump per half-second pause, so that pumps count the pauses.
        host.pumpAdvance = std::chrono::milliseconds(500);
        // Replaces the layer's own draw. RenumberingRandomSource covers the default.
        layer.setRandomSource([] { return drawOf(42); });
        layer.BancoDados = open();
        layer.TipoBancoDados = 0;
        layer.MinhaMaquina = "99";
        layer.MinhaUN = 3;
    }

    // Inserts a row of the member's table with its business code and a history text.
    void insert(const Member& m, const std::string& code, const char* history,
                const char* table = nullptr) {
        // The code goes in as kind 1, so "-42070399" is written as a number into the INTEGER
        // column.
        layer.EDITAR_CampoValor(m.code, Variant(code), 1);
        layer.EDITAR_CampoValor("HISTORICO", Variant(std::string(history)), 0);
        layer.EDITAR_Executar_INSERT(table ? table : m.table, false);
    }
    // "codigo|data" of the row with that history text.
    std::string row(const Member& m, const char* history) {
        // The date is read back as ISO text. A row never renumbered shows "NULL".
        auto rs =
            layer.CONSULTA_Carregar(std::string("SELECT ") + m.code + ", " + m.dateColumn +
                                        " FROM " + m.table + " WHERE HISTORICO = '" + history + "'",
                                    false, true, 270);
        std::string text =
            rs->Fields(0).Value().toText() + "|" +
            (rs->Fields(1).Value().isNull() ? std::string("NULL")
                                            : rs->Fields(1).Value().toDate().toIso());
        rs->Close();
        return text;
    }

    RecordingHost host;
    Camada_BaseDados layer{host, engine_, ProgramPaths{}};
};

// A first row with code "0" takes sequence 1. Issuing returns the temporary code and stores it in
// the property. Inserting a row with that code renumbers it to finalCode(2, 3) = "203", fills the
// date column with today and writes "203" back into the property.
TEST_F(RenumberingTest, InsertedRowOfEachTableGetsItsFinalCode) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.table);
        // A first row takes sequence number 1, so the new row is number 2.
        insert(m, "0", "anterior");
        const std::string temporary = (layer.*m.issue)();
        EXPECT_EQ(temporary, "-42070399");
        EXPECT_EQ(layer.*m.property, temporary);

        insert(m, temporary, "nova");
        EXPECT_EQ(layer.*m.property, "203");
        EXPECT_EQ(row(m, "nova"), "203|2026-12-14");
        EXPECT_EQ(row(m, "anterior"), "0|NULL");  // the other row is left alone
        EXPECT_TRUE(layer.EditarCampoValor.empty());
        EXPECT_EQ(host.pumps, 0) << "found at the first attempt: no pause";
    }
    // Any box raised along the way fails the test with its text.
    for (const auto& box : host.boxes)
        ADD_FAILURE() << box.text;
}

// The insert recognises "tabela_cheque" in lower case. With no earlier row the new one is sequence
// 1, so its final code is finalCode(1, 3) = "103".
TEST_F(RenumberingTest, TableNameInAnyLetterCase) {
    const Member& cheque = kMembers[3];
    const std::string temporary = layer.Editar_Buscar_CodigoCheque();
    insert(cheque, temporary, "nova", "tabela_cheque");
    EXPECT_EQ(layer.CodigoChequeTemp, "103");
    EXPECT_EQ(row(cheque, "nova"), "103|2026-12-14");
}

// With the third argument true, the row keeps the temporary code and a NULL date, and
// CodigoFluxoTemp is unchanged.
TEST_F(RenumberingTest, CopiedRowKeepsItsTemporaryCode) {
    const Member& cashFlow = kMembers[0];
    const std::string temporary = layer.Editar_Buscar_CodigoFluxo();
    layer.EDITAR_CampoValor("CODIGO_FLUXO", Variant(temporary), 1);
    layer.EDITAR_CampoValor("HISTORICO", Variant("copia"), 0);
    layer.EDITAR_Executar_INSERT("TABELA_FLUXO", false, true);
    EXPECT_EQ(layer.CodigoFluxoTemp, temporary);
    EXPECT_EQ(row(cashFlow, "copia"), temporary + "|NULL");
}

// The only row holds "-1", never the temporary code. Trocar pauses half a second after each miss
// (10 pumps, 5 seconds), then stops without a box and leaves both the property and the other row
// as they were.
TEST_F(RenumberingTest, TenMissesPauseTenTimesAndKeepTheTemporaryCode) {
    const Member& cashFlow = kMembers[0];
    insert(cashFlow, "-1", "outra");
    const std::string temporary = layer.Editar_Buscar_CodigoFluxo();
    layer.Editar_Trocar_CodigoFluxo();
    EXPECT_EQ(host.pumps, 10);
    EXPECT_EQ(host.clock.time_since_epoch(), std::chrono::seconds(5));
    EXPECT_EQ(layer.CodigoFluxoTemp, temporary);
    EXPECT_EQ(row(cashFlow, "outra"), "-1|NULL");
    EXPECT_TRUE(host.boxes.empty());
}

// onPump runs during each pause. On the third it inserts the row through a second connection, so
// the next lookup finds it. This is TABELA_MOV's first row, so it becomes finalCode(1, 3) = "103".
TEST_F(RenumberingTest, RowThatAppearsDuringThePausesIsFound) {
    const Member& movement = kMembers[1];
    const std::string temporary = layer.Editar_Buscar_CodigoMov();
    // Another handler inserts the row while the window processes events in the third pause.
    auto other = open();
    host.onPump = [&] {
        if (host.pumps == 3) {
            other->Execute("INSERT INTO TABELA_MOV (CODIGO_CONTADOR, HISTORICO) VALUES (" +
                               temporary + ", 'tarde')",
                           dao::dbFailOnError);
        }
    };
    layer.Editar_Trocar_CodigoMov();
    EXPECT_EQ(host.pumps, 3);
    EXPECT_EQ(layer.CodigoMovTemp, "103");
    EXPECT_EQ(row(movement, "tarde"), "103|2026-12-14");
    // Cleared before other is closed, because the handler captures other by reference.
    host.onPump = nullptr;
    other->Close();
}

// CODIGO is set to 21474836, so the final code is finalCode(21474836, unit). Unit 47 gives
// 2147483647, which fits. Unit 48 overflows: the error reaches this caller even with false as the
// second argument, and the row keeps "-42070399" with a NULL date.
TEST_F(RenumberingTest, FinalCodePast32BitsReachesTheCallerOfTheInsert) {
    const Member& cashFlow = kMembers[0];
    const struct {
        int16_t unit;
        int32_t expectedError;
        const char* expectedRow;
    } cases[] = {
        {47, 0, "2147483647|2026-12-14"},
        {48, err::kOverflow, "-42070399|NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        // Empties the table between cases so each "grande" row is unique for row().
        layer.COMANDO_Executar("DELETE FROM TABELA_FLUXO", true, false, true, 270);
        layer.MinhaUN = c.unit;
        const std::string temporary = layer.Editar_Buscar_CodigoFluxo();
        layer.EDITAR_CampoValor("CODIGO", Variant(21474836), 1);
        layer.EDITAR_CampoValor("CODIGO_FLUXO", Variant(temporary), 1);
        layer.EDITAR_CampoValor("HISTORICO", Variant("grande"), 0);
        EXPECT_EQ(errorNumberOf([&] { layer.EDITAR_Executar_INSERT("TABELA_FLUXO", false); }),
                  c.expectedError);
        EXPECT_EQ(row(cashFlow, "grande"), c.expectedRow);
        EXPECT_EQ(layer.CodigoFluxoTemp, c.expectedError != 0 ? temporary : "2147483647");
    }
}

// Only a temporary pending code is looked up. An empty property and the final "103" both pass
// through unchanged, with no pauses and no box.
TEST_F(RenumberingTest, InsertWithoutATemporaryCodeLooksForNothing) {
    const Member& coupons = kMembers[6];
    // No code issued yet, then a code already final: neither is looked up again.
    for (const char* pending : {"", "103"}) {
        layer.CodigoCupomTemp = pending;
        insert(coupons, "0", "sem");
        EXPECT_EQ(layer.CodigoCupomTemp, pending);
    }
    EXPECT_EQ(host.pumps, 0);
    EXPECT_TRUE(host.boxes.empty());
}

// The code embeds the minute and second, so at 10:08:00 it becomes "-42080099". The property keeps
// only the latest code.
TEST_F(RenumberingTest, SecondIssueReplacesTheFirst) {
    const std::string first = layer.Editar_Buscar_CodigoSenha();
    host.now = DateTime::fromParts(2026, 12, 14, 10, 8, 0);
    const std::string second = layer.Editar_Buscar_CodigoSenha();
    EXPECT_NE(first, second);
    EXPECT_EQ(layer.CodigoSenhaTemp, second);
}

// The layer's own draw is used here. The longest code possible, "-987595999", is 10 characters.
TEST(RenumberingRandomSource, DefaultDrawsStayInRangeAndVary) {
    RecordingHost host;
    dao::Engine engine(host, "R$ ");
    Camada_BaseDados layer(host, engine, ProgramPaths{});
    layer.MinhaMaquina = "99";
    std::set<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        const std::string code = layer.Editar_Buscar_CodigoFluxo();
        ASSERT_TRUE(isTemporaryCode(code)) << code;
        // -R MM SS 99 with R from 1 to 987: at most 9 digits after the sign here.
        ASSERT_LE(code.size(), 10u) << code;
        codes.insert(code);
    }
    EXPECT_GT(codes.size(), 1u);
}

}  // namespace
}  // namespace taliv
