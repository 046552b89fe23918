// Timer2 (the event poll) and Consulta (the price answer on the terminal's display).
#include <algorithm>
#include <cstring>

#include "platform/runtime_error.h"
#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

class ConsultaTeste : public JanelaTeste {
  protected:
    void SetUp() override {
        JanelaTeste::SetUp();
        janela->DefinirBuscarProduto(
            [this](const std::string& codigo, std::string& descricao, std::string& preco) {
                codigosBuscados.push_back(codigo);
                if (!encontrado)
                    return false;
                descricao = this->descricao;
                preco = this->preco;
                return true;
            });
        carregar();
        link.usar(0, "192.168.0.21");
        link.usar(1, "192.168.0.22");
        janela->RefreshRoster();
        link.chamadas.clear();
    }

    std::vector<std::string> codigosBuscados;
    bool encontrado = true;
    std::string descricao = "ARROZ TIPO 1 5KG";
    std::string preco = "R$ 21,90";
};

TEST_F(ConsultaTeste, NotFoundNotice) {
    encontrado = false;
    link.ler("7891000100103\r\n", 2);

    janela->PollEvents();

    EXPECT_THAT(link.chamadas,
                ElementsAre("tc_TemResposta", "GetSerial", "ClearDisplay 2 271", "tc_sendtext 2"));
    ASSERT_EQ(link.textos.size(), 1u);
    const RegistroTexto& r = link.textos[0].registro;
    EXPECT_EQ(r.PosX, 65);
    EXPECT_EQ(r.PosY, 100);
    EXPECT_EQ(bytes(r.Texto), "Produto n\xE3o encontrado!");
    EXPECT_EQ(bytes(r.Fonte), "Vera.ttf");
    EXPECT_EQ(r.Tamanho, 26);
    EXPECT_EQ(r.CorLetra, 260);
    EXPECT_EQ(r.CorFundo, 271);
    EXPECT_THAT(codigosBuscados, ElementsAre("7891000100103"));
    // The log names the last address of the roster, whichever terminal scanned, and the code
    // as received, its control characters made visible.
    EXPECT_TRUE(janela->TextoLog().ends_with(
        "\r\n192.168.0.22 Produto não encontrado: 7891000100103\\r\\n"))
        << janela->TextoLog();
}

TEST_F(ConsultaTeste, OneLineDescriptionAndPriceWithTheirByteLayout) {
    descricao = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    link.ler("789", 1);

    janela->PollEvents();

    ASSERT_EQ(link.textos.size(), 2u);
    const RegistroTexto& d = link.textos[0].registro;
    uint8_t raw[sizeof(RegistroTexto)];
    std::memcpy(raw, &d, sizeof raw);
    EXPECT_EQ(raw[0] | raw[1] << 8, 24);  // PosX
    EXPECT_EQ(raw[2] | raw[3] << 8, 75);  // PosY = 50 + 25
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 4), 25), descricao);
    for (int i = 4 + 25; i < 132; ++i)
        EXPECT_EQ(raw[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 132), 8), "Vera.ttf");
    for (int i = 132 + 8; i < 164; ++i)
        EXPECT_EQ(raw[i], 0) << i;
    EXPECT_EQ(raw[164] | raw[165] << 8, 26);   // Tamanho
    EXPECT_EQ(raw[166] | raw[167] << 8, 260);  // CorLetra
    EXPECT_EQ(raw[168] | raw[169] << 8, 271);  // CorFundo

    const RegistroTexto& p = link.textos[1].registro;
    EXPECT_EQ(bytes(p.Texto), "R$ 21,90");
    EXPECT_EQ(p.PosX, 180);
    EXPECT_EQ(p.PosY, 150);
    EXPECT_EQ(p.Tamanho, 38);
    EXPECT_EQ(janela->TextoLog().substr(janela->TextoLog().rfind("\r\n") + 2),
              "192.168.0.22 Enviou o código de barras: 789");
}

