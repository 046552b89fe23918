// The playlist editors frm_Configuracao_Midia and frm_Configuracao_Sensor.
#include <QLabel>
#include <QLineEdit>

#include "panel_fixture.h"

namespace taliv::tests {
namespace {

using Names = std::vector<std::string>;

// Two backslashes stand between INT_MEM and the file name, exactly as the editors show them at
// first.
const std::string kFeijoada = "|INT_MEM\\\\480x272_feijoada.bmp|1|1|";
const std::string kChickenCurry = "|INT_MEM\\\\480x272_chickencurry.bmp|1|1|";

// Describes one playlist editor: the panel button that opens it, its window and line-box names,
// fixed height, initial box texts, the file it saves and sends, the send operation, and its two
// message texts.
struct ExpectedModel {
    const char* opener;
    const char* window;
    const char* title;
    const char* box;  // prefix of the line boxes
    const char* button;
    int height;
    Names initialTexts;
    const char* file;
    const char* operation;
    const char* success;
    const char* failure;
};

const ExpectedModel kModels[] = {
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

// The opener buttons start hidden and Click requires a visible button, so SetUp toggles the media
// commands on first.
class Playlist : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        panel.ToggleMediaCommands();
    }

    QWidget* Open(const ExpectedModel& m) {
        Click(m.opener);
        QWidget* window = TopLevel(m.window);
        EXPECT_NE(window, nullptr) << m.window;
        return window;
    }

    // Boxes are numbered from 1, so n = 2 on the media editor finds "midia2".
    QLineEdit* Box(QWidget* window, const ExpectedModel& m, int n) {
        return Find<QLineEdit>((std::string(m.box) + std::to_string(n)).c_str(), window);
    }

    // texts must hold at least four entries, one per box.
    void Fill(QWidget* window, const ExpectedModel& m, const Names& texts) {
        for (int i = 0; i < 4; ++i)
            Box(window, m, i + 1)->setText(QString::fromStdString(texts[i]));
    }

    // First n bytes of the buffer that tc_savemedias received.
    std::string Playlist8001(std::size_t n) const {
        return std::string(link.savedPlaylist.begin(), link.savedPlaylist.begin() + n);
    }
    // Checks that every byte from start to the end of the 8001-byte buffer is zero.
    bool ZerosFrom(std::size_t start) const {
        return std::all_of(link.savedPlaylist.begin() + start, link.savedPlaylist.end(),
                           [](uint8_t b) { return b == 0; });
    }
};

// Terminal 0 shows that opening an editor needs no terminal. After a hide, the second Open must
// return the same window with the edited text still in it. Neither opening calls the library or
// shows a box.
TEST_F(Playlist, OpenersShowTheEditorsWithoutATerminalAndReuseAnOpenOne) {
    console.terminal = 0;
    for (const auto& m : kModels) {
        QWidget* window = Open(m);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible()) << m.window;
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(m.title));
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_EQ(window->windowModality(), Qt::NonModal);
        EXPECT_EQ(window->size(), QSize(484, m.height)) << m.window;
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed border";
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(Find<QLabel>("label_cabecalho", window)->text().toStdString(),
                  "| CAMINHO DA MÍDIA | TEMPO DE EXIBIÇÃO | QUANTIDADE DE REPETIÇÃO |");
        EXPECT_EQ(Find<QPushButton>(m.button, window)->text().toStdString(), "ENVIAR");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Box(window, m, i + 1)->text().toStdString(), m.initialTexts[i]);
        }

        Box(window, m, 3)->setText("kept");
        window->hide();
        EXPECT_EQ(Open(m), window) << "one window per editor";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Box(window, m, 3)->text().toStdString(), "kept");
    }
    EXPECT_TRUE(link.calls.empty());
    EXPECT_TRUE(Boxes().empty());
}

