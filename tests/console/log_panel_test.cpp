// The log panel: lines accumulate at the bottom joined by CR LF, a new text replaces them all,
// and past its limit the oldest lines leave the box and the text alike.
#include <gtest/gtest.h>

#include "console/log_panel.h"
#include "tests/support/wait.h"

namespace taliv {
namespace {

TEST(LogPanelTest, LinesAccumulateAndANewTextReplacesThem) {
    LogPanel panel(nullptr);
    panel.setLogText("SERVIDOR INICIALIZADO COM SUCESSO!");
    panel.appendLogLine("10.0.0.5");
    panel.appendLogLine("10.0.0.5 Produto não encontrado: 7");
    panel.showPendingLines();
    EXPECT_EQ(
        panel.logText(),
        "SERVIDOR INICIALIZADO COM SUCESSO!\r\n10.0.0.5\r\n10.0.0.5 Produto não encontrado: 7");
    EXPECT_EQ(panel.toPlainText().toStdString(),
              "SERVIDOR INICIALIZADO COM SUCESSO!\n10.0.0.5\n10.0.0.5 Produto não encontrado: 7");

    panel.setLogText("Continua...");
    panel.appendLogLine("10.0.0.5");
    EXPECT_EQ(panel.logText(), "Continua...\r\n10.0.0.5");
    // The box gets the new text and its lines in one batch, on its own a moment later.
    EXPECT_EQ(panel.blockCount(), 3);
    ASSERT_TRUE(tests::waitUntil([&] { return panel.blockCount() == 2; }));
    EXPECT_EQ(panel.toPlainText().toStdString(), "Continua...\n10.0.0.5");

    // An empty text followed by a line starts with an empty line, as the text says.
    panel.setLogText("");
    panel.appendLogLine("10.0.0.5");
    EXPECT_EQ(panel.logText(), "\r\n10.0.0.5");
    EXPECT_EQ(panel.toPlainText().toStdString(), "\n10.0.0.5");
}

TEST(LogPanelTest, TheOldestLinesLeavePastTheLimit) {
    LogPanel panel(nullptr, 4);
    panel.setLogText("Continua...");
    for (int i = 1; i <= 10; ++i)
        panel.appendLogLine("linha " + std::to_string(i));
    panel.showPendingLines();
    EXPECT_EQ(panel.logText(), "linha 7\r\nlinha 8\r\nlinha 9\r\nlinha 10");
    EXPECT_EQ(panel.toPlainText().toStdString(), "linha 7\nlinha 8\nlinha 9\nlinha 10");
    EXPECT_EQ(LogPanel(nullptr).maximumBlockCount(), static_cast<int>(LogPanel::kMaxLines));
}

}  // namespace
}  // namespace taliv
