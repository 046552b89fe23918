#include "platform/currency_symbol.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/cp1252.h"
#include "platform/system_text.h"

namespace taliv {
namespace {

// The profile call handed back at most 9 characters (a 10-byte buffer with its zero).
constexpr size_t kMaxSymbolLength = 9;

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// Converts the locale's bytes to UTF-8 when its code set is another one.
std::optional<std::string> toUtf8(const std::string& text, const char* codeSet) {
    if (codeSet == nullptr || std::strcmp(codeSet, "UTF-8") == 0)
        return text;
    return convertCodeSet(text, codeSet, "UTF-8");
}

}  // namespace

std::string currencySymbolFromSetting(const std::optional<std::string>& setting) {
    std::string symbol = cp1252Left(setting.value_or("$"), kMaxSymbolLength);
    if (!symbol.empty() && symbol.back() != ' ')
        symbol += ' ';
    return symbol;
}

std::optional<std::string> localeCurrencySymbol(const std::string& localeName) {
    LocaleHandle locale(newlocale(LC_MONETARY_MASK | LC_CTYPE_MASK, localeName.c_str(),
                                  static_cast<locale_t>(nullptr)));
    if (!locale)
        return std::nullopt;
    // CRNCYSTR is the symbol preceded by its position: '-' before the amount, '+' after it, '.'
    // in place of the decimal separator.
    const char* raw = nl_langinfo_l(CRNCYSTR, locale.get());
    if (raw == nullptr || raw[0] == '\0')
        return std::nullopt;
    std::string symbol = raw;
    if (symbol[0] == '-' || symbol[0] == '+' || symbol[0] == '.')
        symbol.erase(0, 1);
    if (symbol.empty())
        return std::nullopt;
    return toUtf8(symbol, nl_langinfo_l(CODESET, locale.get()));
}

std::string readCurrencySymbol() {
    return currencySymbolFromSetting(localeCurrencySymbol());
}

std::optional<std::string> regionalSettingsProblem() {
    if (localeCurrencySymbol())
        return std::nullopt;
    // The variable that chose the monetary locale, in the order the C library looks at them.
    std::string variable = "LANG";
    std::string value;
    for (const char* name : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        if (const char* set = std::getenv(name); set && *set) {
            variable = name;
            value = set;
            break;
        }
    }
    const bool installed =
        LocaleHandle(newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(nullptr))) != nullptr;
    const std::string why = value.empty() ? "Região não definida (" + variable + ")"
                            : installed   ? "Região sem moeda (" + variable + "=" + value + ")"
                                          : "Região não instalada (" + variable + "=" + value +
                                              "; gere-a com locale-gen)";
    return why + ": os preços saem como \"$ 27.90\"; defina " + variable +
           "=pt_BR.UTF-8 (no serviço, em /etc/default/servidor-tc506m).";
}

}  // namespace taliv
