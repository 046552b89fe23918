// Replies of the terminals handed to the settings panel of the tab "Configuração", and the
// operator's key for its media commands.
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::Contains;

class RepliesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        load();
        link.use(0, "10.0.0.1");
        link.use(1, "10.0.0.2");
        window->RefreshRoster();
        roster()->setCurrentRow(1);
        window->RefreshRoster();
        link.calls.clear();
    }
    void reply(uint8_t code) {
        link.reply(code, /*id of another terminal*/ 7);
        window->PollEvents();
    }
};

TEST_F(RepliesTest, SettingsRepliesFillTheControlsOfTheSelectedTerminal) {
    link.volume = 35;
    link.brightness = 80;
    link.audio = 1;
    link.sensor = 257;
    for (uint8_t code : {179, 183, 175, 171})
        reply(code);

    EXPECT_EQ(control<QSlider>("slider_volume")->value(), 35);
    EXPECT_EQ(control<QSlider>("slider_brilho")->value(), 80);
    EXPECT_TRUE(control<QCheckBox>("checked_audio_habilitado")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("checked_sensor_habilitado")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("checked_sensor_ativado")->isChecked());
    // The handlers address the selected terminal, not the id that came with the reply.
    EXPECT_THAT(link.lines(), Contains("tc_getvolume 2"));
    EXPECT_THAT(link.lines(), Contains("tc_getsensorstatus 2"));
}

TEST_F(RepliesTest, MediaListReplyLogsTheListAndRestartsTheRoster) {
    link.mediaList = std::string("INT_MEM\\promo.jpg") + std::string(200, '\0');
    reply(98);
    EXPECT_NE(window->LogText().find("\r\nLISTA DE MÍDIAS\r\nINT_MEM\\promo.jpg"),
              std::string::npos)
        << window->LogText();
    EXPECT_TRUE(window->Timer1()->isActive());
}

TEST_F(RepliesTest, MediaShownNoticeOnlyAfterAShowRequest) {
    reply(167);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(RepliesTest, PanelSitsInTheConfigurationTabWithButtonFaceFrames) {
    QWidget* tab = panel()->widget(1);
    auto* audio = control<QCheckBox>("checked_audio_habilitado");
    EXPECT_TRUE(tab->isAncestorOf(audio));
    EXPECT_TRUE(audio->autoFillBackground());
    EXPECT_EQ(audio->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
}

TEST_F(RepliesTest, F2TogglesTheMediaCommands) {
    auto* listButton = control<QPushButton>("button_listar_midias");
    ASSERT_TRUE(listButton->isHidden());
    window->Form_KeyUp(113, 0);
    EXPECT_FALSE(listButton->isHidden());
    window->Form_KeyUp(113, 0);
    EXPECT_TRUE(listButton->isHidden());
    EXPECT_EQ(window->height(), 388);  // the settings panel itself stays as it was
}

}  // namespace
}  // namespace taliv::tests
