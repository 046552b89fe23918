// The playlist editors frm_Configuracao_Midia and frm_Configuracao_Sensor.
#include <QLabel>
#include <QLineEdit>

#include "panel_fixture.h"

namespace taliv::tests {
namespace {

using Nomes = std::vector<std::string>;

const std::string kFeijoada = "|INT_MEM\\\\480x272_feijoada.bmp|1|1|";
const std::string kChickenCurry = "|INT_MEM\\\\480x272_chickencurry.bmp|1|1|";

struct ModeloEsperado {
    const char* abridor;
    const char* janela;
    const char* titulo;
    const char* caixa;  // prefix of the line boxes
    const char* botao;
    int altura;
    Nomes textosIniciais;
    const char* arquivo;
    const char* envio;
    const char* sucesso;
    const char* falha;
};

const ModeloEsperado kModelos[] = {
    {"Abrir_Tela_Midia",
     "frm_Configuracao_Midia",
     "Configuração de mídia",
     "midia",
     "button_enviar_playlist",
     207,
     {kFeijoada, kChickenCurry, "", ""},
     "SlideShow.txt",
     "tc_sendmediaconf",
     "ARQUIVO DE CONFIGURAÇÃO DE MÍDIA ENVIADO COM SUCESSO!",
     "ARQUIVO DE CONFIGURAÇÃO DE MÍDIA NÃO ENVIADO!"},
    {"Abrir_Tela_Sensor",
     "frm_Configuracao_Sensor",
     "Configuração do sensor de presença",
     "sensor",
     "button_enviar_sensor",
     208,
     {kFeijoada, "", "", ""},
     "MySensorListShow.txt",
     "tc_sendpresencesensorconf",
     "ARQUIVO DE CONFIGURAÇÃO DE SENSOR DE PRESENÇA ENVIADO COM SUCESSO!",
     "ARQUIVO DE CONFIGURAÇÃO DE SENSOR DE PRESENÇA NÃO ENVIADO!"},
};

class Playlist : public PainelTeste {
  protected:
    void SetUp() override {
        PainelTeste::SetUp();
        painel.AlternarComandosMidia();
    }

    QWidget* Abrir(const ModeloEsperado& m) {
        Clicar(m.abridor);
        QWidget* janela = Janela(m.janela);
        EXPECT_NE(janela, nullptr) << m.janela;
        return janela;
    }

    QLineEdit* Caixa(QWidget* janela, const ModeloEsperado& m, int n) {
        return Achar<QLineEdit>((std::string(m.caixa) + std::to_string(n)).c_str(), janela);
    }

    void Preencher(QWidget* janela, const ModeloEsperado& m, const Nomes& textos) {
        for (int i = 0; i < 4; ++i)
            Caixa(janela, m, i + 1)->setText(QString::fromStdString(textos[i]));
    }