TEST_F(ConsultaTeste, TwoLineDescriptionKeepsFontSizeAndColoursOnLineTwo) {
    descricao = "CAMISA MASCULINA MANGA LONGA AZUL";
    preco = "R$ 1.234.567.890.123.456,78";  // 27 characters: sent whole, centred as 20
    controle<QComboBox>("combo_cor_letra_produto")->setCurrentIndex(9);
    controle<QComboBox>("combo_fonte_produto")->setCurrentIndex(13);
    controle<QLineEdit>("tamanho_produto")->setText("30");
    link.ler("1", 1);

    janela->PollEvents();

    ASSERT_EQ(link.textos.size(), 3u);
    const RegistroTexto& l1 = link.textos[0].registro;
    const RegistroTexto& l2 = link.textos[1].registro;
    const RegistroTexto& p = link.textos[2].registro;
    EXPECT_EQ(bytes(l1.Texto), "CAMISA MASCULINA MANGA");
    EXPECT_EQ(l1.PosX, 8 * (28 - 22));
    EXPECT_EQ(l1.PosY, 50);
    EXPECT_EQ(bytes(l2.Texto), "LONGA AZUL");
    EXPECT_EQ(l2.PosX, 8 * (28 - 10));
    EXPECT_EQ(l2.PosY, 100);
    for (const RegistroTexto* linha : {&l1, &l2}) {
        EXPECT_EQ(bytes(linha->Fonte), "DejaVuSansMono.ttf");
        EXPECT_EQ(linha->Tamanho, 30);
        EXPECT_EQ(linha->CorLetra, 265);
        EXPECT_EQ(linha->CorFundo, 271);
    }
    EXPECT_EQ(bytes(p.Texto), preco);
    EXPECT_EQ(p.PosX, 0);
    EXPECT_EQ(bytes(p.Fonte), "Vera.ttf");
    EXPECT_EQ(p.Tamanho, 38);
    EXPECT_EQ(p.CorLetra, 260);
}

TEST_F(ConsultaTeste, EmptyPriceAtX300AndAccentsInCp1252) {
    descricao = "PÃO FRANCÊS";
    preco = "";
    janela->Consulta("2", 1);

    ASSERT_EQ(link.textos.size(), 2u);
    EXPECT_EQ(bytes(link.textos[0].registro.Texto), "P\xC3O FRANC\xCAS");
    EXPECT_EQ(link.textos[0].registro.PosX, 8 * (28 - 11));
    EXPECT_EQ(bytes(link.textos[1].registro.Texto), "");
    EXPECT_EQ(link.textos[1].registro.PosX, 300);
}

TEST_F(ConsultaTeste, ListWithoutChoiceGivesColourZero) {
    controle<QComboBox>("combo_cor_fundo_preco")->setCurrentIndex(-1);
    janela->Consulta("3", 1);
    ASSERT_EQ(link.textos.size(), 2u);
    EXPECT_EQ(link.textos[1].registro.CorFundo, 0);
}

TEST_F(ConsultaTeste, ErrorsAreTrappedAndLogged) {
    const struct {
        std::function<void()> preparar;
        std::string linha;
        size_t textosEnviados;
    } casos[] = {
        {[this] { controle<QLineEdit>("posY_produto")->setText("abc"); },
         "192.168.0.22 Ocorreu o erro 13 - " + errorDescription(13) + " - Principal.Consulta", 0},
        {[this] { controle<QLineEdit>("posY_produto")->setText("32760"); },
         "192.168.0.22 Ocorreu o erro 6 - " + errorDescription(6) + " - Principal.Consulta", 0},
        {[this] { controle<QLineEdit>("posY_preco")->setText(""); },
         "192.168.0.22 Ocorreu o erro 13 - " + errorDescription(13) + " - Principal.Consulta", 1},
        {[this] {
             janela->DefinirBuscarProduto(
                 [](const std::string&, std::string&, std::string&) -> bool {
                     throw RuntimeError(3146, "ODBC--falha na chamada.", "Camada_BaseDados");
                 });
         },
         "192.168.0.22 Ocorreu o erro 3146 - ODBC--falha na chamada. - Principal.Consulta", 0},
    };
    for (const auto& caso : casos) {
        link.textos.clear();
        link.chamadas.clear();
        caso.preparar();
        janela->Consulta("789", 1);
        EXPECT_EQ(janela->TextoLog().substr(janela->TextoLog().rfind("\r\n") + 2), caso.linha);
        EXPECT_EQ(link.chamadas.front(), "ClearDisplay 1 271");
        EXPECT_EQ(link.textos.size(), caso.textosEnviados) << caso.linha;
        controle<QLineEdit>("posY_produto")->setText("50");
        controle<QLineEdit>("posY_preco")->setText("150");
    }
}

