// Barcode resolution: registered barcodes, measure codes, colour-and-size codes, serial codes
// and scale barcodes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/AcharProduto.h"
#include "lookup/configBASE.h"
#include "lookup/lookup_context.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv::lookup {

namespace {

constexpr int kSizeColumns = 20;  // size labels: the 3rd to the 22nd column of tabela_grade

// The sql argument must end just after an opening quote. The value is escaped with sqlText and the
// closing quote is appended, so the text "... codigo = '" with "AB" becomes "... codigo = 'AB'".
OwnedRecordset readTable(Camada_BaseDados& base, const char* sql, const std::string& value) {
    return query(base, sql + sqlText(value) + "'", false);
}

// Takes the recordset by value and closes it after the row check, so a temporary passed in
// straight from a query is always closed.
bool exists(OwnedRecordset rs) {
    const bool any = hasRow(rs);
    closeRecordset(rs);
    return any;
}

bool productExists(Camada_BaseDados& base, const std::string& code) {
    return exists(readProduct(base, code));
}

// Mode 1 for one candidate length n: product of grade, colour, and a size of its size list.
bool fitsColourAndSize(Camada_BaseDados& base, const std::string& code, size_t n) {
    // Left(code, n) is the candidate product code, and it must be a product with its grade flag
    // set.
    OwnedRecordset product = readProduct(base, Left(code, n));
    if (!hasRow(product) || !isTrue(fieldValue(product, "grade")))
        return false;
    // The three characters right after the candidate code must be a colour code in tabela_cor.
    if (!exists(readTable(base, "SELECT * FROM tabela_cor WHERE codigo = '", Mid(code, n + 1, 3))))
        return false;
    const Variant sizeListNumber = fieldValue(product, "Num_Grade");
    closeRecordset(product);
    // A product without a size list number cannot match in mode 1.
    if (sizeListNumber.isNull())
        return false;

    OwnedRecordset sizeList = query(
        base, "select * from tabela_grade where codigo = " + sqlNumber(sizeListNumber), false);
    if (!hasRow(sizeList))
        return false;
    // Mid is 1-based, so n + 4 starts after the n code characters and the 3 colour characters. For
    // "AB12RED42" with n = 4, the product is "AB12", the colour "RED" and the size "42", compared
    // without regard to case.
    const std::string size = UCase(Mid(code, n + 4));
    // Index 2 through 21 are the 3rd to 22nd columns. NULL labels are skipped.
    for (int column = 2; column < 2 + kSizeColumns; ++column) {
        const Variant label = fieldValue(sizeList, column);
        if (!label.isNull() && UCase(label.toText()) == size)
            return true;
    }
    return false;
}

// The decimal digit of a character of a scale barcode; anything else is a type mismatch.
int digit(const std::string& character) {
    // The text must be exactly one character, 0 to 9.
    if (character.size() != 1 || character[0] < '0' || character[0] > '9')
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.ResolverCodigoBalanca");
    return character[0] - '0';
}

}  // namespace

OwnedRecordset readProduct(Camada_BaseDados& base, const std::string& code) {
    return readTable(base, "SELECT * FROM tabela_pro WHERE codigo = '", code);
}

// Prefixes are tried shortest first, so the shortest matching product code wins. A mode other than
// 1 or 2 returns 0.
int16_t AcharComprimentoCodigo(Camada_BaseDados& base, const std::string& code, int16_t mode) {
    const size_t length = Len(code);
    if (mode == 1) {
        // n + 4 <= length leaves room for the 3 colour characters and at least one size character.
        for (size_t n = 1; n + 4 <= length; ++n) {
            if (fitsColourAndSize(base, code, n))
                return static_cast<int16_t>(n);
        }
    } else if (mode == 2) {
        // In mode 2 the prefix may be the whole code, and the first product with Serie set wins.
        for (size_t n = 1; n <= length; ++n) {
            OwnedRecordset product = readProduct(base, Left(code, n));
            const bool serial = hasRow(product) && isTrue(fieldValue(product, "Serie"));
            closeRecordset(product);
            if (serial)
                return static_cast<int16_t>(n);
        }
    }
    return 0;
}

