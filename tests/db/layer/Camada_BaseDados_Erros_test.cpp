// The composed error message and its classification: which box, which buttons, which result,
// and when the program ends.
#include <gtest/gtest.h>

#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"

namespace taliv {
namespace {

class ErrosTest : public ::testing::Test {
  protected:
    void carregar(int32_t tipo, int32_t numero, const std::string& descricao = "descrição") {
        camada.TipoBancoDados = tipo;
        camada.Erro_Carregar(RuntimeError(numero, descricao, "teste"));
    }
    RecordingHost host;
    dao::Engine motor{host, "R$ "};
    Camada_BaseDados camada{host, motor, ProgramPaths{}};
};

TEST_F(ErrosTest, DuplicateOnAccessShowsOneComposedBox) {
    carregar(0, 3022, "O índice está duplicado.");
    int16_t r =
        camada.Erro_Tratar(true, "Camada_BaseDados.COMANDO_Executar", "", false, false, true);
    const std::string esperado =
        "Ocorreu o erro 3022 na base de dados (Access). O índice está duplicado.\r\n\r\n"
        "A movimentação não foi efetuada. Você deve refazer a operação.\r\n"
        "(Camada_BaseDados.COMANDO_Executar)";
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, esperado);
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.boxes[0].buttons, MsgButtons::OK);
    EXPECT_EQ(host.boxes[0].title, host.title);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(camada.ErroDescricao, esperado);
    EXPECT_EQ(camada.ErroNumero, 3022);
}

TEST_F(ErrosTest, DetailUpdateWordingAndPlainEnding) {
    carregar(1, 8152, "String or binary data would be truncated.");
    camada.Erro_Tratar(false, "  ", "\r\n(8152-x)", true, false, false);
    EXPECT_EQ(camada.ErroDescricao,
              "Ocorreu o erro 8152 na ATUALIZAÇÃO da base de dados (SQL Server). String or binary "
              "data would be truncated.\r\n\r\n\r\n(8152-x)\r\n");
    EXPECT_TRUE(host.boxes.empty());

    carregar(0, 3061, "d");
    camada.Erro_Tratar(false, "R", "   ", false, false, false);
    EXPECT_EQ(camada.ErroDescricao, "Ocorreu o erro 3061 na base de dados (Access). d\r\n\r\n(R)");
}

TEST_F(ErrosTest, BusyAsksRetryOrCancelEvenWhenErrorsAreNotShown) {
    for (MsgAnswer resposta : {MsgAnswer::Retry, MsgAnswer::Cancel}) {
        host.boxes.clear();
        host.answers = {resposta};
        carregar(0, 3260, "Tabela bloqueada.");
        int16_t r =
            camada.Erro_Tratar(false, "Camada_BaseDados.COMANDO_Executar", "", false, false, true);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text,
                  "A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n"
                  "Ocorreu o erro 3260 na base de dados (Access). Tabela bloqueada.\r\n\r\n"
                  "A movimentação não foi efetuada. Você deve refazer a operação.\r\n"
                  "(Camada_BaseDados.COMANDO_Executar)");
        EXPECT_EQ(host.boxes[0].buttons, MsgButtons::RetryCancel);
        EXPECT_EQ(host.boxes[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(r, static_cast<int16_t>(resposta));
    }
}

TEST_F(ErrosTest, LostServerConnectionEndsTheProgram) {
    for (int32_t numero : {3151, 10054}) {
        host.boxes.clear();
        carregar(1, numero, "Falha na conexão ODBC.");
        EXPECT_THROW(
            camada.Erro_Tratar(true, "Camada_BaseDados.CONSULTA_Carregar", "", false, false, true),
            ProgramEnded);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].title, "A T E N Ç Ã O");
        EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
        EXPECT_EQ(host.boxes[0].text,
                  "Ocorreu o erro " + std::to_string(numero) +
                      " na base de dados (SQL Server). Falha na conexão ODBC.\r\n"
                      "Não foi possível se conectar ao SQL Server.\r\n"
                      "(Camada_BaseDados.CONSULTA_Carregar)\r\n\r\nO programa será encerrado!");
    }
}

// Classification rows: engine, number, vMostrarErro, vLinkDuplicado -> boxes shown and result.
TEST_F(ErrosTest, ClassificationTable) {
    struct Caso {
        int32_t tipo;
        int32_t numero;
        bool mostrar;
        bool linkDuplicado;
        size_t caixas;
        int16_t resultado;
    } casos[] = {
        {0, 3022, true, true, 0, 4},  {1, 3022, true, true, 0, 4},   {1, 2601, true, true, 0, 4},
        {0, 2601, true, true, 1, 2},  {1, 2601, true, false, 1, 2},  {1, 1205, true, false, 0, 4},
        {0, 1205, true, false, 1, 2}, {0, 3151, true, false, 1, 2},  {0, 3061, false, false, 0, 2},
        {1, 3146, true, false, 1, 2}, {0, 3008, false, false, 1, 2}, {1, 3218, false, true, 1, 2},
    };
    for (const Caso& c : casos) {
        host.boxes.clear();
        carregar(c.tipo, c.numero);
        int16_t r = camada.Erro_Tratar(c.mostrar, "R", "", false, c.linkDuplicado, true);
        EXPECT_EQ(host.boxes.size(), c.caixas) << c.tipo << "/" << c.numero;
        EXPECT_EQ(r, c.resultado) << c.tipo << "/" << c.numero;
        EXPECT_NE(camada.ErroDescricao.find("Ocorreu o erro " + std::to_string(c.numero)),
                  std::string::npos);
    }
}

TEST_F(ErrosTest, CaptureEmptiesPendingEditsAndClearResets) {
    camada.EDITAR_CampoValor("A", Variant(1), 1);
    carregar(0, 3022);
    EXPECT_TRUE(camada.EditarCampoValor.empty());
    EXPECT_EQ(camada.ErroNumero, 3022);
    camada.Erro_Limpar();
    EXPECT_EQ(camada.ErroNumero, 0);
    EXPECT_EQ(camada.ErroDescricao, "");
}

TEST_F(ErrosTest, DriverErrorTextIsEmptyOnAccess) {
    camada.TipoBancoDados = 0;
    EXPECT_EQ(camada.Func_Get_Error_DAO(), "");
}

}  // namespace
}  // namespace taliv
