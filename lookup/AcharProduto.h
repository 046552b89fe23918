// AcharProduto: from a scanned code to the product's description text and price text.
// BuscarProduto is the one entry (the lookup contract of the price display); the other
// operations are its steps: barcode resolution, the scale-barcode rule and the price.
//
// Every read goes through the program-wide layer instance of `context`. Nothing is caught
// here: a failed read (reported by the layer), a NULL where a text is needed or a non-digit in a
// scale barcode raises a RuntimeError that ends the price query; the console logs it. Codes and
// texts reach the statements as quoted literals with their quotes doubled. Window thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lookup/layer_reads.h"
#include "platform/money.h"

namespace taliv::lookup {

struct LookupContext;

// ---- barcode resolution ----

// Turns a scanned code into a product code and the values the code carries. `code` is
// upper-cased at once; on status "T" it holds the product code and every other value is
// written; on "F" only the status (and the upper-cased code) are.
void ResolverCodigoBarras(LookupContext& context, std::string& code, std::string& colour,
                          std::string& size, std::string& supplier, double& quantity,
                          Money& boxPrice, std::string& status);

// Length of the product code at the start of `code`, or 0. Mode 1: followed by a 3-character
// colour and a size of the product's size list; mode 2: a serial product followed by anything.
int16_t AcharComprimentoCodigo(Camada_BaseDados& base, const std::string& code, int16_t mode);

struct ScaleProduct {
    std::string code;
    OwnedRecordset product;  // the product's tabela_pro row (current row)
    Money price;             // the price carried by the code
};

// The scale-barcode rule on the upper-cased code; the price digits come from the code as it was
// scanned. Nothing when scale barcodes are off or the code is not a valid one of a product.
std::optional<ScaleProduct> ResolverCodigoBalanca(LookupContext& context,
                                                  const std::string& upperCode,
                                                  const std::string& scannedCode);

// ---- price determination ----

// The selling price of a product, with its size-and-colour price, a promotion valid today, or on
// the counter-price installation its price in the table "Balcão". 0 for an unknown product.
Money CalcularPrecoVenda(LookupContext& context, const std::string& product,
                         const std::string& colour, const std::string& size);
// The price of that size and colour when one above 0 is stored, else `price`.
Money BuscarPrecoGrade(Camada_BaseDados& base, const std::string& product,
                       const std::string& colour, const std::string& size, Money price);
// The product's price in the named price table (name compared without regard to case), or 0;
// every failure answers 0.
Money BuscarPrecoTabela(Camada_BaseDados& base, const std::string& product,
                        const std::string& tableName);

// ---- description and price text ----

// True when a product was found; then `description` and `price` are set, else left untouched.
bool BuscarProduto(LookupContext& context, const std::string& code, std::string& description,
                   std::string& price);

// A quantity: whole numbers without decimals, others with three ("###,###,##0.000").
std::string FormatarQuantidade(double quantity);

// "SELECT * FROM tabela_pro WHERE codigo = '<code>'" read with the layer reporting a failure.
OwnedRecordset readProduct(Camada_BaseDados& base, const std::string& code);

}  // namespace taliv::lookup
