// Timer2 (the event poll) and Consulta (the price answer on the terminal's display).
#include <algorithm>
#include <cstring>

#include "platform/runtime_error.h"
#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

// Fixture for the price answer. The tests steer the product lookup through found, description and
// price, and two terminals are in the roster before each test starts.
class ConsultaTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The lookup records each code it is asked for, so tests can check the code as Consulta
        // passes it on. When found is false it reports a miss and leaves description and price
        // untouched.
        window->SetProductLookup(
            [this](const std::string& code, std::string& description, std::string& price) {
                lookedUpCodes.push_back(code);
                if (!found)
                    return false;
                description = this->description;
                price = this->price;
                return true;
            });
        load();
        link.use(0, "192.168.0.21");
        link.use(1, "192.168.0.22");
        window->RefreshRoster();
        // Clearing the recorded calls leaves only the calls made by the test itself to check.
        link.calls.clear();
    }

    std::vector<std::string> lookedUpCodes;
    bool found = true;
    std::string description = "ARROZ TIPO 1 5KG";
    std::string price = "R$ 21,90";
};

TEST_F(ConsultaTest, NotFoundNotice) {
    found = false;
    // The code arrives from terminal id 2 with its CR LF still attached, but the lookup gets it
    // without them.
    link.scan("7891000100103\r\n", 2);

    window->PollEvents();

    EXPECT_THAT(link.lines(),
                ElementsAre("tc_TemResposta", "GetSerial", "ClearDisplay 2 271", "tc_sendtext 2"));
    ASSERT_EQ(link.sentTexts.size(), 1u);
    const RegistroTexto& r = link.sentTexts[0].record;
    EXPECT_EQ(r.PosX, 65);
    EXPECT_EQ(r.PosY, 100);
    // The text goes out as Windows-1252 bytes, hence the single byte \xE3 for the accented letter.
    EXPECT_EQ(bytes(r.Texto), "Produto n\xE3o encontrado!");
    EXPECT_EQ(bytes(r.Fonte), "Vera.ttf");
    EXPECT_EQ(r.Tamanho, 26);
    EXPECT_EQ(r.CorLetra, 260);
    EXPECT_EQ(r.CorFundo, 271);
    EXPECT_THAT(lookedUpCodes, ElementsAre("7891000100103"));
    // The log names the last address of the roster, whichever terminal scanned, and the code
    // as received, its control characters made visible.
    EXPECT_TRUE(
        window->LogText().ends_with("\r\n192.168.0.22 Produto não encontrado: 7891000100103\\r\\n"))
        << window->LogText();
}

TEST_F(ConsultaTest, OneLineDescriptionAndPriceWithTheirByteLayout) {
    // 25 characters still fit on one line. The one-line PosX is 8 * (28 - 25) = 24, and PosY adds
    // 25 to posY_produto's 50.
    description = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    link.scan("789", 1);

    window->PollEvents();

    ASSERT_EQ(link.sentTexts.size(), 2u);
    const RegistroTexto& d = link.sentTexts[0].record;
    // Checks the record byte by byte: PosX and PosY as 16-bit little-endian values, 128 text bytes
    // from offset 4 and 32 font bytes from offset 132. Tamanho, CorLetra and CorFundo follow at
    // 164, 166 and 168, and unused text and font bytes are zero.
    uint8_t raw[sizeof(RegistroTexto)];
    std::memcpy(raw, &d, sizeof raw);
    EXPECT_EQ(raw[0] | raw[1] << 8, 24);  // PosX
    EXPECT_EQ(raw[2] | raw[3] << 8, 75);  // PosY = 50 + 25
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 4), 25), description);
    for (int i = 4 + 25; i < 132; ++i)
        EXPECT_EQ(raw[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 132), 8), "Vera.ttf");
    for (int i = 132 + 8; i < 164; ++i)
        EXPECT_EQ(raw[i], 0) << i;
    EXPECT_EQ(raw[164] | raw[165] << 8, 26);   // Tamanho
    EXPECT_EQ(raw[166] | raw[167] << 8, 260);  // CorLetra
    EXPECT_EQ(raw[168] | raw[169] << 8, 271);  // CorFundo

    const RegistroTexto& p = link.sentTexts[1].record;
    EXPECT_EQ(bytes(p.Texto), "R$ 21,90");
    // The price positions in these tests fit 15 * (20 - length). "R$ 21,90" has 8 characters, so
    // PosX is 15 * 12 = 180, and its size 38 does not follow tamanho_produto.
    EXPECT_EQ(p.PosX, 180);
    EXPECT_EQ(p.PosY, 150);
    EXPECT_EQ(p.Tamanho, 38);
    EXPECT_EQ(window->LogText().substr(window->LogText().rfind("\r\n") + 2),
              "192.168.0.22 Enviou o código de barras: 789");
}

