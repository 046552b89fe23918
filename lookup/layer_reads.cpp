#include "lookup/layer_reads.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/runtime_error.h"

namespace taliv::lookup {

namespace {

const auto& exigir(const OwnedRecordset& rs) {
    if (!rs)
        throw RuntimeError(err::kObjectNotSet, "AcharProduto");
    return *rs;
}

}  // namespace

OwnedRecordset consultar(Camada_BaseDados& base, const std::string& sql, bool rotinaTrataErro) {
    if (rotinaTrataErro)
        return base.CONSULTA_Carregar(sql, false, true, kTempoLimite);
    // The layer reports the failed read itself; the query then ends with that failure, not with
    // a second, misleading one at the first access to the missing recordset.
    try {
        return base.CONSULTA_Carregar(sql, false, true, kTempoLimite);
    } catch (const RuntimeError& erro) {
        base.Erro_Carregar(erro);
        const RuntimeError falha(base.ErroNumero, base.ErroDescricao, erro.source());
        base.Erro_Tratar(true, "Camada_BaseDados.CONSULTA_Carregar", "", false, false, true);
        throw falha;
    }
}

std::optional<dao::ReadHold> holdReads(Camada_BaseDados& base) {
    if (!base.BancoDados || base.TipoBancoDados != 0 || !base.BancoDados->IsOpen())
        return std::nullopt;
    return base.BancoDados->HoldReads();
}

void executar(Camada_BaseDados& base, const std::string& sql) {
    base.COMANDO_Executar(sql, true, false, true, kTempoLimite);
}

bool temLinha(const OwnedRecordset& rs) {
    return !exigir(rs).Eof();
}

Variant valor(const OwnedRecordset& rs, std::string_view campo) {
    return exigir(rs).Fields(campo).Value();
}

Variant valor(const OwnedRecordset& rs, int32_t posicao) {
    return exigir(rs).Fields(posicao).Value();
}

void fechar(OwnedRecordset& rs) {
    if (rs)
        rs->Close();
}

std::string textoSql(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + 2);
    for (char c : texto) {
        saida += c;
        if (c == '\'')
            saida += '\'';
    }
    return saida;
}

std::string numeroSql(const Variant& numero) {
    const double d = numero.toDouble();
    if (std::nearbyint(d) == d && std::fabs(d) < 9e15) {
        return std::to_string(static_cast<int64_t>(d));
    }
    char buffer[40];
    auto fim = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15).ptr;
    return std::string(buffer, fim);
}

bool verdadeiro(const Variant& v) {
    return !v.isNull() && v.toBool();
}

Money dinheiro(const Variant& v) {
    return v.isNull() ? Money() : v.toMoney();
}

}  // namespace taliv::lookup
