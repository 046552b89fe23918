#include "platform/currency_symbol.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <memory>

#include "platform/cp1252.h"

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
    iconv_t cd = iconv_open("UTF-8", codeSet);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in = text;
    std::string out(text.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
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

std::string readSimboloMoeda() {
    return currencySymbolFromSetting(localeCurrencySymbol());
}

}  // namespace taliv
