// Counter re-numbering: a row of a counter table is inserted with a temporary business code and
// receives its final code - its sequence number followed by the business unit - right after the
// insert. The seven tables form one family described by ContadoresRenumerados().
#include "db/layer/Camada_BaseDados_Renumeracao.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv {

namespace {

constexpr int kTentativas = 10;
constexpr double kPausaEntreTentativas = 0.5;  // seconds
constexpr int16_t kTempoLimiteConsulta = 270;
constexpr int16_t kTempoLimiteAtualizacao = 3;
constexpr int32_t kTipoInteiro = 1;
constexpr int32_t kTipoData = 3;
constexpr int kMaiorSorteio = 987;

using C = Camada_BaseDados;

const std::array<RenumberedCounter, 7> kContadores = {{
    {"TABELA_FLUXO", &C::CodigoFluxoTemp, "SELECT CODIGO FROM TABELA_FLUXO WHERE CODIGO_FLUXO = ",
     "Codigo", "CODIGO_FLUXO", "CODIGO_FLUXO = ", "DATA_INCLUSAO"},
    {"TABELA_MOV", &C::CodigoMovTemp, "SELECT CONTADOR FROM TABELA_MOV WHERE CODIGO_CONTADOR = ",
     "Contador", "CODIGO_CONTADOR", "CODIGO_CONTADOR = ", "DATA_INCLUSAO"},
    {"TABELA_MOV_BANCARIA", &C::CodigoMovBancariaTemp,
     "SELECT CODIGO FROM TABELA_MOV_BANCARIA WHERE CODIGO_MOV_BANCARIA = ", "Codigo",
     "CODIGO_MOV_BANCARIA", "CODIGO_MOV_BANCARIA = ", "DATA_INCLUSAO"},
    {"TABELA_CHEQUE", &C::CodigoChequeTemp, "SELECT CONTADOR FROM TABELA_CHEQUE WHERE CODIGO = ",
     "Contador", "CODIGO", "CODIGO = ", "DATA_INCLUSAO"},
    {"TABELA_CREDITOS", &C::CodigoCreditoTemp,
     "SELECT CODIGO FROM TABELA_CREDITOS WHERE CODIGO_CONTADOR = ", "Codigo", "CODIGO_CONTADOR",
     "CODIGO_CONTADOR = ", "DATA_ATUALIZADO"},
    {"TABELA_USO_SENHA", &C::CodigoSenhaTemp,
     "SELECT CONTADOR FROM TABELA_USO_SENHA WHERE CODIGO_CONTADOR = ", "Contador",
     "CODIGO_CONTADOR", "CODIGO_CONTADOR = ", "DATA_INCLUSAO"},
    {"TABELA_USO_CUPONS", &C::CodigoCupomTemp,
     "SELECT CONTADOR FROM TABELA_USO_CUPONS WHERE CODIGO_CONTADOR = ", "Contador",
     "CODIGO_CONTADOR", "CODIGO_CONTADOR = ", "DATA_ATUALIZADO"},
}};

enum Member { kFluxo, kMov, kMovBancaria, kCheque, kCredito, kSenha, kCupom };

// A generator seeded once per instance from the system's entropy: workstations that start
// together must not draw the same sequence of temporary codes.
std::function<double()> geradorPadrao() {
    auto motor = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [motor] { return std::generate_canonical<double, 53>(*motor); };
}

}  // namespace

const std::array<RenumberedCounter, 7>& ContadoresRenumerados() {
    return kContadores;
}

const RenumberedCounter* ContadorDaTabela(std::string_view vTabela) {
    const std::string tabela = UCase(std::string(vTabela));
    for (const RenumberedCounter& contador : kContadores) {
        if (tabela == contador.tabela)
            return &contador;
    }
    return nullptr;
}

std::string CodigoTemporario(double sorteio, const DateTime& agora,
                             const std::string& MinhaMaquina) {
    const int r = static_cast<int>(std::floor(kMaiorSorteio * sorteio)) + 1;
    const std::string digitos = formatNumber(r, "000") + formatDateMask(agora, "NNSS");
    int64_t numero = 0;
    std::from_chars(digitos.data(), digitos.data() + digitos.size(), numero);
    return std::to_string(-numero) + MinhaMaquina;
}

bool EhCodigoTemporario(const std::string& codigo) {
    return codigo.size() > 1 && codigo[0] == '-' &&
           codigo.find_first_not_of("0123456789", 1) == std::string::npos;
}

