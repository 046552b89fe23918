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

const char* const kFormatoPreco = "###,##0.00";

// Descricao_reduzida when it is not blank, else Descricao; both trimmed. A NULL Descricao
// behind a blank short description is an error.
std::string descricaoBase(const OwnedRecordset& produto) {
    const std::string reduzida = Trim(valor(produto, "Descricao_reduzida").textOrEmpty());
    if (!reduzida.empty())
        return reduzida;
    return Trim(valor(produto, "Descricao").toText());
}

std::string textoPreco(const ValoresLookup& valores, Money preco) {
    return valores.simboloMoeda + formatMoney(preco, kFormatoPreco);
}

std::string comUnidade(const ValoresLookup& valores, Money preco, const OwnedRecordset& produto) {
    return textoPreco(valores, preco) + " / " + valor(produto, "Unidade").textOrEmpty();
}

// A measure of a measure code: a whole number of hundredths (CLng of the text), shown with two
// decimals. Anything but an optionally signed run of digits is a type mismatch; a number beyond
// the 32-bit range an overflow.
std::string medida(const std::string& texto) {
    const std::string numero = Trim(texto);
    const size_t inicio = !numero.empty() && (numero[0] == '-' || numero[0] == '+') ? 1 : 0;
    if (inicio == numero.size())
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.BuscarProduto");
    int64_t valor = 0;
    for (size_t i = inicio; i < numero.size(); ++i) {
        if (numero[i] < '0' || numero[i] > '9')
            throw RuntimeError(err::kTypeMismatch, "AcharProduto.BuscarProduto");
        valor = valor * 10 + (numero[i] - '0');
        if (valor > INT32_MAX)
            throw RuntimeError(err::kOverflow, "AcharProduto.BuscarProduto");
    }
    if (numero[0] == '-')
        valor = -valor;
    return formatNumber(static_cast<double>(valor) / 100.0, "0.00");
}

// Reads back a number written with the regional separators.
double lerNumeroRegional(const std::string& texto) {
    const NumberSeparators separadores = regionalSeparators();
    std::string simples;
    for (char c : texto) {
        if (c == separadores.thousands)
            continue;
        simples += c == separadores.decimal ? '.' : c;
    }
    double valor = 0;
    auto [fim, erro] = std::from_chars(simples.data(), simples.data() + simples.size(), valor);
    if (erro != std::errc() || fim != simples.data() + simples.size())
        throw RuntimeError(err::kTypeMismatch, "AcharProduto.FormatarQuantidade");
    return valor;
}

std::string descricaoResolvida(Camada_BaseDados& base, const OwnedRecordset& produto,
                               const std::string& cor, const std::string& tamanho,
                               const std::string& fornecedor, double quantidade) {
    const std::string descricao = descricaoBase(produto);
    if (verdadeiro(valor(produto, "grade"))) {
        OwnedRecordset rsCor = consultar(
            base, "SELECT * FROM tabela_cor WHERE codigo = '" + textoSql(cor) + "'", false);
        std::string nome = temLinha(rsCor) ? valor(rsCor, "Nome").toText() : std::string();
        fechar(rsCor);
        if (UCase(nome) == " SC")
            nome.clear();
        const std::string tamanhoMostrado = UCase(tamanho) == "U" ? std::string() : tamanho;
        return descricao + " " + nome + " " + tamanhoMostrado;
    }
    if (verdadeiro(valor(produto, "TAPETES"))) {
        const std::string primeira = medida(cor);  // left to right, as the text reads
        const std::string segunda = medida(tamanho);
        return descricao + " " + primeira + " x " + segunda + " Forn. " + fornecedor;
    }
    if (quantidade > 0)
        return descricao + " ( x " + FormatarQuantidade(quantidade) + " )";
    return descricao;
}

}  // namespace

std::string FormatarQuantidade(double quantidade) {
    const std::string tresCasas = formatNumber(quantidade, "###,###,##0.000");
    if (lerNumeroRegional(tresCasas) == std::floor(quantidade)) {
        return formatNumber(quantidade, "###,###,##0");
    }
    return tresCasas;
}

bool BuscarProduto(ValoresLookup& valores, const std::string& codigo, std::string& descricao,
                   std::string& preco) {
    Camada_BaseDados& base = valores.base;
    // One snapshot of the file for all the reads of this scan; a write of the scan (a switch
    // row created) ends it first, and the hold goes with the scan, however it ends.
    const std::optional<dao::ReadHold> readHold = holdReads(base);

    // Direct path: the code is a product code as it stands.
    {
        OwnedRecordset produto = LerProduto(base, codigo);
        if (temLinha(produto)) {
            const Money valorVenda =
                CalcularPrecoVenda(valores, valor(produto, "Codigo").toText(), "", "");
            std::string novoPreco = comUnidade(valores, valorVenda, produto);
            std::string novaDescricao = descricaoBase(produto);
            fechar(produto);
            preco = std::move(novoPreco);
            descricao = std::move(novaDescricao);
            return true;
        }
        fechar(produto);
    }

    // Resolved path: barcode, measure, colour-and-size or serial code.
    std::string K = codigo, cor, tamanho, fornecedor, status;
    double quantidade = 0;
    Money precoCaixa;
    ResolverCodigoBarras(valores, K, cor, tamanho, fornecedor, quantidade, precoCaixa, status);
    {
        OwnedRecordset produto = LerProduto(base, K);
        if (temLinha(produto)) {
            const Money valorVenda =
                precoCaixa > Money()
                    ? precoCaixa
                    : CalcularPrecoVenda(valores, valor(produto, "Codigo").toText(), cor, tamanho);
            std::string novoPreco = comUnidade(valores, valorVenda, produto);
            std::string novaDescricao =
                descricaoResolvida(base, produto, cor, tamanho, fornecedor, quantidade);
            fechar(produto);
            preco = std::move(novoPreco);
            descricao = std::move(novaDescricao);
            return true;
        }
        fechar(produto);
    }

    // Scale path: the code carries a product code and a price.
    if (auto balanca = ResolverCodigoBalanca(valores, K, codigo)) {
        std::string novaDescricao = descricaoBase(balanca->produto);
        fechar(balanca->produto);
        preco = textoPreco(valores, balanca->preco);
        descricao = std::move(novaDescricao);
        return true;
    }
    return false;
}

}  // namespace taliv::lookup
