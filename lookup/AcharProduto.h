// AcharProduto: from a scanned code to the product's description text and price text.
// BuscarProduto is the one entry (the lookup contract of the price display); the other
// operations are its steps: barcode resolution, the scale-barcode rule and the price.
//
// Every read goes through the program-wide layer instance of `valores`. Nothing is caught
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

struct ValoresLookup;

// ---- barcode resolution ----

// Turns a scanned code into a product code and the values the code carries. `codigo` is
// upper-cased at once; on status "T" it holds the product code and every other value is
// written; on "F" only the status (and the upper-cased code) are.
void ResolverCodigoBarras(ValoresLookup& valores, std::string& codigo, std::string& cor,
                          std::string& tamanho, std::string& fornecedor, double& quantidade,
                          Money& precoCaixa, std::string& status);

// Length of the product code at the start of `codigo`, or 0. Mode 1: followed by a 3-character
// colour and a size of the product's size list; mode 2: a serial product followed by anything.
int16_t AcharComprimentoCodigo(Camada_BaseDados& base, const std::string& codigo, int16_t modo);

struct ScaleProduct {
    std::string codigo;
    OwnedRecordset produto;  // the product's tabela_pro row (current row)
    Money preco;        // the price carried by the code
};

// The scale-barcode rule on the upper-cased code; the price digits come from the code as it was
// scanned. Nothing when scale barcodes are off or the code is not a valid one of a product.
std::optional<ScaleProduct> ResolverCodigoBalanca(ValoresLookup& valores,
                                                  const std::string& codigoMaiusculo,
                                                  const std::string& codigoEscaneado);

// ---- price determination ----

// The selling price of a product, with its size-and-colour price, a promotion valid today, or on
// the counter-price installation its price in the table "Balcão". 0 for an unknown product.
Money CalcularPrecoVenda(ValoresLookup& valores, const std::string& produto, const std::string& cor,
                         const std::string& tamanho);
// The price of that size and colour when one above 0 is stored, else `preco`.
Money BuscarPrecoGrade(Camada_BaseDados& base, const std::string& produto, const std::string& cor,
                       const std::string& tamanho, Money preco);
// The product's price in the named price table (name compared without regard to case), or 0;
// every failure answers 0.
Money BuscarPrecoTabela(Camada_BaseDados& base, const std::string& produto,
                        const std::string& nomeTabela);

// ---- description and price text ----

// True when a product was found; then `descricao` and `preco` are set, else left untouched.
bool BuscarProduto(ValoresLookup& valores, const std::string& codigo, std::string& descricao,
                   std::string& preco);

// A quantity: whole numbers without decimals, others with three ("###,###,##0.000").
std::string FormatarQuantidade(double quantidade);

// "SELECT * FROM tabela_pro WHERE codigo = '<codigo>'" read with the layer reporting a failure.
OwnedRecordset LerProduto(Camada_BaseDados& base, const std::string& codigo);

}  // namespace taliv::lookup
