// Counter re-numbering on a real database file: temporary codes, final codes, and the insert of
// each of the seven counter tables through the editing builder.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "db/layer/Camada_BaseDados_Renumeracao.h"
#include "db/engine/engine.h"
#include "platform/recording_host.h"
#include "tests/db/engine/engine_fixture.h"

namespace taliv {
namespace {

using dao::tests::errorNumberOf;

// R = Int(987 * u) + 1, so u = (R - 1) / 987 draws R (a little more to stay clear of rounding).
double sorteioDe(int r) {
    return (r - 1 + 0.5) / 987.0;
}

TEST(TemporaryCode, JoinsDrawMinutesSecondsAndMachine) {
    const struct {
        int r;
        int minuto, segundo;
        const char* maquina;
        const char* esperado;
    } casos[] = {
        {7, 5, 12, "99", "-7051299"},
        {987, 59, 59, "99", "-987595999"},  // the largest magnitude with machine 99
        {1, 0, 0, "99", "-1000099"},        // 001 and 0000: leading zeros dropped
        {100, 1, 2, "", "-1000102"},
    };
    for (const auto& c : casos) {
        const DateTime agora = DateTime::fromParts(2026, 12, 14, 10, c.minuto, c.segundo);
        EXPECT_EQ(temporaryCode(sorteioDe(c.r), agora, c.maquina), c.esperado)
            << "R=" << c.r << " " << c.minuto << ":" << c.segundo;
    }
    // The ends of [0, 1) give R = 1 and R = 987.
    const DateTime agora = DateTime::fromParts(2026, 1, 1, 0, 0, 0);
    EXPECT_EQ(temporaryCode(0.0, agora, "99"), "-1000099");
    EXPECT_EQ(temporaryCode(0.99999999, agora, "99"),
              "-9870000"
              "99");
}

TEST(FinalCode, SequenceNumberThenBusinessUnit) {
    EXPECT_EQ(finalCode(1234, 1), 123401);
    EXPECT_EQ(finalCode(5, 2), 502);
    EXPECT_EQ(finalCode(21474836, 47), 2147483647);
    EXPECT_EQ(finalCode(7, 123), 7123);  // a unit of three digits is written whole
}

TEST(FinalCode, OverflowPast32Bits) {
    EXPECT_EQ(errorNumberOf([] { finalCode(21474836, 48); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([] { finalCode(21474837, 1); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([] { finalCode(2147483647, 99); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([] { finalCode(5, -1); }), err::kTypeMismatch);
}

// One member of the family as a test drives it.
struct Membro {
    const char* tabela;
    std::string (Camada_BaseDados::*buscar)();
    void (Camada_BaseDados::*trocar)();
    std::string Camada_BaseDados::*propriedade;
    const char* sequencia;  // CODIGO or CONTADOR
    const char* codigo;     // business-code column
    const char* data;       // DATA_INCLUSAO or DATA_ATUALIZADO
};

using C = Camada_BaseDados;
const Membro kMembros[] = {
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

class Renumeracao : public dao::tests::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto banco = open();
        for (const Membro& m : kMembros) {
            banco->Execute(std::string("CREATE TABLE ") + m.tabela + " (" + m.sequencia +
                               " INTEGER PRIMARY KEY AUTOINCREMENT, " + m.codigo + " INTEGER, " +
                               m.data + " DOUBLE, HISTORICO TEXT(50))",
                           dao::dbFailOnError);
        }
        banco->Close();
        // Draws R = 42; the clock reads 10:07:03.
        host.now = DateTime::fromParts(2026, 12, 14, 10, 7, 3);
        // One pump per half-second pause, so that pumps count the pauses.
        host.pumpAdvance = std::chrono::milliseconds(500);
        camada.setRandomSource([] { return sorteioDe(42); });
        camada.BancoDados = open();
        camada.TipoBancoDados = 0;
        camada.MinhaMaquina = "99";
        camada.MinhaUN = 3;
    }

    // Inserts a row of the member's table with its business code and a history text.
    void inserir(const Membro& m, const std::string& codigo, const char* historico,
                 const char* tabela = nullptr) {
        camada.EDITAR_CampoValor(m.codigo, Variant(codigo), 1);
        camada.EDITAR_CampoValor("HISTORICO", Variant(std::string(historico)), 0);
        camada.EDITAR_Executar_INSERT(tabela ? tabela : m.tabela, false);
    }
    // "codigo|data" of the row with that history text.
    std::string linha(const Membro& m, const char* historico) {
        auto rs =
            camada.CONSULTA_Carregar(std::string("SELECT ") + m.codigo + ", " + m.data + " FROM " +
                                         m.tabela + " WHERE HISTORICO = '" + historico + "'",
                                     false, true, 270);
        std::string texto =
            rs->Fields(0).Value().toText() + "|" +
            (rs->Fields(1).Value().isNull() ? std::string("NULL")
                                            : rs->Fields(1).Value().toDate().toIso());
        rs->Close();
        return texto;
    }

    RecordingHost host;
    Camada_BaseDados camada{host, engine_, ProgramPaths{}};
};

TEST_F(Renumeracao, InsertedRowOfEachTableGetsItsFinalCode) {
    for (const Membro& m : kMembros) {
        SCOPED_TRACE(m.tabela);
        // A first row takes sequence number 1, so the new row is number 2.
        inserir(m, "0", "anterior");
        const std::string temporario = (camada.*m.buscar)();
        EXPECT_EQ(temporario, "-42070399");
        EXPECT_EQ(camada.*m.propriedade, temporario);

        inserir(m, temporario, "nova");
        EXPECT_EQ(camada.*m.propriedade, "203");
        EXPECT_EQ(linha(m, "nova"), "203|2026-12-14");
        EXPECT_EQ(linha(m, "anterior"), "0|NULL");  // the other row is left alone
        EXPECT_TRUE(camada.EditarCampoValor.empty());
        EXPECT_EQ(host.pumps, 0) << "found at the first attempt: no pause";
    }
    for (const auto& caixa : host.boxes)
        ADD_FAILURE() << caixa.text;
}

TEST_F(Renumeracao, TableNameInAnyLetterCase) {
    const Membro& cheque = kMembros[3];
    const std::string temporario = camada.Editar_Buscar_CodigoCheque();
    inserir(cheque, temporario, "nova", "tabela_cheque");
    EXPECT_EQ(camada.CodigoChequeTemp, "103");
    EXPECT_EQ(linha(cheque, "nova"), "103|2026-12-14");
}

TEST_F(Renumeracao, CopiedRowKeepsItsTemporaryCode) {
    const Membro& fluxo = kMembros[0];
    const std::string temporario = camada.Editar_Buscar_CodigoFluxo();
    camada.EDITAR_CampoValor("CODIGO_FLUXO", Variant(temporario), 1);
    camada.EDITAR_CampoValor("HISTORICO", Variant("copia"), 0);
    camada.EDITAR_Executar_INSERT("TABELA_FLUXO", false, true);
    EXPECT_EQ(camada.CodigoFluxoTemp, temporario);
    EXPECT_EQ(linha(fluxo, "copia"), temporario + "|NULL");
}

TEST_F(Renumeracao, TenMissesPauseTenTimesAndKeepTheTemporaryCode) {
    const Membro& fluxo = kMembros[0];
    inserir(fluxo, "-1", "outra");
    const std::string temporario = camada.Editar_Buscar_CodigoFluxo();
    camada.Editar_Trocar_CodigoFluxo();
    EXPECT_EQ(host.pumps, 10);
    EXPECT_EQ(host.clock.time_since_epoch(), std::chrono::seconds(5));
    EXPECT_EQ(camada.CodigoFluxoTemp, temporario);
    EXPECT_EQ(linha(fluxo, "outra"), "-1|NULL");
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Renumeracao, RowThatAppearsDuringThePausesIsFound) {
    const Membro& mov = kMembros[1];
    const std::string temporario = camada.Editar_Buscar_CodigoMov();
    // Another handler inserts the row while the window processes events in the third pause.
    auto outra = open();
    host.onPump = [&] {
        if (host.pumps == 3) {
            outra->Execute("INSERT INTO TABELA_MOV (CODIGO_CONTADOR, HISTORICO) VALUES (" +
                               temporario + ", 'tarde')",
                           dao::dbFailOnError);
        }
    };
    camada.Editar_Trocar_CodigoMov();
    EXPECT_EQ(host.pumps, 3);
    EXPECT_EQ(camada.CodigoMovTemp, "103");
    EXPECT_EQ(linha(mov, "tarde"), "103|2026-12-14");
    host.onPump = nullptr;
    outra->Close();
}

TEST_F(Renumeracao, FinalCodePast32BitsReachesTheCallerOfTheInsert) {
    const Membro& fluxo = kMembros[0];
    const struct {
        int16_t un;
        int32_t esperadoErro;
        const char* esperadoLinha;
    } casos[] = {
        {47, 0, "2147483647|2026-12-14"},
        {48, err::kOverflow, "-42070399|NULL"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.un);
        camada.COMANDO_Executar("DELETE FROM TABELA_FLUXO", true, false, true, 270);
        camada.MinhaUN = c.un;
        const std::string temporario = camada.Editar_Buscar_CodigoFluxo();
        camada.EDITAR_CampoValor("CODIGO", Variant(21474836), 1);
        camada.EDITAR_CampoValor("CODIGO_FLUXO", Variant(temporario), 1);
        camada.EDITAR_CampoValor("HISTORICO", Variant("grande"), 0);
        EXPECT_EQ(errorNumberOf([&] { camada.EDITAR_Executar_INSERT("TABELA_FLUXO", false); }),
                  c.esperadoErro);
        EXPECT_EQ(linha(fluxo, "grande"), c.esperadoLinha);
        EXPECT_EQ(camada.CodigoFluxoTemp, c.esperadoErro != 0 ? temporario : "2147483647");
    }
}

TEST_F(Renumeracao, InsertWithoutATemporaryCodeLooksForNothing) {
    const Membro& cupons = kMembros[6];
    // No code issued yet, then a code already final: neither is looked up again.
    for (const char* pendente : {"", "103"}) {
        camada.CodigoCupomTemp = pendente;
        inserir(cupons, "0", "sem");
        EXPECT_EQ(camada.CodigoCupomTemp, pendente);
    }
    EXPECT_EQ(host.pumps, 0);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Renumeracao, SecondIssueReplacesTheFirst) {
    const std::string primeiro = camada.Editar_Buscar_CodigoSenha();
    host.now = DateTime::fromParts(2026, 12, 14, 10, 8, 0);
    const std::string segundo = camada.Editar_Buscar_CodigoSenha();
    EXPECT_NE(primeiro, segundo);
    EXPECT_EQ(camada.CodigoSenhaTemp, segundo);
}

TEST(RenumeracaoGerador, DefaultDrawsStayInRangeAndVary) {
    RecordingHost host;
    dao::Engine motor(host, "R$ ");
    Camada_BaseDados camada(host, motor, ProgramPaths{});
    camada.MinhaMaquina = "99";
    std::set<std::string> codigos;
    for (int i = 0; i < 200; ++i) {
        const std::string codigo = camada.Editar_Buscar_CodigoFluxo();
        ASSERT_TRUE(isTemporaryCode(codigo)) << codigo;
        // -R MM SS 99 with R from 1 to 987: at most 9 digits after the sign here.
        ASSERT_LE(codigo.size(), 10u) << codigo;
        codigos.insert(codigo);
    }
    EXPECT_GT(codigos.size(), 1u);
}

}  // namespace
}  // namespace taliv
