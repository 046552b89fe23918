// The frame "CONFIGURAÇÕES": reading and sending a terminal's settings, and the reply handlers.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "panel_fixture.h"

namespace taliv::tests {
namespace {

using Nomes = std::vector<std::string>;

class Configuracoes : public PainelTeste {};

TEST_F(Configuracoes, FrameHoldsTheSettingsControls) {
    EXPECT_EQ(Achar<QGroupBox>("frame_configuracoes")->title().toStdString(), "CONFIGURAÇÕES");
    EXPECT_EQ(Achar<QCheckBox>("checked_sensor_habilitado")->text().toStdString(),
              "SENSOR HABILITADO");
    EXPECT_EQ(Achar<QCheckBox>("checked_sensor_ativado")->text().toStdString(), "SENSOR ATIVADO");
    EXPECT_EQ(Achar<QCheckBox>("checked_audio_habilitado")->text().toStdString(),
              "ÁUDIO HABILITADO");
    EXPECT_EQ(Achar<QPushButton>("button_receber_confiuracao")->text().toStdString(),
              "RECEBER CONFIGURAÇÃO");
    EXPECT_EQ(Achar<QPushButton>("button_enviar_configuracao")->text().toStdString(),
              "ENVIAR CONFIGURAÇÃO");
    EXPECT_EQ(Achar<QLabel>("label_volume")->text().toStdString(), "VOLUME");
    EXPECT_EQ(Achar<QLabel>("label_brilho")->text().toStdString(), "BRILHO DO DISPLAY");
    for (const char* nome : {"slider_volume", "slider_brilho"}) {
        auto* s = Achar<QSlider>(nome);
        EXPECT_EQ(s->orientation(), Qt::Horizontal) << nome;
        EXPECT_EQ(s->minimum(), 0) << nome;
        EXPECT_EQ(s->maximum(), 100) << nome;
        EXPECT_EQ(s->pageStep(), 5) << nome;
        EXPECT_EQ(s->singleStep(), 1) << nome;
    }
}

TEST_F(Configuracoes, ReceiveSendsFourRequestsWithTheRosterPaused) {
    Clicar("button_receber_confiuracao");
    EXPECT_EQ(link.Nomes(), (Nomes{"PararTimer1", "tc_pedeaudiostatus", "tc_pedevolume",
                                   "tc_pedebrightness", "tc_pedesensorstatus", "IniciarTimer1"}));
    for (const auto& c : link.chamadas) {
        if (c.nome.starts_with("tc_")) {
            EXPECT_EQ(c.id, 2) << c.nome;
        }
    }
    ASSERT_EQ(Caixas().size(), 1u);
    EXPECT_EQ(Caixas()[0].text, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!");
    EXPECT_EQ(Caixas()[0].icon, MsgIcon::Exclamation);
}

TEST_F(Configuracoes, EveryCallIsMadeAndTheCountDecidesTheMessage) {
    static const struct Caso {
        const char* botao;
        const char* operacao;
        int32_t resultado;
        const char* mensagem;
    } casos[] = {
        {"button_receber_confiuracao", "tc_pedevolume", 7, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!"},
        {"button_receber_confiuracao", "tc_pedeaudiostatus", 0, "CONFIGURAÇÃO NÃO RECEBIDA!"},
        {"button_receber_confiuracao", "tc_pedesensorstatus", 11, "CONFIGURAÇÃO NÃO RECEBIDA!"},
        {"button_receber_confiuracao", "tc_pedebrightness", 1, "CONFIGURAÇÃO NÃO RECEBIDA!"},
        {"button_enviar_configuracao", "tc_setvolume", 11, "CONFIGURAÇÃO ENVIADA COM SUCESSO!"},
        {"button_enviar_configuracao", "tc_setaudio", 0, "CONFIGURAÇÃO NÃO ENVIADA!"},
        {"button_enviar_configuracao", "tc_setbrightness", 7, "CONFIGURAÇÃO NÃO ENVIADA!"},
        {"button_enviar_configuracao", "tc_setsensor", 1, "CONFIGURAÇÃO NÃO ENVIADA!"},
    };
    for (const Caso& c : casos) {
        link.chamadas.clear();
        link.resultados = {{c.operacao, c.resultado}};
        console.hostGravador.boxes.clear();
        Clicar(c.botao);
        EXPECT_EQ(link.chamadas.size(), 6u) << c.operacao;  // four calls inside the pause
        ASSERT_EQ(Caixas().size(), 1u) << c.operacao;
        EXPECT_EQ(Caixas()[0].text, c.mensagem) << c.operacao << " = " << c.resultado;
        EXPECT_EQ(Caixas()[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(console.timer1Ativo);
    }
}

TEST_F(Configuracoes, SendPushesTheFourValuesButNeverTheActiveSensor) {
    Achar<QCheckBox>("checked_audio_habilitado")->setChecked(true);
    Achar<QCheckBox>("checked_sensor_habilitado")->setChecked(false);
    Achar<QCheckBox>("checked_sensor_ativado")->setChecked(true);
    Achar<QSlider>("slider_volume")->setValue(37);
    Achar<QSlider>("slider_brilho")->setValue(80);
    Clicar("button_enviar_configuracao");

    auto enviados = [&] {
        std::vector<std::pair<std::string, int32_t>> v;
        for (const auto& c : link.chamadas) {
            if (c.nome.starts_with("tc_"))
                v.push_back({c.nome, c.valores.at(0)});
        }
        return v;
    };
    const std::vector<std::pair<std::string, int32_t>> esperado = {
        {"tc_setaudio", 1}, {"tc_setvolume", 37}, {"tc_setsensor", 0}, {"tc_setbrightness", 80}};
    EXPECT_EQ(enviados(), esperado);

    link.chamadas.clear();
    Achar<QCheckBox>("checked_sensor_ativado")->setChecked(false);
    Clicar("button_enviar_configuracao");
    EXPECT_EQ(enviados(), esperado);
}

TEST_F(Configuracoes, PartiallyCheckedBoxesSendOne) {
    for (const char* nome : {"checked_audio_habilitado", "checked_sensor_habilitado"}) {
        auto* box = Achar<QCheckBox>(nome);
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
    Clicar("button_enviar_configuracao");
    for (const auto& c : link.chamadas) {
        if (c.nome == "tc_setaudio" || c.nome == "tc_setsensor") {
            EXPECT_EQ(c.valores.at(0), 1) << c.nome;
        }
    }
}

TEST_F(Configuracoes, SensorWordCarriesActiveInBit0AndEnabledInBit8) {
    static const struct {
        int32_t palavra;
        bool ativado, habilitado;
    } casos[] = {{257, true, true}, {256, false, true},  {1, true, false},
                 {0, false, false}, {512, false, false}, {0x301, true, true}};
    auto* ativado = Achar<QCheckBox>("checked_sensor_ativado");
    auto* habilitado = Achar<QCheckBox>("checked_sensor_habilitado");
    for (const auto& c : casos) {
        link.sensor = c.palavra;
        painel.ConfigSensor();
        EXPECT_EQ(ativado->isChecked(), c.ativado) << c.palavra;
        EXPECT_EQ(habilitado->isChecked(), c.habilitado) << c.palavra;
    }
}

TEST_F(Configuracoes, AudioIsCheckedOnlyForStatusOne) {
    auto* audio = Achar<QCheckBox>("checked_audio_habilitado");
    for (auto [status, marcado] :
         {std::pair<int16_t, bool>{1, true}, {2, false}, {0, false}, {-1, false}, {257, false}}) {
        audio->setChecked(!marcado);
        link.audio = status;
        painel.ConfigAudio();
        EXPECT_EQ(audio->isChecked(), marcado) << status;
    }
}

TEST_F(Configuracoes, RepliesReadTheTerminalSelectedWhenTheyArrive) {
    Clicar("button_receber_confiuracao");
    console.terminal = 5;  // the operator picked another line before the answers came
    link.chamadas.clear();
    link.volume = 42;
    link.brilho = 9;
    painel.ConfigVolume();
    painel.ConfigContraste();
    EXPECT_EQ(Achar<QSlider>("slider_volume")->value(), 42);
    EXPECT_EQ(Achar<QSlider>("slider_brilho")->value(), 9);
    ASSERT_EQ(link.Nomes(), (Nomes{"tc_getvolume", "tc_getbrightness"}));  // no roster pause
    EXPECT_EQ(link.chamadas[0].id, 5);
    EXPECT_EQ(link.chamadas[1].id, 5);
}

}  // namespace
}  // namespace taliv::tests
