// Barcode resolution: registered barcodes, measure codes, colour-and-size codes, serial codes
// and scale barcodes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/AcharProduto.h"
#include "lookup/configBASE.h"
#include "platform/text.h"
#include "lookup/lookup_context.h"
#include "platform/runtime_error.h"

namespace taliv::lookup {

namespace {

constexpr int kColunasTamanho = 20;  // size labels: the 3rd to the 22nd column of tabela_grade

OwnedRecordset lerTabela(Camada_BaseDados& base, const char* sql, const std::string& valor) {
    return consultar(base, sql + textoSql(valor) + "'", false);
}

bool existe(OwnedRecordset rs) {
    const bool tem = temLinha(rs);
    fechar(rs);
    return tem;
}

bool existeProduto(Camada_BaseDados& base, const std::string& codigo) {
    return existe(LerProduto(base, codigo));
}

// Mode 1 for one candidate length n: product of grade, colour, and a size of its size list.
bool qualificaCorTamanho(Camada_BaseDados& base, const std::string& codigo, size_t n) {
    OwnedRecordset produto = LerProduto(base, Left(codigo, n));
    if (!temLinha(produto) || !verdadeiro(valor(produto, "grade")))
        return false;
    if (!existe(
            lerTabela(base, "SELECT * FROM tabela_cor WHERE codigo = '", Mid(codigo, n + 1, 3))))
        return false;
    const Variant numGrade = valor(produto, "Num_Grade");
    fechar(produto);
    if (numGrade.isNull())
        return false;

    OwnedRecordset grade =
        consultar(base, "select * from tabela_grade where codigo = " + numeroSql(numGrade), false);
    if (!temLinha(grade))
        return false;
    const std::string tamanho = UCase(Mid(codigo, n + 4));
    for (int coluna = 2; coluna < 2 + kColunasTamanho; ++coluna) {
        const Variant rotulo = valor(grade, coluna);
        if (!rotulo.isNull() && UCase(rotulo.toText()) == tamanho)
            return true;
    }
    return false;
}

// The decimal digit of a character of a scale barcode; anything else is a type mismatch.
int digito(const std::string& caractere) {
    if (caractere.size() != 1 || caractere[0] < '0' || caractere[0] > '9')
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.ResolverCodigoBalanca");
    return caractere[0] - '0';
}

}  // namespace

OwnedRecordset LerProduto(Camada_BaseDados& base, const std::string& codigo) {
    return lerTabela(base, "SELECT * FROM tabela_pro WHERE codigo = '", codigo);
}

int16_t AcharComprimentoCodigo(Camada_BaseDados& base, const std::string& codigo, int16_t modo) {
    const size_t tamanho = Len(codigo);
    if (modo == 1) {
        for (size_t n = 1; n + 4 <= tamanho; ++n) {
            if (qualificaCorTamanho(base, codigo, n))
                return static_cast<int16_t>(n);
        }
    } else if (modo == 2) {
        for (size_t n = 1; n <= tamanho; ++n) {
            OwnedRecordset produto = LerProduto(base, Left(codigo, n));
            const bool serie = temLinha(produto) && verdadeiro(valor(produto, "Serie"));
            fechar(produto);
            if (serie)
                return static_cast<int16_t>(n);
        }
    }
    return 0;
}

void ResolverCodigoBarras(ValoresLookup& valores, std::string& codigo, std::string& cor,
                          std::string& tamanho, std::string& fornecedor, double& quantidade,
                          Money& precoCaixa, std::string& status) {
    Camada_BaseDados& base = valores.base;
    codigo = UCase(codigo);
    const std::string T = Trim(codigo);
    std::string produto = T, novaCor, novoTamanho, novoFornecedor;
    double novaQuantidade = 0;
    Money novoPrecoCaixa;
    bool achou = false;

    if (T.empty()) {
        status = "F";
        return;
    }

    achou = existeProduto(base, T);

    if (!achou) {
        OwnedRecordset barras =
            lerTabela(base, "SELECT * FROM tabela_codigo WHERE BARRAS = '", codigo);
        if (temLinha(barras)) {
            produto = valor(barras, "Codigo").toText();
            novaCor = valor(barras, "Cor").textOrEmpty();
            novoTamanho = valor(barras, "Tamanho").textOrEmpty();
            if (configPadrao(valores).Pode_Usar_BOX_v11) {
                const Variant q = valor(barras, "Quantidade");
                novaQuantidade = q.isNull() ? 0.0 : q.toDouble();
                novoPrecoCaixa = dinheiro(valor(barras, "Preco_venda"));
            }
            fechar(barras);
            achou = existeProduto(base, produto);
        }
    }

    if (!achou && Len(T) == 12) {
        produto = Left(codigo, 3);
        OwnedRecordset medida = LerProduto(base, produto);
        if (temLinha(medida) && verdadeiro(valor(medida, "TAPETES"))) {
            novaCor = Mid(codigo, 4, 3);
            novoTamanho = Mid(codigo, 7, 3);
            novoFornecedor = Mid(codigo, 10, 3);
            achou = true;
        }
        fechar(medida);
    }

    if (!achou && Len(T) > 4) {
        const int16_t n = AcharComprimentoCodigo(base, codigo, 1);
        if (n > 0) {
            produto = Left(codigo, static_cast<size_t>(n));
            novaCor = Mid(codigo, static_cast<size_t>(n) + 1, 3);
            novoTamanho = Mid(codigo, static_cast<size_t>(n) + 4);
            achou = existeProduto(base, produto);
        }
    }

    if (!achou) {
        const int16_t n = AcharComprimentoCodigo(base, codigo, 2);
        if (n > 0) {
            produto = Left(codigo, static_cast<size_t>(n));
            novaCor = Mid(codigo, static_cast<size_t>(n) + 1);
            achou = existeProduto(base, produto);
        }
    }

    if (!achou) {
        status = "F";
        return;
    }
    status = "T";
    codigo = produto;
    cor = novaCor;
    tamanho = novoTamanho;
    fornecedor = novoFornecedor;
    quantidade = novaQuantidade;
    precoCaixa = novoPrecoCaixa;
}

std::optional<ScaleProduct> ResolverCodigoBalanca(ValoresLookup& valores,
                                                  const std::string& codigoMaiusculo,
                                                  const std::string& codigoEscaneado) {
    const configBASE& config = configPadrao(valores);
    if (!config.Balanca)
        return std::nullopt;

    const std::string& K = codigoMaiusculo;
    const std::string inicio = std::to_string(config.DigitoInicial);
    const size_t digitosCodigo = static_cast<size_t>(std::max<int16_t>(config.DigitosCodigo, 0));
    const size_t digitosPreco = static_cast<size_t>(std::max<int16_t>(config.DigitosPreco, 0));
    const size_t tamanho = Len(K);
    if (Left(K, Len(inicio)) != inicio)
        return std::nullopt;
    if (tamanho < Len(inicio) + digitosCodigo + digitosPreco || tamanho != 13)
        return std::nullopt;

    int soma = 0;
    for (size_t i = 1; i <= 12; ++i)
        soma += digito(Mid(K, i, 1)) * (i % 2 == 1 ? 1 : 3);
    const int verificador = (10 - soma % 10) % 10;
    if (Mid(K, 13, 1) != std::to_string(verificador))
        return std::nullopt;

    ScaleProduct achado;
    achado.codigo = Mid(K, Len(inicio) + 1, digitosCodigo);
    achado.produto = LerProduto(valores.base, achado.codigo);
    if (!temLinha(achado.produto)) {
        fechar(achado.produto);
        return std::nullopt;
    }

    const std::string digitosDoPreco =
        Mid(codigoEscaneado, Len(inicio) + digitosCodigo + 1, digitosPreco);
    if (digitosDoPreco.empty())
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.ResolverCodigoBalanca");
    int64_t centavos = 0;
    for (char c : digitosDoPreco)
        centavos = centavos * 10 + digito(std::string(1, c));
    achado.preco = Money::fromTicks(centavos * (Money::kScale / 100));
    return achado;
}

}  // namespace taliv::lookup
