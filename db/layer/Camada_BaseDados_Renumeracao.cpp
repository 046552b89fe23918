// Counter re-numbering: a row of a counter table is inserted with a temporary business code and
// receives its final code - its sequence number followed by the business unit - right after the
// insert. The seven tables form one family described by renumberedCounters().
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

// giveFinalCode looks the inserted row up at most 10 times, pausing 0.5 s after each miss, so it
// waits up to 5 s before giving up.
constexpr int kAttempts = 10;
constexpr double kPauseBetweenAttempts = 0.5;  // seconds
// Time-outs for the sequence query and for the final-code UPDATE.
constexpr int16_t kQueryTimeout = 270;
constexpr int16_t kUpdateTimeout = 3;
// The kInteger and kDate kind numbers of EDITAR_CampoValor.
constexpr int32_t kIntegerKind = 1;
constexpr int32_t kDateKind = 3;
// A draw in [0, 1) gives R = floor(987 × draw) + 1, which runs from 1 to 987; a draw of 0.5 gives
// 494.
constexpr int kLargestDraw = 987;

using C = Camada_BaseDados;

// The order must match the Member enum below, which the Editar_Trocar_* methods use as indexes;
// the table names are upper case so counterOfTable can compare them.
const std::array<RenumberedCounter, 7> kCounters = {{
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

enum Member { kCashFlow, kMovement, kBankMovement, kCheque, kCredit, kPasswordUse, kCoupon };

// A generator seeded once per instance from the system's entropy: workstations that start
// together must not draw the same sequence of temporary codes.
std::function<double()> defaultRandomSource() {
    // Held by shared_ptr so every copy of the returned function advances the same generator.
    auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [generator] { return std::generate_canonical<double, 53>(*generator); };
}

}  // namespace

const std::array<RenumberedCounter, 7>& renumberedCounters() {
    return kCounters;
}

const RenumberedCounter* counterOfTable(std::string_view vTabela) {
    // The name is upper-cased before the comparison. Any other table gives nullptr, and
    // renumberCounter then does nothing.
    const std::string table = UCase(std::string(vTabela));
    for (const RenumberedCounter& counter : kCounters) {
        if (table == counter.table)
            return &counter;
    }
    return nullptr;
}

std::string temporaryCode(double draw, const DateTime& now, const std::string& MinhaMaquina) {
    // For example, draw 0.5 at minute 7, second 9 gives 494 and "0709", the number 4940709, and
    // with machine "3" the code "-49407093"; R = 5 gives "0050709", read as 50709.
    const int r = static_cast<int>(std::floor(kLargestDraw * draw)) + 1;
    const std::string digits = formatNumber(r, "000") + formatDateMask(now, "NNSS");
    int64_t number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return std::to_string(-number) + MinhaMaquina;
}

// Needs "-" followed by at least one digit. Final codes, empty text and any code whose machine
// part holds non-digit characters all fail.
bool isTemporaryCode(const std::string& code) {
    return code.size() > 1 && code[0] == '-' &&
           code.find_first_not_of("0123456789", 1) == std::string::npos;
}

int32_t finalCode(int32_t sequence, int16_t MinhaUN) {
    // For example, sequence 123 and unit 5 give "0000012305", read as 12305. Sequence 30000000 and
    // unit 1 give 3000000001, above the 32-bit limit, so the overflow error is raised.
    const std::string digits = formatNumber(sequence, "00000000") + formatNumber(MinhaUN, "00");
    int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error == std::errc::result_out_of_range)
        throw RuntimeError(err::kOverflow, "Camada_BaseDados");
    if (error != std::errc() || stop != end)
        throw RuntimeError(err::kTypeMismatch, "Camada_BaseDados");
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw RuntimeError(err::kOverflow, "Camada_BaseDados");
    return static_cast<int32_t>(value);
}

void Camada_BaseDados::setRandomSource(std::function<double()> source) {
    // The next temporary code uses this source; an empty function makes issueTemporaryCode install
    // the entropy-seeded default.
    randomSource_ = std::move(source);
}