TEST_F(ConsultaTest, TwoLineDescriptionKeepsFontSizeAndColoursOnLineTwo) {
    // 33 characters need two lines. "CAMISA MASCULINA MANGA LONGA" would be 28 characters, so the
    // break falls before LONGA, and each line is centred by its own length at PosY 50 and 100.
    description = "CAMISA MASCULINA MANGA LONGA AZUL";
    price = "R$ 1.234.567.890.123.456,78";  // 27 characters: sent whole, centred as 20
    // Only the description's lists and size change, so the price must keep the defaults, as the
    // last checks show.
    control<QComboBox>("combo_cor_letra_produto")->setCurrentIndex(9);
    control<QComboBox>("combo_fonte_produto")->setCurrentIndex(13);
    control<QLineEdit>("tamanho_produto")->setText("30");
    link.scan("1", 1);

    window->PollEvents();

    ASSERT_EQ(link.sentTexts.size(), 3u);
    const RegistroTexto& l1 = link.sentTexts[0].record;
    const RegistroTexto& l2 = link.sentTexts[1].record;
    const RegistroTexto& p = link.sentTexts[2].record;
    EXPECT_EQ(bytes(l1.Texto), "CAMISA MASCULINA MANGA");
    EXPECT_EQ(l1.PosX, 8 * (28 - 22));
    EXPECT_EQ(l1.PosY, 50);
    EXPECT_EQ(bytes(l2.Texto), "LONGA AZUL");
    EXPECT_EQ(l2.PosX, 8 * (28 - 10));
    EXPECT_EQ(l2.PosY, 100);
    // Line two repeats line one's font, size and colours instead of falling back to the defaults.
    for (const RegistroTexto* line : {&l1, &l2}) {
        EXPECT_EQ(bytes(line->Fonte), "DejaVuSansMono.ttf");
        EXPECT_EQ(line->Tamanho, 30);
        EXPECT_EQ(line->CorLetra, 265);
        EXPECT_EQ(line->CorFundo, 271);
    }
    EXPECT_EQ(bytes(p.Texto), price);
    // A price longer than 20 counts as 20, so PosX is 15 * (20 - 20) = 0.
    EXPECT_EQ(p.PosX, 0);
    EXPECT_EQ(bytes(p.Fonte), "Vera.ttf");
    EXPECT_EQ(p.Tamanho, 38);
    EXPECT_EQ(p.CorLetra, 260);
}

TEST_F(ConsultaTest, EmptyPriceAtX300AndAccentsInCp1252) {
    // "PÃO FRANCÊS" has 11 characters, so it is centred at 8 * 17 = 136. Ã and Ê go out as the
    // single bytes \xC3 and \xCA.
    description = "PÃO FRANCÊS";
    price = "";
    window->Consulta("2", 1);

    ASSERT_EQ(link.sentTexts.size(), 2u);
    EXPECT_EQ(bytes(link.sentTexts[0].record.Texto), "P\xC3O FRANC\xCAS");
    EXPECT_EQ(link.sentTexts[0].record.PosX, 8 * (28 - 11));
    EXPECT_EQ(bytes(link.sentTexts[1].record.Texto), "");
    // An empty price is still sent, as an empty text at 15 * 20 = 300.
    EXPECT_EQ(link.sentTexts[1].record.PosX, 300);
}

