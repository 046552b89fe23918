// The composed error message and its classification: which box, which buttons, which result,
// and when the program ends.
#include <gtest/gtest.h>

#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"

namespace taliv {
namespace {

// No file or transport is used here. load sets the engine kind and hands a RuntimeError to
// Erro_Carregar; Erro_Tratar then composes and classifies it. The default description lets tests
// that care only about the number omit it.
class ErrorsTest : public ::testing::Test {
  protected:
    void load(int32_t kind, int32_t number, const std::string& description = "descrição") {
        layer.TipoBancoDados = kind;
        layer.Erro_Carregar(RuntimeError(number, description, "teste"));
    }
    RecordingHost host;
    dao::Engine engine{host, "R$ "};
    // Declared after host and engine, whose references it takes, so C++ member order constructs
    // both of them first.
    Camada_BaseDados layer{host, engine, ProgramPaths{}};
};

// The composed text is the sentence with the engine name, the description, an advice line and the
// routine name in parentheses. The result is 2, shown in one OK box titled host.title.
// ErroDescricao and ErroNumero keep the same text and number afterwards.
TEST_F(ErrorsTest, DuplicateOnAccessShowsOneComposedBox) {
    load(0, 3022, "O índice está duplicado.");
    int16_t r =
        layer.Erro_Tratar(true, "Camada_BaseDados.COMANDO_Executar", "", false, false, true);
    const std::string expected =
        "Ocorreu o erro 3022 na base de dados (Access). O índice está duplicado.\r\n\r\n"
        "A movimentação não foi efetuada. Você deve refazer a operação.\r\n"
        "(Camada_BaseDados.COMANDO_Executar)";
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, expected);
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.boxes[0].buttons, MsgButtons::OK);
    EXPECT_EQ(host.boxes[0].title, host.title);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(layer.ErroDescricao, expected);
    EXPECT_EQ(layer.ErroNumero, 3022);
}

TEST_F(ErrorsTest, DetailUpdateWordingAndPlainEnding) {
    load(1, 8152, "String or binary data would be truncated.");
    // The fourth argument true adds "ATUALIZAÇÃO" to the sentence, and the sixth false leaves out
    // the advice line. The detail is appended as given. A blank routine name ends the text with a
    // bare "\r\n" instead of "(name)". With show false, no box appears.
    layer.Erro_Tratar(false, "  ", "\r\n(8152-x)", true, false, false);
    EXPECT_EQ(layer.ErroDescricao,
              "Ocorreu o erro 8152 na ATUALIZAÇÃO da base de dados (SQL Server). String or binary "
              "data would be truncated.\r\n\r\n\r\n(8152-x)\r\n");
    EXPECT_TRUE(host.boxes.empty());

    load(0, 3061, "d");
    // A blank detail "   " adds nothing, and routine "R" closes the text with "(R)".
    layer.Erro_Tratar(false, "R", "   ", false, false, false);
    EXPECT_EQ(layer.ErroDescricao, "Ocorreu o erro 3061 na base de dados (Access). d\r\n\r\n(R)");
}

