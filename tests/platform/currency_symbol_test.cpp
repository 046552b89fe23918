/*
 * Tests how the currency symbol text is worked out: from an optional setting, from a named locale,
 * and at start-up from the environment's locale. The tests that need the pt_BR.UTF-8 locale skip
 * themselves on systems where it is not installed.
 */
#include "platform/currency_symbol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace taliv {
namespace {

// The rule the cases show: no setting gives "$ " and an empty setting stays empty. Otherwise a
// trailing space is dropped, the text is cut to nine characters and one space is appended. For
// example, "ABCDEFGHIJKL" becomes "ABCDEFGHI ".
TEST(CurrencySymbol, RuleFromTheSetting) {
    static const struct {
        std::optional<std::string> setting;
        const char* symbol;
    } cases[] = {
        {std::nullopt, "$ "},
        {"R$", "R$ "},
        {"R$ ", "R$ "},
        {"", ""},
        {"€", "€ "},
        {"ABCDEFGHIJKL", "ABCDEFGHI "},
        {"ABCDEFGHI", "ABCDEFGHI "},
        {"ABCDEFGH ", "ABCDEFGH "},
        {"ABCDEFGHI ", "ABCDEFGHI "},   // the space is cut off, then one is added
        {"ççççççççççç", "ççççççççç "},  // nine characters, not nine UTF-8 bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(currencySymbolFromSetting(c.setting), c.symbol)
            << (c.setting ? "\"" + *c.setting + "\"" : std::string("no setting"));
    }
}

TEST(CurrencySymbol, LocaleWithoutSymbolGivesNone) {
    EXPECT_EQ(localeCurrencySymbol("C"), std::nullopt);
    EXPECT_EQ(localeCurrencySymbol("no_SUCH.locale"), std::nullopt);
}

bool brazilianLocaleInstalled() {
    return localeCurrencySymbol("pt_BR.UTF-8").has_value();
}

TEST(CurrencySymbol, BrazilianLocaleGivesReais) {
    if (!brazilianLocaleInstalled())
        GTEST_SKIP() << "locale pt_BR.UTF-8 not installed";
    EXPECT_EQ(localeCurrencySymbol("pt_BR.UTF-8"), "R$");
}

// Sets LC_ALL, checks that readCurrencySymbol follows it, then restores or unsets the earlier
// value so later tests see the original environment. The C locale has no symbol, so it gives the
// same "$ " as having no setting.
TEST(CurrencySymbol, StartUpReadsTheEnvironmentsLocale) {
    if (!brazilianLocaleInstalled())
        GTEST_SKIP() << "locale pt_BR.UTF-8 not installed";
    const char* previous = std::getenv("LC_ALL");
    const std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    EXPECT_EQ(readCurrencySymbol(), "R$ ");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(readCurrencySymbol(), "$ ");
    if (saved) {
        ::setenv("LC_ALL", saved->c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
}

}  // namespace
}  // namespace taliv