    std::string Playlist8001(std::size_t n) const {
        return std::string(link.playlistRecebida.begin(), link.playlistRecebida.begin() + n);
    }
    bool ZerosDesde(std::size_t inicio) const {
        return std::all_of(link.playlistRecebida.begin() + inicio, link.playlistRecebida.end(),
                           [](uint8_t b) { return b == 0; });
    }
};

TEST_F(Playlist, OpenersShowTheEditorsWithoutATerminalAndReuseAnOpenOne) {
    console.terminal = 0;
    for (const auto& m : kModelos) {
        QWidget* janela = Abrir(m);
        ASSERT_NE(janela, nullptr);
        EXPECT_TRUE(janela->isVisible()) << m.janela;
        EXPECT_EQ(janela->windowTitle(), QString::fromUtf8(m.titulo));
        EXPECT_EQ(janela->parentWidget(), nullptr);
        EXPECT_EQ(janela->windowModality(), Qt::NonModal);
        EXPECT_EQ(janela->size(), QSize(484, m.altura)) << m.janela;
        EXPECT_EQ(janela->minimumSize(), janela->maximumSize()) << "fixed border";
        EXPECT_FALSE(janela->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(janela->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(Achar<QLabel>("label_cabecalho", janela)->text().toStdString(),
                  "| CAMINHO DA MÍDIA | TEMPO DE EXIBIÇÃO | QUANTIDADE DE REPETIÇÃO |");
        EXPECT_EQ(Achar<QPushButton>(m.botao, janela)->text().toStdString(), "ENVIAR");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Caixa(janela, m, i + 1)->text().toStdString(), m.textosIniciais[i]);
        }

        Caixa(janela, m, 3)->setText("kept");
        janela->hide();
        EXPECT_EQ(Abrir(m), janela) << "one window per editor";
        EXPECT_TRUE(janela->isVisible());
        EXPECT_EQ(Caixa(janela, m, 3)->text().toStdString(), "kept");
    }
    EXPECT_TRUE(link.chamadas.empty());
    EXPECT_TRUE(Caixas().empty());
}

TEST_F(Playlist, SendSavesTheLinesThenSendsTheSameFileNamedWithTwoSeparators) {
    for (const auto& m : kModelos) {
        link.chamadas.clear();
        console.hostGravador.boxes.clear();
        QWidget* janela = Abrir(m);
        Clicar(janela, m.botao);

        ASSERT_EQ(link.Nomes(), (Nomes{"PararTimer1", "tc_savemedias", m.envio, "IniciarTimer1"}))
            << m.janela;
        const Chamada& gravar = link.chamadas[1];
        const Chamada& enviar = link.chamadas[2];
        EXPECT_EQ(gravar.textos, Nomes{std::string("/opt/taliv/bin\\") + m.arquivo});
        EXPECT_EQ(enviar.textos, Nomes{std::string("/opt/taliv/bin\\\\") + m.arquivo});
        EXPECT_EQ(enviar.id, 2);

        std::string esperado;
        int linhas = 0;
        for (const auto& t : m.textosIniciais) {
            if (t.empty())
                break;
            esperado += t + "\r\n";
            ++linhas;
        }
        EXPECT_EQ(gravar.valores, std::vector<int32_t>{linhas}) << m.janela;
        EXPECT_EQ(Playlist8001(esperado.size()), esperado);
        EXPECT_TRUE(ZerosDesde(esperado.size()));

        ASSERT_EQ(Caixas().size(), 1u);
        EXPECT_EQ(Caixas()[0].text, m.sucesso);
        EXPECT_EQ(Caixas()[0].icon, MsgIcon::Information);
    }
}

TEST_F(Playlist, LinesGoAsTypedUpToTheFirstEmptyBox) {
    const ModeloEsperado& m = kModelos[0];
    QWidget* janela = Abrir(m);
    static const struct {
        const char* nome;
        Nomes caixas;
        int32_t linhas;
        std::string bytes;
    } casos[] = {
        {"first box empty", {"", "|INT_MEM\\b.bmp|1|1|", "", "|x|1|1|"}, 0, ""},
        {"gap at box 3", {"|a|1|1|", "|b|2|2|", "", "|d|1|1|"}, 2, "|a|1|1|\r\n|b|2|2|\r\n"},
        {"spaces and accents",
         {" |INT_MEM\\ação.bmp| 5 |1| ", "", "", ""},
         1,
         " |INT_MEM\\a\xE7\xE3o.bmp| 5 |1| \r\n"},
    };
    for (const auto& c : casos) {
        link.chamadas.clear();
        console.hostGravador.boxes.clear();
        Preencher(janela, m, c.caixas);
        Clicar(janela, m.botao);
        ASSERT_EQ(link.chamadas.size(), 4u) << c.nome;
        EXPECT_EQ(link.chamadas[1].valores, std::vector<int32_t>{c.linhas}) << c.nome;
        EXPECT_EQ(Playlist8001(c.bytes.size()), c.bytes) << c.nome;
        EXPECT_TRUE(ZerosDesde(c.bytes.size())) << c.nome;
        ASSERT_EQ(Caixas().size(), 1u);
        EXPECT_EQ(Caixas()[0].text, m.sucesso) << c.nome;
    }
}

TEST_F(Playlist, SuccessIsShownOnlyWhenTheFileWasSavedAndSent) {
    static const struct {
        int32_t gravar, enviar;
        bool enviado;
        bool chamouEnvio;
    } casos[] = {{1, 1, true, true},
                 {0, 1, false, false},
                 {1, 0, false, true},
                 {2, 1, false, false},
                 {1, 7, false, true}};
    for (const auto& m : kModelos) {
        QWidget* janela = Abrir(m);
        for (const auto& c : casos) {
            link.chamadas.clear();
            console.hostGravador.boxes.clear();
            link.resultados = {{"tc_savemedias", c.gravar}, {m.envio, c.enviar}};
            Clicar(janela, m.botao);
            const auto nomes = link.Nomes();
            EXPECT_EQ(std::count(nomes.begin(), nomes.end(), m.envio), c.chamouEnvio ? 1 : 0)
                << m.janela << " save " << c.gravar;
            EXPECT_EQ(nomes.back(), "IniciarTimer1");
            ASSERT_EQ(Caixas().size(), 1u);
            EXPECT_EQ(Caixas()[0].text, c.enviado ? m.sucesso : m.falha)
                << m.janela << " save " << c.gravar << " send " << c.enviar;
            EXPECT_EQ(Caixas()[0].icon, c.enviado ? MsgIcon::Information : MsgIcon::Exclamation);
        }
    }
}

TEST_F(Playlist, LinesThatDoNotFitTheBufferAreRefusedAndNothingIsCalled) {
    const ModeloEsperado& m = kModelos[1];
    QWidget* janela = Abrir(m);
    Preencher(janela, m,
              {std::string(4000, 'a'), std::string(3000, 'b'), std::string(995, 'c'), "d"});
    Clicar(janela, m.botao);
    EXPECT_EQ(link.Nomes(), (Nomes{"PararTimer1", "IniciarTimer1"}));
    ASSERT_EQ(Caixas().size(), 1u);
    EXPECT_EQ(Caixas()[0].text, "A LINHA 4 NÃO CABE NO ARQUIVO DE CONFIGURAÇÃO! NADA FOI ENVIADO.");
    EXPECT_EQ(Caixas()[0].icon, MsgIcon::Exclamation);
}

}  // namespace
}  // namespace taliv::tests