// With a library that takes an answer's texts in one piece.
class ConsultaEmLoteTeste : public ConsultaTeste {
  protected:
    void SetUp() override {
        link.ligarTextosEmLote();
        ConsultaTeste::SetUp();
    }
};

TEST_F(ConsultaEmLoteTeste, TheTerminalGetsTheSameRecordsInOneCall) {
    descricao = "TOALHA DE BANHO GIGANTE 100% ALGODAO EGIPCIO";
    janela->Consulta("789", 1);
    EXPECT_THAT(link.chamadas, ElementsAre("ClearDisplay 1 271", "tc_sendtexts 1 3"));
    std::vector<std::string> textos;
    for (const TextoEnviado& enviado : link.textos) {
        const auto* bytes = reinterpret_cast<const char*>(enviado.registro.Texto);
        textos.emplace_back(bytes, strnlen(bytes, sizeof enviado.registro.Texto));
    }
    EXPECT_THAT(textos, ElementsAre("TOALHA DE BANHO GIGANTE", "100% ALGODAO EGIPCIO", "R$ 21,90"));

    // An answer that ends on an error still sends the texts that were ready.
    link.textos.clear();
    link.chamadas.clear();
    controle<QLineEdit>("posY_preco")->setText("");
    janela->Consulta("789", 1);
    EXPECT_THAT(link.chamadas, ElementsAre("ClearDisplay 1 271", "tc_sendtexts 1 2"));
}

TEST_F(ConsultaTeste, ReplyIsHandledBeforeTheScannedCode) {
    std::vector<size_t> caixasAoLimpar;
    link.aoLimparDisplay = [&] { caixasAoLimpar.push_back(host.boxes.size()); };
    link.responder(187);
    link.ler("789");

    janela->PollEvents();

    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "MEMÓRIA INTERNA APAGADA COM SUCESSO!");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Information);
    EXPECT_FALSE(host.boxes[0].waited) << "a notice of the poll does not hold the answers";
    EXPECT_THAT(caixasAoLimpar, ElementsAre(1u));
}

// A box raised while a scan is answered (the database layer's error or busy question) does not
// wait for a click: the default button answers and the next scans are answered.
TEST_F(ConsultaTeste, BoxesRaisedWhileAnsweringDoNotWait) {
    host.answers.push_back(MsgAnswer::Retry);  // a click that never comes in time
    std::vector<MsgAnswer> respostas;
    janela->DefinirBuscarProduto([&](const std::string& codigo, std::string&, std::string&) {
        codigosBuscados.push_back(codigo);
        respostas.push_back(static_cast<Host&>(host).messageBox(
            "A base de dados está ocupada!", MsgIcon::Exclamation, MsgButtons::RetryCancel));
        return false;
    });
    link.ler("1", 1);
    link.ler("2", 2);
    janela->PollEvents();
    janela->PollEvents();

    EXPECT_THAT(codigosBuscados, ElementsAre("1", "2"));
    EXPECT_THAT(respostas, ElementsAre(MsgAnswer::Cancel, MsgAnswer::Cancel));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_FALSE(host.boxes[0].waited);
    EXPECT_EQ(link.textos.back().id, 2);
    EXPECT_TRUE(static_cast<Host&>(host).boxesWait()) << "outside the poll boxes wait again";
}