TEST_F(ConsultaTest, ListWithoutChoiceGivesColourZero) {
    // Index -1 leaves the list with no choice; the colour then goes out as 0 instead of the answer
    // failing.
    control<QComboBox>("combo_cor_fundo_preco")->setCurrentIndex(-1);
    window->Consulta("3", 1);
    ASSERT_EQ(link.sentTexts.size(), 2u);
    EXPECT_EQ(link.sentTexts[1].record.CorFundo, 0);
}

// Consulta catches each error and logs its number, description and Principal.Consulta, after the
// display was already cleared.
TEST_F(ConsultaTest, ErrorsAreTrappedAndLogged) {
    // textsSent counts the texts sent before the error. A bad posY_produto stops before the
    // description. 32760 plus the 25 of a one-line description passes 32767, the 16-bit limit. A
    // bad posY_preco stops after the description went out.
    const struct {
        std::function<void()> prepare;
        std::string line;
        size_t textsSent;
    } cases[] = {
        {[this] { control<QLineEdit>("posY_produto")->setText("abc"); },
         "192.168.0.22 Ocorreu o erro 13 - " + errorDescription(13) + " - Principal.Consulta", 0},
        {[this] { control<QLineEdit>("posY_produto")->setText("32760"); },
         "192.168.0.22 Ocorreu o erro 6 - " + errorDescription(6) + " - Principal.Consulta", 0},
        {[this] { control<QLineEdit>("posY_preco")->setText(""); },
         "192.168.0.22 Ocorreu o erro 13 - " + errorDescription(13) + " - Principal.Consulta", 1},
        {[this] {
             // An error thrown by the lookup is logged with its own number and text.
             window->SetProductLookup([](const std::string&, std::string&, std::string&) -> bool {
                 throw RuntimeError(3146, "ODBC--falha na chamada.", "Camada_BaseDados");
             });
         },
         "192.168.0.22 Ocorreu o erro 3146 - ODBC--falha na chamada. - Principal.Consulta", 0},
    };
    for (const auto& testCase : cases) {
        link.sentTexts.clear();
        link.calls.clear();
        testCase.prepare();
        window->Consulta("789", 1);
        EXPECT_EQ(window->LogText().substr(window->LogText().rfind("\r\n") + 2), testCase.line);
        EXPECT_EQ(link.lines().front(), "ClearDisplay 1 271");
        EXPECT_EQ(link.sentTexts.size(), testCase.textsSent) << testCase.line;
        // Restores the two fields the cases may spoil, so the next case starts from the defaults.
        control<QLineEdit>("posY_produto")->setText("50");
        control<QLineEdit>("posY_preco")->setText("150");
    }
}

// With a library that takes an answer's texts in one piece.
class ConsultaBatchTest : public ConsultaTest {
  protected:
    // Batch support is switched on before the base SetUp loads the library.
    void SetUp() override {
        link.enableTextBatches();
        ConsultaTest::SetUp();
    }
};

TEST_F(ConsultaBatchTest, TheTerminalGetsTheSameRecordsInOneCall) {
    // The 44 characters split at word boundaries into two lines, so with the price one call
    // carries three records for terminal 1.
    description = "TOALHA DE BANHO GIGANTE 100% ALGODAO EGIPCIO";
    window->Consulta("789", 1);
    EXPECT_THAT(link.lines(), ElementsAre("ClearDisplay 1 271", "tc_sendtexts 1 3"));
    std::vector<std::string> texts;
    for (const SentText& sent : link.sentTexts) {
        const auto* bytes = reinterpret_cast<const char*>(sent.record.Texto);
        texts.emplace_back(bytes, strnlen(bytes, sizeof sent.record.Texto));
    }
    EXPECT_THAT(texts, ElementsAre("TOALHA DE BANHO GIGANTE", "100% ALGODAO EGIPCIO", "R$ 21,90"));

    // An answer that ends on an error still sends the texts that were ready.
    link.sentTexts.clear();
    link.calls.clear();
    // An empty posY_preco fails once the two description lines are ready.
    control<QLineEdit>("posY_preco")->setText("");
    window->Consulta("789", 1);
    EXPECT_THAT(link.lines(), ElementsAre("ClearDisplay 1 271", "tc_sendtexts 1 2"));
}

