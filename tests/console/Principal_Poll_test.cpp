// Replies of the terminals handed to the settings panel of the tab "Configuração", and the
// operator's key for its media commands.
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::Contains;

class RespostasTeste : public JanelaTeste {
  protected:
    void SetUp() override {
        JanelaTeste::SetUp();
        carregar();
        link.usar(0, "10.0.0.1");
        link.usar(1, "10.0.0.2");
        janela->RefreshRoster();
        roster()->setCurrentRow(1);
        janela->RefreshRoster();
        link.chamadas.clear();
    }
    void responder(uint8_t codigo) {
        link.responder(codigo, /*id of another terminal*/ 7);
        janela->PollEvents();
    }
};

TEST_F(RespostasTeste, SettingsRepliesFillTheControlsOfTheSelectedTerminal) {
    link.volume = 35;
    link.brilho = 80;
    link.audio = 1;
    link.sensor = 257;
    for (uint8_t codigo : {179, 183, 175, 171})
        responder(codigo);

    EXPECT_EQ(controle<QSlider>("slider_volume")->value(), 35);
    EXPECT_EQ(controle<QSlider>("slider_brilho")->value(), 80);
    EXPECT_TRUE(controle<QCheckBox>("checked_audio_habilitado")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>("checked_sensor_habilitado")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>("checked_sensor_ativado")->isChecked());
    // The handlers address the selected terminal, not the id that came with the reply.
    EXPECT_THAT(link.chamadas, Contains("tc_getvolume 2"));
    EXPECT_THAT(link.chamadas, Contains("tc_getsensorstatus 2"));
}

TEST_F(RespostasTeste, MediaListReplyLogsTheListAndRestartsTheRoster) {
    link.midias = std::string("INT_MEM\\promo.jpg") + std::string(200, '\0');
    responder(98);
    EXPECT_NE(janela->TextoLog().find("\r\nLISTA DE MÍDIAS\r\nINT_MEM\\promo.jpg"),
              std::string::npos)
        << janela->TextoLog();
    EXPECT_TRUE(janela->Timer1()->isActive());
}

TEST_F(RespostasTeste, MediaShownNoticeOnlyAfterAShowRequest) {
    responder(167);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(RespostasTeste, PanelSitsInTheConfigurationTabWithButtonFaceFrames) {
    QWidget* aba = painel()->widget(1);
    auto* audio = controle<QCheckBox>("checked_audio_habilitado");
    EXPECT_TRUE(aba->isAncestorOf(audio));
    EXPECT_TRUE(audio->autoFillBackground());
    EXPECT_EQ(audio->palette().color(QPalette::Window), janela->palette().color(QPalette::Button));
}

TEST_F(RespostasTeste, F2TogglesTheMediaCommands) {
    auto* listar = controle<QPushButton>("button_listar_midias");
    ASSERT_TRUE(listar->isHidden());
    janela->Form_KeyUp(113, 0);
    EXPECT_FALSE(listar->isHidden());
    janela->Form_KeyUp(113, 0);
    EXPECT_TRUE(listar->isHidden());
    EXPECT_EQ(janela->height(), 388);  // the settings panel itself stays as it was
}

}  // namespace
}  // namespace taliv::tests