void ResolverCodigoBarras(LookupContext& context, std::string& code, std::string& colour,
                          std::string& size, std::string& supplier, double& quantity,
                          Money& boxPrice, std::string& status) {
    Camada_BaseDados& base = context.base;
    // The caller's code is upper-cased even when the status ends up "F".
    code = UCase(code);
    // T is trimmed and used for the empty check, the direct lookup and the length tests. The
    // barcode lookup and the slicing use the untrimmed upper-cased code.
    const std::string T = Trim(code);
    // Results are kept in locals and copied out only on success, so on "F" the other outputs are
    // left as they were.
    std::string product = T, newColour, newSize, newSupplier;
    double newQuantity = 0;
    Money newBoxPrice;
    bool found = false;

    if (T.empty()) {
        status = "F";
        return;
    }

    // Paths are tried in order: direct product code, registered barcode, 12-character measure
    // code, colour and size, serial. The first to find a product wins.
    found = productExists(base, T);

    if (!found) {
        OwnedRecordset barcode =
            readTable(base, "SELECT * FROM tabela_codigo WHERE BARRAS = '", code);
        if (hasRow(barcode)) {
            product = fieldValue(barcode, "Codigo").toText();
            newColour = fieldValue(barcode, "Cor").textOrEmpty();
            newSize = fieldValue(barcode, "Tamanho").textOrEmpty();
            // Quantity and box price are read only when this setting is on. Otherwise they stay 0
            // and a zero Money, and BuscarProduto then calculates the price.
            if (defaultConfig(context).Pode_Usar_BOX_v11) {
                const Variant q = fieldValue(barcode, "Quantidade");
                newQuantity = q.isNull() ? 0.0 : q.toDouble();
                newBoxPrice = moneyOf(fieldValue(barcode, "Preco_venda"));
            }
            closeRecordset(barcode);
            // A barcode row counts only if the product it names exists.
            found = productExists(base, product);
        }
    }

    // The layout is a 3-character product, then 3 characters each of colour, size and supplier.
    // "ABC120080XYZ" gives product "ABC", colour "120", size "080", supplier "XYZ", and only when
    // that product has TAPETES set.
    if (!found && Len(T) == 12) {
        product = Left(code, 3);
        OwnedRecordset measured = readProduct(base, product);
        if (hasRow(measured) && isTrue(fieldValue(measured, "TAPETES"))) {
            newColour = Mid(code, 4, 3);
            newSize = Mid(code, 7, 3);
            newSupplier = Mid(code, 10, 3);
            found = true;
        }
        closeRecordset(measured);
    }

    // More than 4 characters are needed: at least one for the product, three for the colour and
    // one for the size.
    if (!found && Len(T) > 4) {
        const int16_t n = AcharComprimentoCodigo(base, code, 1);
        if (n > 0) {
            product = Left(code, static_cast<size_t>(n));
            newColour = Mid(code, static_cast<size_t>(n) + 1, 3);
            newSize = Mid(code, static_cast<size_t>(n) + 4);
            found = productExists(base, product);
        }
    }

    if (!found) {
        const int16_t n = AcharComprimentoCodigo(base, code, 2);
        if (n > 0) {
            product = Left(code, static_cast<size_t>(n));
            // On the serial path, everything after the product code goes into colour.
            newColour = Mid(code, static_cast<size_t>(n) + 1);
            found = productExists(base, product);
        }
    }

    if (!found) {
        status = "F";
        return;
    }
    // The outputs are written only here, once a path has found an existing product.
    status = "T";
    code = product;
    colour = newColour;
    size = newSize;
    supplier = newSupplier;
    quantity = newQuantity;
    boxPrice = newBoxPrice;
}

std::optional<ScaleProduct> ResolverCodigoBalanca(LookupContext& context,
                                                  const std::string& upperCode,
                                                  const std::string& scannedCode) {
    const configBASE& config = defaultConfig(context);
    // With scale barcodes off, nothing is checked and no digit can throw.
    if (!config.Balanca)
        return std::nullopt;

    const std::string& K = upperCode;
    const std::string prefix = std::to_string(config.DigitoInicial);
    // Negative digit counts in the configuration are treated as 0.
    const size_t codeDigits = static_cast<size_t>(std::max<int16_t>(config.DigitosCodigo, 0));
    const size_t priceDigits = static_cast<size_t>(std::max<int16_t>(config.DigitosPreco, 0));
    const size_t length = Len(K);
    if (Left(K, Len(prefix)) != prefix)
        return std::nullopt;
    // Only 13-character codes qualify, and they must also have room for the prefix, the code
    // digits and the price digits.
    if (length < Len(prefix) + codeDigits + priceDigits || length != 13)
        return std::nullopt;

    // Check digit over the first 12 positions: odd positions weigh 1 and even positions 3, and the
    // check digit is (10 - sum % 10) % 10, so a sum of 87 needs 3. A non-digit among these 12
    // throws instead of returning nothing.
    int sum = 0;
    for (size_t i = 1; i <= 12; ++i)
        sum += digit(Mid(K, i, 1)) * (i % 2 == 1 ? 1 : 3);
    const int checkDigit = (10 - sum % 10) % 10;
    // The 13th character is compared as text, so a non-digit there just yields nothing.
    if (Mid(K, 13, 1) != std::to_string(checkDigit))
        return std::nullopt;

    ScaleProduct match;
    // The product code starts right after the prefix and is codeDigits characters long.
    match.code = Mid(K, Len(prefix) + 1, codeDigits);
    match.product = readProduct(context.base, match.code);
    if (!hasRow(match.product)) {
        closeRecordset(match.product);
        return std::nullopt;
    }

    // The price digits are taken from the code as scanned, after the prefix and the code digits.
    // If they come out empty, it is a type mismatch.
    const std::string priceDigitsText = Mid(scannedCode, Len(prefix) + codeDigits + 1, priceDigits);
    if (priceDigitsText.empty())
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.ResolverCodigoBalanca");
    int64_t cents = 0;
    for (char c : priceDigitsText)
        cents = cents * 10 + digit(std::string(1, c));
    // The digits are hundredths, scaled to Money ticks: "01250" gives 1250 hundredths, which is
    // 12.50. The product recordset is returned open, and the caller closes it.
    match.price = Money::fromTicks(cents * (Money::kScale / 100));
    return match;
}

}  // namespace taliv::lookup