TEST_F(ConsultaTest, ReplyIsHandledBeforeTheScannedCode) {
    // Counts the boxes already shown at each display clear, to prove the reply's notice comes
    // before the code is answered.
    std::vector<size_t> boxesAtClear;
    link.onClearDisplay = [&] { boxesAtClear.push_back(host.boxes.size()); };
    link.reply(187);
    link.scan("789");

    window->PollEvents();

    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "MEMÓRIA INTERNA APAGADA COM SUCESSO!");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Information);
    EXPECT_FALSE(host.boxes[0].waited) << "a notice of the poll does not hold the answers";
    // One box at the only clear: the reply's notice was shown first.
    EXPECT_THAT(boxesAtClear, ElementsAre(1u));
}

// A box raised while a scan is answered (the database layer's error or busy question) does not
// wait for a click: the default button answers and the next scans are answered.
TEST_F(ConsultaTest, BoxesRaisedWhileAnsweringDoNotWait) {
    // The queued Retry is never taken: inside the poll the box returns its default, Cancel,
    // without waiting.
    host.answers.push_back(MsgAnswer::Retry);  // a click that never comes in time
    std::vector<MsgAnswer> boxAnswers;
    window->SetProductLookup([&](const std::string& code, std::string&, std::string&) {
        lookedUpCodes.push_back(code);
        boxAnswers.push_back(static_cast<Host&>(host).messageBox(
            "A base de dados está ocupada!", MsgIcon::Exclamation, MsgButtons::RetryCancel));
        return false;
    });
    link.scan("1", 1);
    link.scan("2", 2);
    // One tick per code, so two ticks answer both scans.
    window->PollEvents();
    window->PollEvents();

    EXPECT_THAT(lookedUpCodes, ElementsAre("1", "2"));
    EXPECT_THAT(boxAnswers, ElementsAre(MsgAnswer::Cancel, MsgAnswer::Cancel));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_FALSE(host.boxes[0].waited);
    // The second terminal still got its answer after the first box.
    EXPECT_EQ(link.sentTexts.back().id, 2);
    EXPECT_TRUE(static_cast<Host&>(host).boxesWait()) << "outside the poll boxes wait again";
}

// What a terminal sends is shown escaped on the panel (and standard output), never as new
// lines or terminal controls, while the lookup gets the code as Consulta cleans it.
TEST_F(ConsultaTest, PeerTextIsShownEscapedAndLookedUpAsReceived) {
    // Each case gives the bytes as sent, the code the lookup must get and the expected last log
    // line.
    const struct {
        bool found;
        std::string bytes;
        std::string lookedUp;
        std::string line;
    } cases[] = {
        {false, "12\r\nSERVIDOR INICIALIZADO COM SUCESSO!", "12SERVIDOR INICIALIZADO COM SUCESSO!",
         "192.168.0.22 Produto não encontrado: 12\\r\\nSERVIDOR INICIALIZADO COM SUCESSO!"},
        {true, "\x1b]0;x\x07\x1b[2J7891\t", "\x1b]0;x\x07\x1b[2J7891\t",
         "192.168.0.22 Enviou o código de barras: \\x1b]0;x\\x07\\x1b[2J7891\\t"},
        {false,
         "\x85\x81"
         "C:\\x",
         "…\u0081C:\\x", "192.168.0.22 Produto não encontrado: …\\x81C:\\x"},
    };
    // CR LF is dropped from the looked-up code, as the first case shows, while escape, bell and
    // tab pass through. In the third case 0x85 and 0x81 are decoded as Windows-1252.
    for (const auto& testCase : cases) {
        found = testCase.found;
        lookedUpCodes.clear();
        const std::string before = window->LogText();
        // Counts the log's line breaks so the check below proves the scan added exactly one line,
        // whatever bytes it held.
        const auto lines = std::count(before.begin(), before.end(), '\n');
        link.scan(testCase.bytes);
        window->PollEvents();
        ASSERT_THAT(lookedUpCodes, ElementsAre(testCase.lookedUp)) << testCase.line;
        const std::string log = window->LogText();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), lines + 1) << log;
        EXPECT_EQ(log.substr(log.rfind("\r\n") + 2), testCase.line);
    }
}

