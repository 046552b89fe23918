// Price determination: the product's selling price, its size-and-colour price, promotions and
// the counter price table.
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/AcharProduto.h"
#include "lookup/mod_Cust_Modulo.h"
#include "platform/text.h"
#include "lookup/lookup_context.h"
#include "platform/host.h"
#include "platform/runtime_error.h"

namespace taliv::lookup {

namespace {

const char* const kTabelaBalcao = "Balcão";

}  // namespace

Money CalcularPrecoVenda(ValoresLookup& valores, const std::string& produto, const std::string& cor,
                         const std::string& tamanho) {
    Camada_BaseDados& base = valores.base;
    OwnedRecordset rs = consultar(
        base, "SELECT * FROM tabela_pro WHERE codigo = '" + textoSql(produto) + "'", true);
    if (!temLinha(rs)) {
        fechar(rs);
        return Money();
    }

    Money preco = dinheiro(valor(rs, "Preco_venda"));
    if (valores.instalacao.precoBalcao) {
        const Money tabela = BuscarPrecoTabela(base, produto, kTabelaBalcao);
        if (!tabela.isZero())
            preco = tabela;
        fechar(rs);
        return preco;
    }

    if (!Trim(cor).empty() && !Trim(tamanho).empty()) {
        preco = BuscarPrecoGrade(base, produto, cor, tamanho, preco);
    }

    const Variant inicio = valor(rs, "inicio_promocao");
    const Variant fim = valor(rs, "final_promocao");
    if (!inicio.isNull() && !fim.isNull()) {
        const DateTime hoje = valores.host.localNow().dateOnly();
        const bool diaValido = fDiaSemanaPromoValido(valores.host, valor(rs, "DiasPromocao"));
        if (hoje >= inicio.toDate() && hoje <= fim.toDate() && diaValido) {
            const Variant promocao = valor(rs, "preco_promocao");
            preco = promocao.isNull() ? dinheiro(valor(rs, "Preco_venda")) : promocao.toMoney();
        }
    }
    fechar(rs);
    return preco;
}

Money BuscarPrecoGrade(Camada_BaseDados& base, const std::string& produto, const std::string& cor,
                       const std::string& tamanho, Money preco) {
    OwnedRecordset rs = consultar(
        base,
        "SELECT * FROM tabela_prograde WHERE codigo = '" + textoSql(produto) + "' " +
            "AND tamanho = '" + textoSql(tamanho) + "' " + "AND cor = '" + textoSql(cor) + "'",
        false);
    Money resposta = preco;
    if (temLinha(rs)) {
        const Variant precoGrade = valor(rs, "Preco_venda");
        if (!precoGrade.isNull() && precoGrade.toMoney() > Money())
            resposta = precoGrade.toMoney();
    }
    fechar(rs);
    return resposta;
}

Money BuscarPrecoTabela(Camada_BaseDados& base, const std::string& produto,
                        const std::string& nomeTabela) {
    try {
        const std::string sql = std::string("SELECT TABELA_PRECOS.PRECO ") + "FROM TABELA_PRECOS " +
                                "     LEFT JOIN TABELA_TABPRECO ON TABELA_PRECOS.CODTABPRE = "
                                "TABELA_TABPRECO.CODTABPRE " +
                                "WHERE CODPRO = '" + textoSql(produto) + "' AND " +
                                base.Con_Ucase("DescTabPre") + " = '" +
                                textoSql(UCase(nomeTabela)) + "' ";
        OwnedRecordset rs = consultar(base, sql, true);
        Money preco;
        if (temLinha(rs))
            preco = valor(rs, "PRECO").toMoney();
        fechar(rs);
        return preco;
    } catch (const RuntimeError&) {
        return Money();
    }
}

}  // namespace taliv::lookup
