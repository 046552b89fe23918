// The page's password check: the verifier accepts its password only, a remembered password is
// still checked exactly, and Basic credentials are read strictly.
#include "web/web_password.h"

#include <gtest/gtest.h>

namespace taliv::web {
namespace {

TEST(PasswordCheck, AcceptsOnlyTheVerifiersPasswordAlsoOnceRemembered) {
    PasswordCheck check(makePasswordVerifier("segredo-da-loja"));
    ASSERT_TRUE(check.required());
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(check.accepts("segredo-da-loja")) << round;
        EXPECT_FALSE(check.accepts("segredo-da-loj")) << round;
        EXPECT_FALSE(check.accepts("segredo-da-lojaa")) << round;
        EXPECT_FALSE(check.accepts("")) << round;
    }
    EXPECT_FALSE(PasswordCheck("not a verifier").accepts("")) << "a damaged verifier opens nothing";
    EXPECT_TRUE(PasswordCheck("").accepts("anything")) << "no verifier: no password asked";
}

TEST(PasswordCheck, BasicCredentialsAreReadStrictly) {
    const struct {
        const char* header;
        const char* password;
    } cases[] = {
        {"Basic Z2VyZW50ZTpzZWdyZWRv", "segredo"},  // gerente:segredo
        {"Basic OmE6Yg==", "a:b"},                  // ":a:b": the password may hold colons
        {"Basic Z2VyZW50ZQ==", ""},                 // no colon
        {"Basic ***", ""},
        {"Bearer Z2VyZW50ZTpzZWdyZWRv", ""},
        {"basic Z2VyZW50ZTpzZWdyZWRv", ""},
        {"Basic ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(basicPassword(c.header), c.password) << c.header;
}

}  // namespace
}  // namespace taliv::web