// For the busy number 3260 a box appears even with show false. The busy sentence comes first, the
// icon is an exclamation and the buttons are Retry/Cancel. The result is the chosen answer cast to
// int16_t.
TEST_F(ErrorsTest, BusyAsksRetryOrCancelEvenWhenErrorsAreNotShown) {
    for (MsgAnswer answer : {MsgAnswer::Retry, MsgAnswer::Cancel}) {
        host.boxes.clear();
        host.answers = {answer};
        load(0, 3260, "Tabela bloqueada.");
        int16_t r =
            layer.Erro_Tratar(false, "Camada_BaseDados.COMANDO_Executar", "", false, false, true);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text,
                  "A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n"
                  "Ocorreu o erro 3260 na base de dados (Access). Tabela bloqueada.\r\n\r\n"
                  "A movimentação não foi efetuada. Você deve refazer a operação.\r\n"
                  "(Camada_BaseDados.COMANDO_Executar)");
        EXPECT_EQ(host.boxes[0].buttons, MsgButtons::RetryCancel);
        EXPECT_EQ(host.boxes[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(r, static_cast<int16_t>(answer));
    }
}

// On engine 1, numbers 3151 and 10054 show one critical box with the spaced title. The box adds
// the connection line and the closing sentence, then Erro_Tratar throws ProgramEnded instead of
// returning.
TEST_F(ErrorsTest, LostServerConnectionEndsTheProgram) {
    for (int32_t number : {3151, 10054}) {
        host.boxes.clear();
        load(1, number, "Falha na conexão ODBC.");
        EXPECT_THROW(
            layer.Erro_Tratar(true, "Camada_BaseDados.CONSULTA_Carregar", "", false, false, true),
            ProgramEnded);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].title, "A T E N Ç Ã O");
        EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
        EXPECT_EQ(host.boxes[0].text,
                  "Ocorreu o erro " + std::to_string(number) +
                      " na base de dados (SQL Server). Falha na conexão ODBC.\r\n"
                      "Não foi possível se conectar ao SQL Server.\r\n"
                      "(Camada_BaseDados.CONSULTA_Carregar)\r\n\r\nO programa será encerrado!");
    }
}

// Classification rows: engine, number, vMostrarErro, vLinkDuplicado -> boxes shown and result.
TEST_F(ErrorsTest, ClassificationTable) {
    // With the duplicate link set, 3022 on either engine and 2601 on engine 1 return 4 with no
    // box. 2601 on engine 0, or without the link, is shown and gives 2. 1205 gives 4 silently on
    // engine 1 but is shown on engine 0. 3061 with show false gives no box, while 3008 and 3218
    // show one anyway.
    struct Case {
        int32_t kind;
        int32_t number;
        bool show;
        bool duplicateLink;
        size_t boxes;
        int16_t result;
    } cases[] = {
        {0, 3022, true, true, 0, 4},  {1, 3022, true, true, 0, 4},   {1, 2601, true, true, 0, 4},
        {0, 2601, true, true, 1, 2},  {1, 2601, true, false, 1, 2},  {1, 1205, true, false, 0, 4},
        {0, 1205, true, false, 1, 2}, {0, 3151, true, false, 1, 2},  {0, 3061, false, false, 0, 2},
        {1, 3146, true, false, 1, 2}, {0, 3008, false, false, 1, 2}, {1, 3218, false, true, 1, 2},
    };
    for (const Case& c : cases) {
        host.boxes.clear();
        load(c.kind, c.number);
        int16_t r = layer.Erro_Tratar(c.show, "R", "", false, c.duplicateLink, true);
        EXPECT_EQ(host.boxes.size(), c.boxes) << c.kind << "/" << c.number;
        EXPECT_EQ(r, c.result) << c.kind << "/" << c.number;
        // Whatever the classification, ErroDescricao still holds the composed sentence with the
        // number.
        EXPECT_NE(layer.ErroDescricao.find("Ocorreu o erro " + std::to_string(c.number)),
                  std::string::npos);
    }
}

// Erro_Carregar also empties the pending EditarCampoValor pairs, so a half-built statement is not
// carried past an error. Erro_Limpar sets the number back to 0 and the description to "".
TEST_F(ErrorsTest, CaptureEmptiesPendingEditsAndClearResets) {
    layer.EDITAR_CampoValor("A", Variant(1), 1);
    load(0, 3022);
    EXPECT_TRUE(layer.EditarCampoValor.empty());
    EXPECT_EQ(layer.ErroNumero, 3022);
    layer.Erro_Limpar();
    EXPECT_EQ(layer.ErroNumero, 0);
    EXPECT_EQ(layer.ErroDescricao, "");
}

TEST_F(ErrorsTest, DriverErrorTextIsEmptyOnAccess) {
    layer.TipoBancoDados = 0;
    // Func_Get_Error_DAO gives an empty text when the engine is 0.
    EXPECT_EQ(layer.Func_Get_Error_DAO(), "");
}

}  // namespace
}  // namespace taliv