// Only 185 and 187 have notices. Every other code must leave neither a box nor a log line.
TEST_F(ConsultaTest, NoticesOfTheReplyCodesUnknownCodesDropped) {
    const struct {
        uint8_t code;
        const char* notice;  // nullptr: nothing shown
    } cases[] = {{185, "MÍDIA LOCAL EXCLUÍDA COM SUCESSO!"},
                 {187, "MEMÓRIA INTERNA APAGADA COM SUCESSO!"},
                 {0, nullptr},
                 {99, nullptr},
                 {255, nullptr}};
    for (const auto& testCase : cases) {
        host.boxes.clear();
        const std::string log = window->LogText();
        link.reply(testCase.code);
        window->PollEvents();
        if (testCase.notice == nullptr) {
            EXPECT_TRUE(host.boxes.empty()) << int(testCase.code);
        } else {
            ASSERT_EQ(host.boxes.size(), 1u) << int(testCase.code);
            EXPECT_EQ(host.boxes[0].text, testCase.notice);
            EXPECT_EQ(host.boxes[0].icon, MsgIcon::Information);
        }
        EXPECT_EQ(window->LogText(), log) << int(testCase.code);
    }
    // Each reply is taken off the queue even when it has no notice.
    EXPECT_TRUE(link.replies.empty());
}

// A code reaches the lookup as Windows-1252 text of up to 256 bytes, whole even when no zero byte
// ends it.
TEST_F(ConsultaTest, CodeBytesDecodedAsAnsiAtMost256WithoutZero) {
    found = false;
    link.scan("AB\xC7\x80 1");         // bytes above 127: Windows-1252 characters
    link.scan(std::string(256, '9'));  // no zero byte at all
    window->PollEvents();
    window->PollEvents();
    EXPECT_THAT(lookedUpCodes, ElementsAre("ABÇ€ 1", std::string(256, '9')));
}

// The first tick takes code 1. The tick started inside it returns without polling, so code 2 waits
// for the next outer tick.
TEST_F(ConsultaTest, OneCodePerTickAndNestedTicksReturnAtOnce) {
    found = false;
    link.scan("1", 1);
    link.scan("2", 2);
    int nested = 0;
    link.onClearDisplay = [&] {
        // A routine that lets window events run: a further tick starts inside this one.
        if (nested++ == 0)
            window->PollEvents();
    };

    window->PollEvents();
    EXPECT_THAT(lookedUpCodes, ElementsAre("1"));
    // Code 2 is still queued after the first tick.
    EXPECT_EQ(link.codes.size(), 1u);

    window->PollEvents();
    EXPECT_THAT(lookedUpCodes, ElementsAre("1", "2"));
    EXPECT_EQ(link.sentTexts.back().id, 2);
}

// With nothing queued, a tick costs just the reply check and the serial read.
TEST_F(ConsultaTest, IdleTickCostsTwoCalls) {
    window->PollEvents();
    EXPECT_THAT(link.lines(), ElementsAre("tc_TemResposta", "GetSerial"));
}

}  // namespace
}  // namespace taliv::tests