int32_t CodigoFinal(int32_t sequencia, int16_t MinhaUN) {
    const std::string texto = formatNumber(sequencia, "00000000") + formatNumber(MinhaUN, "00");
    int64_t valor = 0;
    const char* fim = texto.data() + texto.size();
    const auto [ponto, erro] = std::from_chars(texto.data(), fim, valor);
    if (erro == std::errc::result_out_of_range)
        throw RuntimeError(err::kOverflow, "Camada_BaseDados");
    if (erro != std::errc() || ponto != fim)
        throw RuntimeError(err::kTypeMismatch, "Camada_BaseDados");
    if (valor > std::numeric_limits<int32_t>::max() || valor < std::numeric_limits<int32_t>::min())
        throw RuntimeError(err::kOverflow, "Camada_BaseDados");
    return static_cast<int32_t>(valor);
}

void Camada_BaseDados::DefinirGeradorAleatorio(std::function<double()> gerador) {
    geradorAleatorio_ = std::move(gerador);
}

std::string Camada_BaseDados::pBuscarCodigoTemp(std::string Camada_BaseDados::*propriedade) {
    if (!geradorAleatorio_)
        geradorAleatorio_ = geradorPadrao();
    this->*propriedade = CodigoTemporario(geradorAleatorio_(), host_.localNow(), MinhaMaquina);
    return this->*propriedade;
}

void Camada_BaseDados::pTrocarCodigo(const RenumberedCounter& contador) {
    std::string& propriedade = this->*contador.propriedade;
    // Nothing to re-number unless a temporary code was issued for this table and is still
    // pending: an empty or final code would make the query fail, or find an older row.
    if (!EhCodigoTemporario(propriedade))
        return;
    int32_t sequencia = 0;
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        if (auto rs = CONSULTA_Carregar(std::string(contador.consulta) + propriedade, false, false,
                                        kTempoLimiteConsulta)) {
            if (!rs->Eof())
                sequencia = rs->Fields(std::string(contador.campoLido)).Value().toInt32();
            rs->Close();
        }
        if (sequencia > 0) {
            const int32_t codigo = CodigoFinal(sequencia, MinhaUN);
            EDITAR_CampoValor(std::string(contador.colunaCodigo), Variant(codigo), kTipoInteiro);
            EDITAR_CampoValor(std::string(contador.colunaData),
                              Variant(host_.localNow().dateOnly()), kTipoData);
            EDITAR_Executar_UPDATE(std::string(contador.tabela),
                                   std::string(contador.condicao) + propriedade, false, false,
                                   kTempoLimiteAtualizacao);
            propriedade = std::to_string(codigo);
            return;
        }
        pAguardarSegundos(kPausaEntreTentativas);
    }
}

void Camada_BaseDados::pRenumerarContador(const std::string& vTabela) {
    if (const RenumberedCounter* contador = ContadorDaTabela(vTabela))
        pTrocarCodigo(*contador);
}

std::string Camada_BaseDados::Editar_Buscar_CodigoFluxo() {
    return pBuscarCodigoTemp(&C::CodigoFluxoTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoMov() {
    return pBuscarCodigoTemp(&C::CodigoMovTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoMovBancaria() {
    return pBuscarCodigoTemp(&C::CodigoMovBancariaTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoCheque() {
    return pBuscarCodigoTemp(&C::CodigoChequeTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoCredito() {
    return pBuscarCodigoTemp(&C::CodigoCreditoTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoSenha() {
    return pBuscarCodigoTemp(&C::CodigoSenhaTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoCupom() {
    return pBuscarCodigoTemp(&C::CodigoCupomTemp);
}

void Camada_BaseDados::Editar_Trocar_CodigoFluxo() {
    pTrocarCodigo(kContadores[kFluxo]);
}
void Camada_BaseDados::Editar_Trocar_CodigoMov() {
    pTrocarCodigo(kContadores[kMov]);
}
void Camada_BaseDados::Editar_Trocar_CodigoMovBancaria() {
    pTrocarCodigo(kContadores[kMovBancaria]);
}
void Camada_BaseDados::Editar_Trocar_CodigoCheque() {
    pTrocarCodigo(kContadores[kCheque]);
}
void Camada_BaseDados::Editar_Trocar_CodigoCredito() {
    pTrocarCodigo(kContadores[kCredito]);
}
void Camada_BaseDados::Editar_Trocar_CodigoSenha() {
    pTrocarCodigo(kContadores[kSenha]);
}
void Camada_BaseDados::Editar_Trocar_CodigoCupom() {
    pTrocarCodigo(kContadores[kCupom]);
}

}  // namespace taliv
