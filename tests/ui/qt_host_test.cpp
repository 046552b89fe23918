// The program's host without a screen: no box is shown, the default button answers, and the
// text still reaches standard error.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "ui/qt_host.h"

namespace taliv {
namespace {

TEST(QtHost, WithoutAScreenBoxesAnswerTheDefaultAndGoToStandardError) {
    ASSERT_TRUE(semTela());
    QtHost host;
    std::ostringstream capturado;
    std::streambuf* anterior = std::cerr.rdbuf(capturado.rdbuf());
    Host& h = host;
    const MsgAnswer ok = h.messageBox("SELECIONE UM TERMINAL!", MsgIcon::Exclamation);
    const MsgAnswer cancel =
        h.messageBox("Tentar de novo?", MsgIcon::Question, MsgButtons::RetryCancel);
    const MsgAnswer sim = h.messageBox("Continuar?", MsgIcon::Question, MsgButtons::YesNo);
    std::cerr.rdbuf(anterior);

    EXPECT_EQ(ok, MsgAnswer::OK);
    EXPECT_EQ(cancel, MsgAnswer::Cancel);
    EXPECT_EQ(sim, MsgAnswer::Yes);
    EXPECT_EQ(capturado.str(), "SELECIONE UM TERMINAL!\nTentar de novo?\nContinuar?\n");
    EXPECT_EQ(h.programTitle(), "servidor-tc506m");
}

}  // namespace
}  // namespace taliv
