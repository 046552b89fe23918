// The program's host without a screen: no box is shown, the default button answers, and the
// text still reaches standard error.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "ui/qt_host.h"

namespace taliv {
namespace {

TEST(QtHost, WithoutAScreenBoxesAnswerTheDefaultAndGoToStandardError) {
    ASSERT_TRUE(noScreen());
    QtHost host;
    std::ostringstream captured;
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    Host& h = host;
    const MsgAnswer ok = h.messageBox("SELECIONE UM TERMINAL!", MsgIcon::Exclamation);
    const MsgAnswer cancel =
        h.messageBox("Tentar de novo?", MsgIcon::Question, MsgButtons::RetryCancel);
    const MsgAnswer yes = h.messageBox("Continuar?", MsgIcon::Question, MsgButtons::YesNo);
    std::cerr.rdbuf(previous);

    EXPECT_EQ(ok, MsgAnswer::OK);
    EXPECT_EQ(cancel, MsgAnswer::Cancel);
    EXPECT_EQ(yes, MsgAnswer::Yes);
    EXPECT_EQ(captured.str(), "SELECIONE UM TERMINAL!\nTentar de novo?\nContinuar?\n");
    EXPECT_EQ(h.programTitle(), "servidor-tc506m");
}

}  // namespace
}  // namespace taliv
