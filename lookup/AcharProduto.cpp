// Description and price text: which resolution path applies, which price is shown, and how
// both texts are composed.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/AcharProduto.h"
#include "lookup/lookup_context.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv::lookup {

namespace {

const char* const kPriceFormat = "###,##0.00";

// Descricao_reduzida when it is not blank, else Descricao; both trimmed. A NULL Descricao
// behind a blank short description is an error.
std::string baseDescription(const OwnedRecordset& product) {
    const std::string shortDescription =
        Trim(fieldValue(product, "Descricao_reduzida").textOrEmpty());
    if (!shortDescription.empty())
        return shortDescription;
    return Trim(fieldValue(product, "Descricao").toText());
}

std::string priceText(const LookupContext& context, Money price) {
    return context.currencySymbol + formatMoney(price, kPriceFormat);
}

std::string withUnit(const LookupContext& context, Money price, const OwnedRecordset& product) {
    return priceText(context, price) + " / " + fieldValue(product, "Unidade").textOrEmpty();
}

// A measure of a measure code: a whole number of hundredths (CLng of the text), shown with two
// decimals. Anything but an optionally signed run of digits is a type mismatch; a number beyond
// the 32-bit range an overflow.
std::string measure(const std::string& text) {
    const std::string number = Trim(text);
    const size_t start = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
    if (start == number.size())
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.BuscarProduto");
    int64_t value = 0;
    for (size_t i = start; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9')
            throw RuntimeError(err::kTypeMismatch, "AcharProduto.BuscarProduto");
        value = value * 10 + (number[i] - '0');
        if (value > INT32_MAX)
            throw RuntimeError(err::kOverflow, "AcharProduto.BuscarProduto");
    }
    if (number[0] == '-')
        value = -value;
    return formatNumber(static_cast<double>(value) / 100.0, "0.00");
}

// Reads back a number written with the regional separators.
double readRegionalNumber(const std::string& text) {
    const NumberSeparators separators = regionalSeparators();
    std::string plain;
    for (char c : text) {
        if (c == separators.thousands)
            continue;
        plain += c == separators.decimal ? '.' : c;
    }
    double value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size())
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.FormatarQuantidade");
    return value;
}

std::string resolvedDescription(Camada_BaseDados& base, const OwnedRecordset& product,
                                const std::string& colour, const std::string& size,
                                const std::string& supplier, double quantity) {
    const std::string description = baseDescription(product);
    if (isTrue(fieldValue(product, "grade"))) {
        OwnedRecordset colourRow =
            query(base, "SELECT * FROM tabela_cor WHERE codigo = '" + sqlText(colour) + "'", false);
        std::string name =
            hasRow(colourRow) ? fieldValue(colourRow, "Nome").toText() : std::string();
        closeRecordset(colourRow);
        if (UCase(name) == " SC")
            name.clear();
        const std::string shownSize = UCase(size) == "U" ? std::string() : size;
        return description + " " + name + " " + shownSize;
    }
    if (isTrue(fieldValue(product, "TAPETES"))) {
        const std::string first = measure(colour);  // left to right, as the text reads
        const std::string second = measure(size);
        return description + " " + first + " x " + second + " Forn. " + supplier;
    }
    if (quantity > 0)
        return description + " ( x " + FormatarQuantidade(quantity) + " )";
    return description;
}

}  // namespace

std::string FormatarQuantidade(double quantity) {
    const std::string threeDecimals = formatNumber(quantity, "###,###,##0.000");
    if (readRegionalNumber(threeDecimals) == std::floor(quantity)) {
        return formatNumber(quantity, "###,###,##0");
    }
    return threeDecimals;
}

bool BuscarProduto(LookupContext& context, const std::string& code, std::string& description,
                   std::string& price) {
    Camada_BaseDados& base = context.base;
    // One snapshot of the file for all the reads of this scan; a write of the scan (a switch
    // row created) ends it first, and the hold goes with the scan, however it ends.
    const std::optional<dao::ReadHold> readHold = holdReads(base);

    // Direct path: the code is a product code as it stands.
    {
        OwnedRecordset product = readProduct(base, code);
        if (hasRow(product)) {
            const Money sellingPrice =
                CalcularPrecoVenda(context, fieldValue(product, "Codigo").toText(), "", "");
            std::string newPrice = withUnit(context, sellingPrice, product);
            std::string newDescription = baseDescription(product);
            closeRecordset(product);
            price = std::move(newPrice);
            description = std::move(newDescription);
            return true;
        }
        closeRecordset(product);
    }

    // Resolved path: barcode, measure, colour-and-size or serial code.
    std::string K = code, colour, size, supplier, status;
    double quantity = 0;
    Money boxPrice;
    ResolverCodigoBarras(context, K, colour, size, supplier, quantity, boxPrice, status);
    {
        OwnedRecordset product = readProduct(base, K);
        if (hasRow(product)) {
            const Money sellingPrice =
                boxPrice > Money()
                    ? boxPrice
                    : CalcularPrecoVenda(context, fieldValue(product, "Codigo").toText(), colour,
                                         size);
            std::string newPrice = withUnit(context, sellingPrice, product);
            std::string newDescription =
                resolvedDescription(base, product, colour, size, supplier, quantity);
            closeRecordset(product);
            price = std::move(newPrice);
            description = std::move(newDescription);
            return true;
        }
        closeRecordset(product);
    }

    // Scale path: the code carries a product code and a price.
    if (auto scale = ResolverCodigoBalanca(context, K, code)) {
        std::string newDescription = baseDescription(scale->product);
        closeRecordset(scale->product);
        price = priceText(context, scale->price);
        description = std::move(newDescription);
        return true;
    }
    return false;
}

}  // namespace taliv::lookup
