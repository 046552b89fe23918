// Price determination: the product's selling price, its size-and-colour price, promotions and
// the counter price table.
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/AcharProduto.h"
#include "lookup/lookup_context.h"
#include "lookup/mod_Cust_Modulo.h"
#include "platform/host.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv::lookup {

namespace {

// Passed to BuscarPrecoTabela, which compares it upper-cased.
const char* const kCounterTable = "Balcão";

}  // namespace

Money CalcularPrecoVenda(LookupContext& context, const std::string& product,
                         const std::string& colour, const std::string& size) {
    Camada_BaseDados& base = context.base;
    OwnedRecordset rs =
        query(base, "SELECT * FROM tabela_pro WHERE codigo = '" + sqlText(product) + "'", true);
    if (!hasRow(rs)) {
        closeRecordset(rs);
        // An unknown product prices at a zero Money.
        return Money();
    }

    Money price = moneyOf(fieldValue(rs, "Preco_venda"));
    // Counter-price installations skip the size price and promotions. The table price replaces the
    // base price only when it is not zero.
    if (context.settings.counterPrices) {
        const Money tablePrice = BuscarPrecoTabela(base, product, kCounterTable);
        if (!tablePrice.isZero())
            price = tablePrice;
        closeRecordset(rs);
        return price;
    }

    // The size-and-colour price is looked up only when both colour and size are non-blank.
    if (!Trim(colour).empty() && !Trim(size).empty()) {
        price = BuscarPrecoGrade(base, product, colour, size, price);
    }

    const Variant start = fieldValue(rs, "inicio_promocao");
    const Variant end = fieldValue(rs, "final_promocao");
    // A promotion needs both dates set. Today's date, without time, must fall within them
    // inclusively, and the weekday check must also pass.
    if (!start.isNull() && !end.isNull()) {
        const DateTime today = context.host.localNow().dateOnly();
        const bool dayAllowed = fDiaSemanaPromoValido(context.host, fieldValue(rs, "DiasPromocao"));
        if (today >= start.toDate() && today <= end.toDate() && dayAllowed) {
            const Variant promotion = fieldValue(rs, "preco_promocao");
            // A valid promotion overrides any size price. With a NULL promotion price it falls
            // back to the base Preco_venda, so a base of 10 with a size price of 12 gives 10.
            price =
                promotion.isNull() ? moneyOf(fieldValue(rs, "Preco_venda")) : promotion.toMoney();
        }
    }
    closeRecordset(rs);
    return price;
}

Money BuscarPrecoGrade(Camada_BaseDados& base, const std::string& product,
                       const std::string& colour, const std::string& size, Money price) {
    OwnedRecordset rs =
        query(base,
              "SELECT * FROM tabela_prograde WHERE codigo = '" + sqlText(product) + "' " +
                  "AND tamanho = '" + sqlText(size) + "' " + "AND cor = '" + sqlText(colour) + "'",
              false);
    Money answer = price;
    if (hasRow(rs)) {
        const Variant sizePrice = fieldValue(rs, "Preco_venda");
        // A stored size price is used only when it is not NULL and is above zero.
        if (!sizePrice.isNull() && sizePrice.toMoney() > Money())
            answer = sizePrice.toMoney();
    }
    closeRecordset(rs);
    return answer;
}

Money BuscarPrecoTabela(Camada_BaseDados& base, const std::string& product,
                        const std::string& tableName) {
    // Any RuntimeError while building, querying or reading becomes 0, the same answer as a product
    // missing from the table.
    try {
        const std::string sql = std::string("SELECT TABELA_PRECOS.PRECO ") + "FROM TABELA_PRECOS " +
                                "     LEFT JOIN TABELA_TABPRECO ON TABELA_PRECOS.CODTABPRE = "
                                "TABELA_TABPRECO.CODTABPRE " +
                                "WHERE CODPRO = '" + sqlText(product) + "' AND " +
                                base.Con_Ucase("DescTabPre") + " = '" + sqlText(UCase(tableName)) +
                                "' ";
        OwnedRecordset rs = query(base, sql, true);
        Money price;
        // Only the first matching row's price is used.
        if (hasRow(rs))
            price = fieldValue(rs, "PRECO").toMoney();
        closeRecordset(rs);
        return price;
    } catch (const RuntimeError&) {
        return Money();
    }
}

}  // namespace taliv::lookup
