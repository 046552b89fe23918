// The page's password check: the verifier accepts its password only, a remembered password is
// still checked exactly, Basic credentials are read strictly, and the guess limiter's windows
// and table.
#include "web/web_password.h"

#include <gtest/gtest.h>

namespace taliv::web {
namespace {

using namespace std::chrono_literals;

// Two rounds, so that whatever the first acceptance remembers is still checked exactly. Strings
// one character short, one character longer, and empty are all refused in both rounds.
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

// basicPassword returns the text after the first colon of the decoded credentials. The scheme must
// be "Basic", with that exact case, followed by a space. Undecodable text, no colon, another
// scheme or an empty header all give an empty password.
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

TEST(GuessLimiter, LocksAnAddressOutForDoublingWindowsAndNoOther) {
    GuessLimiter guesses;
    const GuessLimiter::Instant start{};
    auto now = start;
    const struct {
        int failuresBefore;  // wrong passwords (allowed) before the one that locks
        std::chrono::seconds window;
    } windows[] = {{4, 60s},  {4, 120s},  {4, 240s},  {4, 480s},
                   {4, 960s}, {4, 1920s}, {4, 3600s}, {4, 3600s}};
    for (const auto& w : windows) {
        for (int i = 0; i < w.failuresBefore; ++i) {
            EXPECT_EQ(guesses.lockedFor("10.0.0.1", now), 0s);
            EXPECT_FALSE(guesses.failed("10.0.0.1", now)) << w.window.count();
        }
        EXPECT_EQ(guesses.failed("10.0.0.1", now), w.window);
        EXPECT_EQ(guesses.lockedFor("10.0.0.1", now), w.window);
        EXPECT_FALSE(guesses.failed("10.0.0.1", now + 1s)) << "a check under way opens no window";
        EXPECT_EQ(guesses.lockedFor("10.0.0.2", now), 0s) << "another address";
        // lockedFor returns the time left, so 1 s before the window ends it reports 1 s.
        EXPECT_EQ(guesses.lockedFor("10.0.0.1", now + w.window - 1s), 1s);
        // The clock moves to the end of the window. The count starts again, but the window keeps
        // doubling for the same address.
        now += w.window;
    }
    // A success clears both the count and the doubling, so the kFreeGuesses-th failure after it
    // opens 60 s again.
    guesses.succeeded("10.0.0.1");
    for (int i = 0; i < GuessLimiter::kFreeGuesses - 1; ++i)
        EXPECT_FALSE(guesses.failed("10.0.0.1", now));
    EXPECT_EQ(guesses.failed("10.0.0.1", now), 60s) << "a right password starts it afresh";

    // An hour of quiet after the window forgets the address.
    for (int i = 0; i < GuessLimiter::kFreeGuesses - 1; ++i)
        EXPECT_FALSE(guesses.failed("10.0.0.3", now));
    now += GuessLimiter::kForgetAfter;
    EXPECT_FALSE(guesses.failed("10.0.0.3", now)) << "its fifth wrong password, but an hour on";
}

TEST(GuessLimiter, AnAttackerCyclingAddressesKeepsTheTableBoundedAndTheLockOutsInIt) {
    GuessLimiter guesses;
    const GuessLimiter::Instant now{};
    for (int i = 0; i < GuessLimiter::kFreeGuesses; ++i)
        guesses.failed("10.0.0.1", now);
    ASSERT_EQ(guesses.lockedFor("10.0.0.1", now), 60s);
    for (int i = 0; i < 5000; ++i)
        guesses.failed("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), now + 1s);
    EXPECT_LE(guesses.trackedAddresses(), GuessLimiter::kTrackedAddresses);
    // The locked address survives whatever entries the table drops to stay within
    // kTrackedAddresses, and its remaining time is 59 s.
    EXPECT_EQ(guesses.lockedFor("10.0.0.1", now + 1s), 59s) << "the locked address is kept";
}

}  // namespace
}  // namespace taliv::web
