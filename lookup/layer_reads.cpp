/*
 * Thin wrappers over the layer's read, command and field calls that the lookup uses, plus the
 * quoting of values placed into SQL text. Reads go through query, which either lets a failure pass
 * straight up or first hands it to the layer's own error reporting and then rethrows it. Field and
 * EOF access go through require, so an absent recordset raises an error instead of being
 * dereferenced.
 */
#include "lookup/layer_reads.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/runtime_error.h"

namespace taliv::lookup {

namespace {

// Every field or EOF access passes here; an empty pointer becomes RuntimeError kObjectNotSet with
// source "AcharProduto".
const auto& require(const OwnedRecordset& rs) {
    if (!rs)
        throw RuntimeError(err::kObjectNotSet, "AcharProduto");
    return *rs;
}

}  // namespace

OwnedRecordset query(Camada_BaseDados& base, const std::string& sql, bool callerHandlesErrors) {
    if (callerHandlesErrors)
        return base.CONSULTA_Carregar(sql, false, true, kReadTimeout);
    // The layer reports the failed read itself; the query then ends with that failure, not with
    // a second, misleading one at the first access to the missing recordset.
    try {
        return base.CONSULTA_Carregar(sql, false, true, kReadTimeout);
    } catch (const RuntimeError& error) {
        base.Erro_Carregar(error);
        // The failure is built before Erro_Tratar runs, from the number and description that
        // Erro_Carregar put on the layer, so the rethrown error carries those values as loaded,
        // whatever Erro_Tratar does afterwards.
        const RuntimeError failure(base.ErroNumero, base.ErroDescricao, error.source());
        base.Erro_Tratar(true, "Camada_BaseDados.CONSULTA_Carregar", "", false, false, true);
        throw failure;
    }
}

std::optional<dao::ReadHold> holdReads(Camada_BaseDados& base) {
    // There is no hold unless the layer has an open database of type 0; the caller then reads
    // without one.
    if (!base.BancoDados || base.TipoBancoDados != 0 || !base.BancoDados->IsOpen())
        return std::nullopt;
    return base.BancoDados->HoldReads();
}

void execute(Camada_BaseDados& base, const std::string& sql) {
    base.COMANDO_Executar(sql, true, false, true, kReadTimeout);
}

bool hasRow(const OwnedRecordset& rs) {
    return !require(rs).Eof();
}

Variant fieldValue(const OwnedRecordset& rs, std::string_view field) {
    return require(rs).Fields(field).Value();
}

Variant fieldValue(const OwnedRecordset& rs, int32_t position) {
    return require(rs).Fields(position).Value();
}

void closeRecordset(OwnedRecordset& rs) {
    if (rs)
        rs->Close();
}

std::string sqlText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    // Each quote is followed by a second one, e.g. O'Brien becomes O''Brien; the reserve already
    // leaves room for two doubled quotes.
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::string sqlNumber(const Variant& number) {
    const double d = number.toDouble();
    // Integral values below 9e15 in magnitude print as plain integers, e.g. 12.0 gives "12"; any
    // other value is written with up to 15 significant digits, e.g. 27.9 gives "27.9".
    if (std::nearbyint(d) == d && std::fabs(d) < 9e15) {
        return std::to_string(static_cast<int64_t>(d));
    }
    char buffer[40];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15).ptr;
    return std::string(buffer, end);
}

bool isTrue(const Variant& v) {
    return !v.isNull() && v.toBool();
}

Money moneyOf(const Variant& v) {
    return v.isNull() ? Money() : v.toMoney();
}

}  // namespace taliv::lookup
