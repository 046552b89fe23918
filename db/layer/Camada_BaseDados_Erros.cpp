// Error capture, the composed Portuguese message and its classification (busy, duplicate,
// deadlock, lost connection, other).
#include <algorithm>
#include <array>

#include "db/layer/Camada_BaseDados.h"
#include "db/engine/error_numbers.h"
#include "db/layer/sql_text.h"

namespace taliv {

namespace {

constexpr std::string_view kCrLf = texto::kCrLf;

constexpr std::array<int32_t, 13> kErrosOcupado = {3008, 3046, 3072, 3158, 3186, 3187, 3188,
                                                   3189, 3197, 3218, 3260, 3261, 3263};

bool ocupado(int32_t numero) {
    return std::find(kErrosOcupado.begin(), kErrosOcupado.end(), numero) != kErrosOcupado.end();
}

bool conexaoPerdida(int32_t numero) {
    return numero == 3151 || numero == 10054;
}

}  // namespace

void Camada_BaseDados::Erro_Limpar() {
    ErroNumero = 0;
    ErroDescricao.clear();
}

void Camada_BaseDados::Erro_Carregar(const RuntimeError& erroAtual) {
    const dao::ErrorCollection& erros = motor_.Errors();
    ErroNumero = erroAtual.number();
    ErroDescricao = erroAtual.description();
    if (erroAtual.number() == dao::jet::kOdbcCallFailed && TipoBancoDados != 0 &&
        erros.Count() > 0) {
        const dao::ErrorEntry& primeiro = erros[0];
        if (primeiro.Number != 0) {
            ErroNumero = primeiro.Number;
            ErroDescricao = primeiro.Description;
        } else {
            // The driver's own failure (a time-out, a cancelled call) carries no server number:
            // 0 would read as no error, so the engine's number stays, with the driver's state
            // and text after its description.
            ErroDescricao += " " +
                             (primeiro.SqlState.empty() ? "" : "(" + primeiro.SqlState + ") ") +
                             primeiro.Description;
        }
    }
    EDITAR_Limpar();
}

int16_t Camada_BaseDados::Erro_Tratar(bool vMostrarErro, const std::string& vRotinaErro,
                                      const std::string& vDetalhe, bool vAtualizacao,
                                      bool vLinkDuplicado, bool vMsgMovimentacao,
                                      const std::string& /*sSql: kept out of messages and logs*/) {
    std::string texto = "Ocorreu o erro " + std::to_string(ErroNumero) +
                        (vAtualizacao ? " na ATUALIZAÇÃO da" : " na") + " base de dados ";
    if (TipoBancoDados == 0)
        texto += "(Access).";
    if (TipoBancoDados == 1)
        texto += "(SQL Server).";
    texto += " " + ErroDescricao;
    if (!texto::aparar(vDetalhe).empty())
        texto += std::string(kCrLf) + std::string(kCrLf) + vDetalhe;
    if (vMsgMovimentacao && !conexaoPerdida(ErroNumero)) {
        texto += std::string(kCrLf) + std::string(kCrLf) +
                 "A movimentação não foi efetuada. Você deve refazer a operação.";
    } else if (TipoBancoDados == 1 && conexaoPerdida(ErroNumero)) {
        texto += std::string(kCrLf) + "Não foi possível se conectar ao SQL Server.";
    } else {
        texto += kCrLf;
    }
    if (!texto::aparar(vRotinaErro).empty())
        texto += std::string(kCrLf) + "(" + vRotinaErro + ")";
    ErroDescricao = texto;

    constexpr int16_t kTentarNovamente = static_cast<int16_t>(MsgAnswer::Retry);
    constexpr int16_t kDesistir = static_cast<int16_t>(MsgAnswer::Cancel);
    const bool sqlServer = TipoBancoDados == 1;

    if (ocupado(ErroNumero)) {
        MsgAnswer resposta = host_.messageBox(
            "A movimentação não pode ser efetuada pois a base de dados está ocupada!" +
                std::string(kCrLf) + std::string(kCrLf) + texto,
            MsgIcon::Exclamation, MsgButtons::RetryCancel, host_.programTitle());
        return resposta == MsgAnswer::Retry ? kTentarNovamente : kDesistir;
    }
    if (vLinkDuplicado && ErroNumero == dao::jet::kDuplicateKey)
        return kTentarNovamente;
    if (sqlServer && vLinkDuplicado && ErroNumero == 2601)
        return kTentarNovamente;
    if (sqlServer && ErroNumero == 1205)
        return kTentarNovamente;
    if (sqlServer && conexaoPerdida(ErroNumero)) {
        host_.messageBox(
            texto + std::string(kCrLf) + std::string(kCrLf) + "O programa será encerrado!",
            MsgIcon::Critical, MsgButtons::OK, "A T E N Ç Ã O");
        host_.endProgram(1);
    }
    if (vMostrarErro)
        host_.messageBox(texto, MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
    return kDesistir;
}

std::string Camada_BaseDados::Func_Get_Error_DAO() {
    try {
        std::string texto;
        if (TipoBancoDados == 1) {
            for (const dao::ErrorEntry& erro : motor_.Errors().entries()) {
                texto += "(" + std::to_string(erro.Number) + "-" + erro.Description + ")";
            }
            if (!texto::aparar(texto).empty())
                texto = std::string(kCrLf) + texto;
        }
        return texto;
    } catch (const RuntimeError& erro) {
        host_.messageBox("Ocorreu o erro " + std::to_string(erro.number()) + " - " +
                             erro.description() + std::string(kCrLf) +
                             "Camada_BaseDados.Func_Get_Error_DAO",
                         MsgIcon::None, MsgButtons::OK, host_.programTitle());
        return {};
    }
}

}  // namespace taliv
