// The currency symbol put in front of every price text (SimboloMoeda). On Windows it came from
// the "sCurrency" setting; here it comes from the locale's monetary category. The rule that turns
// the setting into the symbol is separate from where the setting comes from, so both are testable.
#pragma once

#include <optional>
#include <string>

namespace taliv {

// The symbol for a setting: nullopt (no setting) means "$"; at most 9 characters are kept
// (counted in CP1252 bytes); one space is appended unless the text is empty or already ends in
// a space.
std::string currencySymbolFromSetting(const std::optional<std::string>& setting);

// The currency symbol of a locale (UTF-8), "" = the one the environment selects (LC_ALL,
// LC_MONETARY, LANG); nullopt when the locale has none or cannot be loaded.
std::optional<std::string> localeCurrencySymbol(const std::string& localeName = "");

// SimboloMoeda at start-up: the environment's locale through the rule above.
std::string readCurrencySymbol();

// When the environment's locale gives no currency symbol (C, POSIX, none set, or one that is not
// installed), prices come out as "$ 27.90": the log line that says so and names the variable to
// set. Nothing when the locale has a currency.
std::optional<std::string> regionalSettingsProblem();

}  // namespace taliv