std::string Camada_BaseDados::issueTemporaryCode(std::string Camada_BaseDados::*property) {
    if (!randomSource_)
        randomSource_ = defaultRandomSource();
    // The code is stored on the layer for giveFinalCode to find; a second call before the insert
    // replaces it.
    this->*property = temporaryCode(randomSource_(), host_.localNow(), MinhaMaquina);
    return this->*property;
}

void Camada_BaseDados::giveFinalCode(const RenumberedCounter& counter) {
    std::string& property = this->*counter.property;
    // Nothing to re-number unless a temporary code was issued for this table and is still
    // pending: an empty or final code would make the query fail, or find an older row.
    if (!isTemporaryCode(property))
        return;
    int32_t sequence = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The temporary code is appended to the query text as a negative number literal.
        if (auto rs = CONSULTA_Carregar(std::string(counter.query) + property, false, false,
                                        kQueryTimeout)) {
            // If no row exists yet, sequence stays at 0, so the loop pauses and queries again.
            if (!rs->Eof())
                sequence = rs->Fields(std::string(counter.sequenceField)).Value().toInt32();
            rs->Close();
        }
        if (sequence > 0) {
            const int32_t code = finalCode(sequence, MinhaUN);
            // These pairs join whatever the builder already holds; after EDITAR_Executar_INSERT
            // the builder has been cleared.
            EDITAR_CampoValor(std::string(counter.codeColumn), Variant(code), kIntegerKind);
            EDITAR_CampoValor(std::string(counter.dateColumn), Variant(host_.localNow().dateOnly()),
                              kDateKind);
            EDITAR_Executar_UPDATE(std::string(counter.table),
                                   std::string(counter.condition) + property, false, false,
                                   kUpdateTimeout);
            // The final code replaces the temporary one, so a later call returns at the
            // isTemporaryCode check; after 10 misses the temporary code stays.
            property = std::to_string(code);
            return;
        }
        pAguardarSegundos(kPauseBetweenAttempts);
    }
}

void Camada_BaseDados::renumberCounter(const std::string& vTabela) {
    // Run by EDITAR_Executar_INSERT after every insert that is not a copy.
    if (const RenumberedCounter* counter = counterOfTable(vTabela))
        giveFinalCode(*counter);
}

// Each Editar_Buscar_* issues the temporary code for its table. The row is found again only if the
// insert put that code in the table's code column.
std::string Camada_BaseDados::Editar_Buscar_CodigoFluxo() {
    return issueTemporaryCode(&C::CodigoFluxoTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoMov() {
    return issueTemporaryCode(&C::CodigoMovTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoMovBancaria() {
    return issueTemporaryCode(&C::CodigoMovBancariaTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoCheque() {
    return issueTemporaryCode(&C::CodigoChequeTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoCredito() {
    return issueTemporaryCode(&C::CodigoCreditoTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoSenha() {
    return issueTemporaryCode(&C::CodigoSenhaTemp);
}
std::string Camada_BaseDados::Editar_Buscar_CodigoCupom() {
    return issueTemporaryCode(&C::CodigoCupomTemp);
}

// Each Editar_Trocar_* runs the step renumberCounter runs, for one fixed member and without the
// name lookup.
void Camada_BaseDados::Editar_Trocar_CodigoFluxo() {
    giveFinalCode(kCounters[kCashFlow]);
}
void Camada_BaseDados::Editar_Trocar_CodigoMov() {
    giveFinalCode(kCounters[kMovement]);
}
void Camada_BaseDados::Editar_Trocar_CodigoMovBancaria() {
    giveFinalCode(kCounters[kBankMovement]);
}
void Camada_BaseDados::Editar_Trocar_CodigoCheque() {
    giveFinalCode(kCounters[kCheque]);
}
void Camada_BaseDados::Editar_Trocar_CodigoCredito() {
    giveFinalCode(kCounters[kCredit]);
}
void Camada_BaseDados::Editar_Trocar_CodigoSenha() {
    giveFinalCode(kCounters[kPasswordUse]);
}
void Camada_BaseDados::Editar_Trocar_CodigoCupom() {
    giveFinalCode(kCounters[kCoupon]);
}

}  // namespace taliv
