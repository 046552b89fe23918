// Error capture, the composed Portuguese message and its classification (busy, duplicate,
// deadlock, lost connection, other).
#include <algorithm>
#include <array>

#include "db/engine/error_numbers.h"
#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/text.h"

namespace taliv {

namespace {

constexpr std::string_view kCrLf = sql_text::kCrLf;

// Error numbers that Erro_Tratar treats as a busy database; they are answered with a Retry/Cancel
// box before any other check.
constexpr std::array<int32_t, 13> kBusyErrors = {3008, 3046, 3072, 3158, 3186, 3187, 3188,
                                                 3189, 3197, 3218, 3260, 3261, 3263};

bool busy(int32_t number) {
    return std::find(kBusyErrors.begin(), kBusyErrors.end(), number) != kBusyErrors.end();
}

// The two numbers read as a lost connection: they suppress the redo notice and, on type 1, end the
// program.
bool connectionLost(int32_t number) {
    return number == 3151 || number == 10054;
}

}  // namespace

void Camada_BaseDados::Erro_Limpar() {
    ErroNumero = 0;
    ErroDescricao.clear();
}

// Keeps the engine's number and text. On an ODBC call failure with a non-Access type and entries
// in the engine's collection, the first entry's server number and description replace them.
void Camada_BaseDados::Erro_Carregar(const RuntimeError& currentError) {
    const dao::ErrorCollection& errors = engine_.Errors();
    ErroNumero = currentError.number();
    ErroDescricao = currentError.description();
    if (currentError.number() == dao::jet::kOdbcCallFailed && TipoBancoDados != 0 &&
        errors.Count() > 0) {
        const dao::ErrorEntry& first = errors[0];
        if (first.Number != 0) {
            ErroNumero = first.Number;
            ErroDescricao = first.Description;
        } else {
            // The driver's own failure (a time-out, a cancelled call) carries no server number:
            // 0 would read as no error, so the engine's number stays, with the driver's state
            // and text after its description.
            ErroDescricao += " " + (first.SqlState.empty() ? "" : "(" + first.SqlState + ") ") +
                             first.Description;
        }
    }
    // Pending edit pairs are dropped, so a caller that retries must add its pairs again.
    EDITAR_Limpar();
}

int16_t Camada_BaseDados::Erro_Tratar(bool vMostrarErro, const std::string& vRotinaErro,
                                      const std::string& vDetalhe, bool vAtualizacao,
                                      bool vLinkDuplicado, bool vMsgMovimentacao,
                                      const std::string& /*sSql: kept out of messages and logs*/) {
    // For example, error 1205 on type 1 without vAtualizacao gives "Ocorreu o erro 1205 na base de
    // dados (SQL Server). " followed by the description; types other than 0 and 1 get no engine
    // name.
    std::string text = "Ocorreu o erro " + std::to_string(ErroNumero) +
                       (vAtualizacao ? " na ATUALIZAÇÃO da" : " na") + " base de dados ";
    if (TipoBancoDados == 0)
        text += "(Access).";
    if (TipoBancoDados == 1)
        text += "(SQL Server).";
    text += " " + ErroDescricao;
    if (!Trim(vDetalhe).empty())
        text += std::string(kCrLf) + std::string(kCrLf) + vDetalhe;
    // A lost connection never gets the redo notice. On type 1 it gets the cannot-connect line;
    // otherwise a single line break ends the text.
    if (vMsgMovimentacao && !connectionLost(ErroNumero)) {
        text += std::string(kCrLf) + std::string(kCrLf) +
                "A movimentação não foi efetuada. Você deve refazer a operação.";
    } else if (TipoBancoDados == 1 && connectionLost(ErroNumero)) {
        text += std::string(kCrLf) + "Não foi possível se conectar ao SQL Server.";
    } else {
        text += kCrLf;
    }
    if (!Trim(vRotinaErro).empty())
        text += std::string(kCrLf) + "(" + vRotinaErro + ")";
    // The composed text replaces ErroDescricao, so later readers see the full message.
    ErroDescricao = text;

    // Results are the Retry and Cancel answers cast to int16_t; every path returns one of the two.
    constexpr int16_t kRetry = static_cast<int16_t>(MsgAnswer::Retry);
    constexpr int16_t kGiveUp = static_cast<int16_t>(MsgAnswer::Cancel);
    const bool sqlServer = TipoBancoDados == 1;

    // Busy errors are checked first, on any type and whatever vMostrarErro says, and the user's
    // button decides the result.
    if (busy(ErroNumero)) {
        MsgAnswer answer = host_.messageBox(
            "A movimentação não pode ser efetuada pois a base de dados está ocupada!" +
                std::string(kCrLf) + std::string(kCrLf) + text,
            MsgIcon::Exclamation, MsgButtons::RetryCancel, host_.programTitle());
        return answer == MsgAnswer::Retry ? kRetry : kGiveUp;
    }
    // A duplicate with vLinkDuplicado set, or 1205 on type 1, returns Retry silently with no
    // message.
    if (vLinkDuplicado && ErroNumero == dao::jet::kDuplicateKey)
        return kRetry;
    if (sqlServer && vLinkDuplicado && ErroNumero == 2601)
        return kRetry;
    if (sqlServer && ErroNumero == 1205)
        return kRetry;
    if (sqlServer && connectionLost(ErroNumero)) {
        host_.messageBox(
            text + std::string(kCrLf) + std::string(kCrLf) + "O programa será encerrado!",
            MsgIcon::Critical, MsgButtons::OK, "A T E N Ç Ã O");
        host_.endProgram(1);
    }
    // Other errors show the text only when vMostrarErro is set, and they always return Cancel.
    if (vMostrarErro)
        host_.messageBox(text, MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
    return kGiveUp;
}

std::string Camada_BaseDados::Func_Get_Error_DAO() {
    try {
        std::string text;
        // Only type 1 lists the engine's entries, each as "(number-description)", with a line
        // break in front when any exist; other types return empty text.
        if (TipoBancoDados == 1) {
            for (const dao::ErrorEntry& error : engine_.Errors().entries()) {
                text += "(" + std::to_string(error.Number) + "-" + error.Description + ")";
            }
            if (!Trim(text).empty())
                text = std::string(kCrLf) + text;
        }
        return text;
    } catch (const RuntimeError& error) {
        host_.messageBox("Ocorreu o erro " + std::to_string(error.number()) + " - " +
                             error.description() + std::string(kCrLf) +
                             "Camada_BaseDados.Func_Get_Error_DAO",
                         MsgIcon::None, MsgButtons::OK, host_.programTitle());
        return {};
    }
}

}  // namespace taliv