// What a terminal sends is shown escaped on the panel (and standard output), never as new
// lines or terminal controls, while the lookup gets the code as Consulta cleans it.
TEST_F(ConsultaTeste, PeerTextIsShownEscapedAndLookedUpAsReceived) {
    const struct {
        bool achado;
        std::string bytes;
        std::string buscado;
        std::string linha;
    } casos[] = {
        {false, "12\r\nSERVIDOR INICIALIZADO COM SUCESSO!", "12SERVIDOR INICIALIZADO COM SUCESSO!",
         "192.168.0.22 Produto não encontrado: 12\\r\\nSERVIDOR INICIALIZADO COM SUCESSO!"},
        {true, "\x1b]0;x\x07\x1b[2J7891\t", "\x1b]0;x\x07\x1b[2J7891\t",
         "192.168.0.22 Enviou o código de barras: \\x1b]0;x\\x07\\x1b[2J7891\\t"},
        {false,
         "\x85\x81"
         "C:\\x",
         "…\u0081C:\\x", "192.168.0.22 Produto não encontrado: …\\x81C:\\x"},
    };
    for (const auto& caso : casos) {
        encontrado = caso.achado;
        codigosBuscados.clear();
        const std::string antes = janela->TextoLog();
        const auto linhas = std::count(antes.begin(), antes.end(), '\n');
        link.ler(caso.bytes);
        janela->PollEvents();
        ASSERT_THAT(codigosBuscados, ElementsAre(caso.buscado)) << caso.linha;
        const std::string log = janela->TextoLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), linhas + 1) << log;
        EXPECT_EQ(log.substr(log.rfind("\r\n") + 2), caso.linha);
    }
}

TEST_F(ConsultaTeste, NoticesOfTheReplyCodesUnknownCodesDropped) {
    const struct {
        uint8_t codigo;
        const char* aviso;  // nullptr: nothing shown
    } casos[] = {{185, "MÍDIA LOCAL EXCLUÍDA COM SUCESSO!"},
                 {187, "MEMÓRIA INTERNA APAGADA COM SUCESSO!"},
                 {0, nullptr},
                 {99, nullptr},
                 {255, nullptr}};
    for (const auto& caso : casos) {
        host.boxes.clear();
        const std::string log = janela->TextoLog();
        link.responder(caso.codigo);
        janela->PollEvents();
        if (caso.aviso == nullptr) {
            EXPECT_TRUE(host.boxes.empty()) << int(caso.codigo);
        } else {
            ASSERT_EQ(host.boxes.size(), 1u) << int(caso.codigo);
            EXPECT_EQ(host.boxes[0].text, caso.aviso);
            EXPECT_EQ(host.boxes[0].icon, MsgIcon::Information);
        }
        EXPECT_EQ(janela->TextoLog(), log) << int(caso.codigo);
    }
    EXPECT_TRUE(link.respostas.empty());
}

TEST_F(ConsultaTeste, CodeBytesDecodedAsAnsiAtMost256WithoutZero) {
    encontrado = false;
    link.ler("AB\xC7\x80 1");         // bytes above 127: Windows-1252 characters
    link.ler(std::string(256, '9'));  // no zero byte at all
    janela->PollEvents();
    janela->PollEvents();
    EXPECT_THAT(codigosBuscados, ElementsAre("ABÇ€ 1", std::string(256, '9')));
}

TEST_F(ConsultaTeste, OneCodePerTickAndNestedTicksReturnAtOnce) {
    encontrado = false;
    link.ler("1", 1);
    link.ler("2", 2);
    int aninhados = 0;
    link.aoLimparDisplay = [&] {
        // A routine that lets window events run: a further tick starts inside this one.
        if (aninhados++ == 0)
            janela->PollEvents();
    };

    janela->PollEvents();
    EXPECT_THAT(codigosBuscados, ElementsAre("1"));
    EXPECT_EQ(link.codigos.size(), 1u);

    janela->PollEvents();
    EXPECT_THAT(codigosBuscados, ElementsAre("1", "2"));
    EXPECT_EQ(link.textos.back().id, 2);
}

TEST_F(ConsultaTeste, IdleTickCostsTwoCalls) {
    janela->PollEvents();
    EXPECT_THAT(link.chamadas, ElementsAre("tc_TemResposta", "GetSerial"));
}

}  // namespace
}  // namespace taliv::tests