// The save receives the program folder joined to the file with one backslash, for example
// "/opt/taliv/bin\SlideShow.txt". The send receives the same path joined with two backslashes.
// Both calls happen inside one roster pause.
TEST_F(Playlist, SendSavesTheLinesThenSendsTheSameFileNamedWithTwoSeparators) {
    for (const auto& m : kModels) {
        link.calls.clear();
        console.recordingHost.boxes.clear();
        QWidget* window = Open(m);
        Click(window, m.button);

        ASSERT_EQ(link.names(), (Names{"StopTimer1", "tc_savemedias", m.operation, "StartTimer1"}))
            << m.window;
        const LinkCall& save = link.calls[1];
        const LinkCall& send = link.calls[2];
        EXPECT_EQ(save.texts, Names{std::string("/opt/taliv/bin\\") + m.file});
        EXPECT_EQ(send.texts, Names{std::string("/opt/taliv/bin\\\\") + m.file});
        EXPECT_EQ(send.id, 2);

        // The expected bytes are the initial lines up to the first empty one, each followed by CR
        // LF. That gives two lines for the media editor and one for the sensor editor.
        std::string expected;
        int lines = 0;
        for (const auto& t : m.initialTexts) {
            if (t.empty())
                break;
            expected += t + "\r\n";
            ++lines;
        }
        EXPECT_EQ(save.numbers, std::vector<int32_t>{lines}) << m.window;
        EXPECT_EQ(Playlist8001(expected.size()), expected);
        EXPECT_TRUE(ZerosFrom(expected.size()));

        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, m.success);
        EXPECT_EQ(Boxes()[0].icon, MsgIcon::Information);
    }
}

// A box after an empty one is dropped, even with text in it. Spaces are kept, and accents arrive
// as single Windows-1252 bytes (ç as E7, ã as E3). An empty first box still saves zero lines and
// reports success.
TEST_F(Playlist, LinesGoAsTypedUpToTheFirstEmptyBox) {
    const ExpectedModel& m = kModels[0];
    QWidget* window = Open(m);
    static const struct {
        const char* name;
        Names boxes;
        int32_t lines;
        std::string bytes;
    } cases[] = {
        {"first box empty", {"", "|INT_MEM\\b.bmp|1|1|", "", "|x|1|1|"}, 0, ""},
        {"gap at box 3", {"|a|1|1|", "|b|2|2|", "", "|d|1|1|"}, 2, "|a|1|1|\r\n|b|2|2|\r\n"},
        {"spaces and accents",
         {" |INT_MEM\\ação.bmp| 5 |1| ", "", "", ""},
         1,
         " |INT_MEM\\a\xE7\xE3o.bmp| 5 |1| \r\n"},
    };
    for (const auto& c : cases) {
        link.calls.clear();
        console.recordingHost.boxes.clear();
        Fill(window, m, c.boxes);
        Click(window, m.button);
        ASSERT_EQ(link.calls.size(), 4u) << c.name;
        EXPECT_EQ(link.calls[1].numbers, std::vector<int32_t>{c.lines}) << c.name;
        EXPECT_EQ(Playlist8001(c.bytes.size()), c.bytes) << c.name;
        EXPECT_TRUE(ZerosFrom(c.bytes.size())) << c.name;
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, m.success) << c.name;
    }
}

// Success needs a save result of exactly 1 and a send result of exactly 1. A save of 0 or 2 skips
// the send. A send of 0 or 7 is a failure. Every case ends by restarting the roster and showing
// one box.
TEST_F(Playlist, SuccessIsShownOnlyWhenTheFileWasSavedAndSent) {
    static const struct {
        int32_t save, send;
        bool sent;
        bool sendCalled;
    } cases[] = {{1, 1, true, true},
                 {0, 1, false, false},
                 {1, 0, false, true},
                 {2, 1, false, false},
                 {1, 7, false, true}};
    for (const auto& m : kModels) {
        QWidget* window = Open(m);
        for (const auto& c : cases) {
            link.calls.clear();
            console.recordingHost.boxes.clear();
            // Replacing the whole map also clears the previous case's results.
            link.results = {{"tc_savemedias", c.save}, {m.operation, c.send}};
            Click(window, m.button);
            const auto names = link.names();
            EXPECT_EQ(std::count(names.begin(), names.end(), m.operation), c.sendCalled ? 1 : 0)
                << m.window << " save " << c.save;
            EXPECT_EQ(names.back(), "StartTimer1");
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, c.sent ? m.success : m.failure)
                << m.window << " save " << c.save << " send " << c.send;
            EXPECT_EQ(Boxes()[0].icon, c.sent ? MsgIcon::Information : MsgIcon::Exclamation);
        }
    }
}

TEST_F(Playlist, LinesThatDoNotFitTheBufferAreRefusedAndNothingIsCalled) {
    const ExpectedModel& m = kModels[1];
    QWidget* window = Open(m);
    Fill(window, m, {std::string(4000, 'a'), std::string(3000, 'b'), std::string(995, 'c'), "d"});
    Click(window, m.button);
    EXPECT_EQ(link.names(), (Names{"StopTimer1", "StartTimer1"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "A LINHA 4 NÃO CABE NO ARQUIVO DE CONFIGURAÇÃO! NADA FOI ENVIADO.");
    EXPECT_EQ(Boxes()[0].icon, MsgIcon::Exclamation);
}

}  // namespace
}  // namespace taliv::tests
