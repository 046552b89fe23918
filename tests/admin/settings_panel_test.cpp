// The frame "CONFIGURAÇÕES": reading and sending a terminal's settings, and the reply handlers.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "panel_fixture.h"

namespace taliv::tests {
namespace {

using Names = std::vector<std::string>;

// No media toggle here: only the always-visible settings frame is used.
class SettingsFrameTest : public PanelTest {};

TEST_F(SettingsFrameTest, FrameHoldsTheSettingsControls) {
    EXPECT_EQ(Find<QGroupBox>("frame_configuracoes")->title().toStdString(), "CONFIGURAÇÕES");
    EXPECT_EQ(Find<QCheckBox>("checked_sensor_habilitado")->text().toStdString(),
              "SENSOR HABILITADO");
    EXPECT_EQ(Find<QCheckBox>("checked_sensor_ativado")->text().toStdString(), "SENSOR ATIVADO");
    EXPECT_EQ(Find<QCheckBox>("checked_audio_habilitado")->text().toStdString(),
              "ÁUDIO HABILITADO");
    EXPECT_EQ(Find<QPushButton>("button_receber_confiuracao")->text().toStdString(),
              "RECEBER CONFIGURAÇÃO");
    EXPECT_EQ(Find<QPushButton>("button_enviar_configuracao")->text().toStdString(),
              "ENVIAR CONFIGURAÇÃO");
    EXPECT_EQ(Find<QLabel>("label_volume")->text().toStdString(), "VOLUME");
    EXPECT_EQ(Find<QLabel>("label_brilho")->text().toStdString(), "BRILHO DO DISPLAY");
    // Both sliders run from 0 to 100, moving 5 per page and 1 per step.
    for (const char* name : {"slider_volume", "slider_brilho"}) {
        auto* s = Find<QSlider>(name);
        EXPECT_EQ(s->orientation(), Qt::Horizontal) << name;
        EXPECT_EQ(s->minimum(), 0) << name;
        EXPECT_EQ(s->maximum(), 100) << name;
        EXPECT_EQ(s->pageStep(), 5) << name;
        EXPECT_EQ(s->singleStep(), 1) << name;
    }
}

// The four requests go out in a fixed order, all to terminal 2. Even the success box uses the
// Exclamation icon.
TEST_F(SettingsFrameTest, ReceiveSendsFourRequestsWithTheRosterPaused) {
    Click("button_receber_confiuracao");
    EXPECT_EQ(link.names(), (Names{"StopTimer1", "tc_pedeaudiostatus", "tc_pedevolume",
                                   "tc_pedebrightness", "tc_pedesensorstatus", "StartTimer1"}));
    for (const auto& c : link.calls) {
        if (c.name.starts_with("tc_")) {
            EXPECT_EQ(c.id, 2) << c.name;
        }
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!");
    EXPECT_EQ(Boxes()[0].icon, MsgIcon::Exclamation);
}

// Each case changes the result of one operation. All six calls are still recorded, so a failing
// call does not stop the others. Only the accepted value for that kind of call gives success: 7
// for the requests, 11 for the setters. Any other value gives the failure message, and the roster
// is restarted every time.
TEST_F(SettingsFrameTest, EveryCallIsMadeAndTheCountDecidesTheMessage) {
    static const struct Case {
        const char* button;
        const char* operation;
        int32_t result;
        const char* message;
    } cases[] = {
        {"button_receber_confiuracao", "tc_pedevolume", 7, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!"},
        {"button_receber_confiuracao", "tc_pedeaudiostatus", 0, "CONFIGURAÇÃO NÃO RECEBIDA!"},
        {"button_receber_confiuracao", "tc_pedesensorstatus", 11, "CONFIGURAÇÃO NÃO RECEBIDA!"},
        {"button_receber_confiuracao", "tc_pedebrightness", 1, "CONFIGURAÇÃO NÃO RECEBIDA!"},
        {"button_enviar_configuracao", "tc_setvolume", 11, "CONFIGURAÇÃO ENVIADA COM SUCESSO!"},
        {"button_enviar_configuracao", "tc_setaudio", 0, "CONFIGURAÇÃO NÃO ENVIADA!"},
        {"button_enviar_configuracao", "tc_setbrightness", 7, "CONFIGURAÇÃO NÃO ENVIADA!"},
        {"button_enviar_configuracao", "tc_setsensor", 1, "CONFIGURAÇÃO NÃO ENVIADA!"},
    };
    for (const Case& c : cases) {
        link.calls.clear();
        link.results = {{c.operation, c.result}};
        console.recordingHost.boxes.clear();
        Click(c.button);
        EXPECT_EQ(link.calls.size(), 6u) << c.operation;  // four calls inside the pause
        ASSERT_EQ(Boxes().size(), 1u) << c.operation;
        EXPECT_EQ(Boxes()[0].text, c.message) << c.operation << " = " << c.result;
        EXPECT_EQ(Boxes()[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(console.timer1Active);
    }
}

// The sensor value sent is the enabled box, so the result is the same whether the active box is
// checked or not. Unchecked sends 0 and checked sends 1.
TEST_F(SettingsFrameTest, SendPushesTheFourValuesButNeverTheActiveSensor) {
    Find<QCheckBox>("checked_audio_habilitado")->setChecked(true);
    Find<QCheckBox>("checked_sensor_habilitado")->setChecked(false);
    Find<QCheckBox>("checked_sensor_ativado")->setChecked(true);
    Find<QSlider>("slider_volume")->setValue(37);
    Find<QSlider>("slider_brilho")->setValue(80);
    Click("button_enviar_configuracao");

    auto sent = [&] {
        std::vector<std::pair<std::string, int32_t>> v;
        for (const auto& c : link.calls) {
            if (c.name.starts_with("tc_"))
                v.push_back({c.name, c.numbers.at(0)});
        }
        return v;
    };
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"tc_setaudio", 1}, {"tc_setvolume", 37}, {"tc_setsensor", 0}, {"tc_setbrightness", 80}};
    EXPECT_EQ(sent(), expected);

    link.calls.clear();
    Find<QCheckBox>("checked_sensor_ativado")->setChecked(false);
    Click("button_enviar_configuracao");
    EXPECT_EQ(sent(), expected);
}

// A partially checked box counts as enabled and sends 1.
TEST_F(SettingsFrameTest, PartiallyCheckedBoxesSendOne) {
    for (const char* name : {"checked_audio_habilitado", "checked_sensor_habilitado"}) {
        auto* box = Find<QCheckBox>(name);
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
    Click("button_enviar_configuracao");
    for (const auto& c : link.calls) {
        if (c.name == "tc_setaudio" || c.name == "tc_setsensor") {
            EXPECT_EQ(c.numbers.at(0), 1) << c.name;
        }
    }
}

// Only bits 0 and 8 are read. 512 sets neither box, and 0x301 sets both despite its extra bit 9.
TEST_F(SettingsFrameTest, SensorWordCarriesActiveInBit0AndEnabledInBit8) {
    static const struct {
        int32_t word;
        bool active, enabled;
    } cases[] = {{257, true, true}, {256, false, true},  {1, true, false},
                 {0, false, false}, {512, false, false}, {0x301, true, true}};
    auto* active = Find<QCheckBox>("checked_sensor_ativado");
    auto* enabled = Find<QCheckBox>("checked_sensor_habilitado");
    for (const auto& c : cases) {
        link.sensor = c.word;
        panel.ConfigSensor();
        EXPECT_EQ(active->isChecked(), c.active) << c.word;
        EXPECT_EQ(enabled->isChecked(), c.enabled) << c.word;
    }
}

// Each box starts in the opposite state, so each handler must actually set it. Only exactly 1
// checks it; 257 and negative values do not.
TEST_F(SettingsFrameTest, AudioIsCheckedOnlyForStatusOne) {
    auto* audio = Find<QCheckBox>("checked_audio_habilitado");
    for (auto [status, checked] :
         {std::pair<int16_t, bool>{1, true}, {2, false}, {0, false}, {-1, false}, {257, false}}) {
        audio->setChecked(!checked);
        link.audio = status;
        panel.ConfigAudio();
        EXPECT_EQ(audio->isChecked(), checked) << status;
    }
}

// The handlers ask about terminal 5, which is selected when the reply arrives, not terminal 2,
// which sent the requests. They also make no StopTimer1 or StartTimer1 calls.
TEST_F(SettingsFrameTest, RepliesReadTheTerminalSelectedWhenTheyArrive) {
    Click("button_receber_confiuracao");
    console.terminal = 5;  // the operator picked another line before the answers came
    link.calls.clear();
    link.volume = 42;
    link.brightness = 9;
    panel.ConfigVolume();
    panel.ConfigContraste();
    EXPECT_EQ(Find<QSlider>("slider_volume")->value(), 42);
    EXPECT_EQ(Find<QSlider>("slider_brilho")->value(), 9);
    ASSERT_EQ(link.names(), (Names{"tc_getvolume", "tc_getbrightness"}));  // no roster pause
    EXPECT_EQ(link.calls[0].id, 5);
    EXPECT_EQ(link.calls[1].id, 5);
}

}  // namespace
}  // namespace taliv::tests
