// Consulta: the answer to one scanned code on the display of the terminal that scanned it.
#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <vector>

#include "console/Principal.h"
#include "console/display_choices.h"
#include "console/price_layout.h"
#include "platform/cp1252.h"
#include "platform/runtime_error.h"
#include "platform/variant.h"

namespace taliv {
namespace {

constexpr int16_t kTamanhoPreco = 38;
constexpr int16_t kTamanhoNaoEncontrado = 26;

// Position of the list's text among its items, the empty item past the end included: a list
// with no choice gives the item count, whose colour code is 0.
int16_t PosicaoNaLista(const QComboBox* lista) {
    const QString texto = lista->currentText();
    for (int i = 0; i <= lista->count(); ++i) {
        const QString item = i < lista->count() ? lista->itemText(i) : QString();
        if (item == texto)
            return static_cast<int16_t>(i);
    }
    return static_cast<int16_t>(lista->count() + 1);
}

int16_t CorDaLista(const QComboBox* lista) {
    return ConverteCor(PosicaoNaLista(lista));
}

int16_t LerInteiro(const QLineEdit* caixa) {
    return Variant(caixa->text().toStdString()).toInt16();
}

int16_t Somar(int16_t a, int16_t b) {
    const int soma = a + b;
    if (soma < INT16_MIN || soma > INT16_MAX)
        throw RuntimeError(err::kOverflow);
    return static_cast<int16_t>(soma);
}

void DefinirTexto(RegistroTexto& registro, const std::string& ansi) {
    PreencherCampo(registro.Texto, sizeof registro.Texto, ansi);
}

void DefinirFonte(RegistroTexto& registro, const QComboBox* lista) {
    fillCp1252Field(registro.Fonte, lista->currentText().toStdString());
}

// The text bytes the terminal was sent, up to the first zero.
std::string TextoEnviado(const RegistroTexto& registro) {
    const auto* bytes = reinterpret_cast<const char*>(registro.Texto);
    return std::string(bytes, strnlen(bytes, sizeof registro.Texto));
}

// The texts of one answer, sent as they come through tc_sendtext, or - with a library that can -
// together in one piece when the answer is done (or ends on an error), so the terminal gets the
// whole answer at once. Either way the terminal gets the same records in the same order.
class TextosDaResposta {
  public:
    TextosDaResposta(const LinkOperations& link, int32_t idTerminal)
        : link_(link), idTerminal_(idTerminal) {}
    ~TextosDaResposta() {
        if (!pendentes_.empty())
            link_.tc_sendtexts(idTerminal_, pendentes_.data(),
                               static_cast<int32_t>(pendentes_.size()));
    }
    TextosDaResposta(const TextosDaResposta&) = delete;
    TextosDaResposta& operator=(const TextosDaResposta&) = delete;

    void enviar(const RegistroTexto& registro) {
        if (link_.tc_sendtexts == nullptr) {
            link_.tc_sendtext(idTerminal_, &registro);
            return;
        }
        pendentes_.push_back(registro);
    }

  private:
    const LinkOperations& link_;
    int32_t idTerminal_;
    std::vector<RegistroTexto> pendentes_;  // at most 3, far below SC504_TEXTS_PER_CALL
};

}  // namespace

void Principal::Consulta(const std::string& Codigo, int32_t idTerminal) {
    const auto inicio = host_.monotonicNow();
    journal::ScanRecord anotacao;
    try {
        ResponderCodigo(Codigo, idTerminal, anotacao);
    } catch (const RuntimeError& erro) {
        anotacao.outcome = journal::Outcome::Error;
        anotacao.errorNumber = erro.number();
        logAnswer(idTerminal,
                  "Ocorreu o erro " + std::to_string(erro.number()) + " - " + erro.description() +
                      " - Principal.Consulta",
                  LogPriority::Error);
    } catch (const std::bad_alloc&) {
        const RuntimeError erro(err::kOutOfMemory);
        anotacao.outcome = journal::Outcome::Error;
        anotacao.errorNumber = erro.number();
        logAnswer(idTerminal,
                  "Ocorreu o erro " + std::to_string(erro.number()) + " - " + erro.description() +
                      " - Principal.Consulta",
                  LogPriority::Error);
    }
    AnotarConsulta(anotacao, Codigo, idTerminal, inicio);
}

void Principal::logAnswer(int32_t idTerminal, const std::string& text, LogPriority priority) {
    AdicionarLinhaLog(valores_.IpTerminalAtual + " " + text);
    if (!serviceMode_)
        return;
    const std::string endereco = terminalAddress(idTerminal);
    logEvent((endereco.empty() ? "terminal " + std::to_string(idTerminal) : endereco) + " " + text,
             priority);
}

void Principal::ResponderCodigo(const std::string& Codigo, int32_t idTerminal,
                                journal::ScanRecord& anotacao) {
    // One record serves the whole answer: a field a later text does not set keeps its value.
    RegistroTexto registro{};
    const LinkOperations& link = Link();

    link.ClearDisplay(idTerminal, ConverteCor(kIndiceCorFundoPadrao));
    TextosDaResposta textos(link, idTerminal);

    std::string descricao;
    std::string preco;
    if (!buscarProduto_(SemQuebrasDeLinha(Codigo), descricao, preco)) {
        logAnswer(idTerminal, "Produto não encontrado: " + Codigo, LogPriority::Info);
        registro.PosX = 65;
        registro.PosY = 100;
        fillCp1252Field(registro.Texto, "Produto não encontrado!");
        DefinirFonte(registro, combo_fonte_preco_);
        registro.Tamanho = kTamanhoNaoEncontrado;
        registro.CorLetra = ConverteCor(kIndiceCorLetraPadrao);
        registro.CorFundo = ConverteCor(kIndiceCorFundoPadrao);
        textos.enviar(registro);
        anotacao.outcome = journal::Outcome::NotFound;
        anotacao.text1 = TextoEnviado(registro);
        return;
    }
    anotacao.outcome = journal::Outcome::Found;

    logAnswer(idTerminal, "Enviou o código de barras: " + Codigo, LogPriority::Info);

    const SplitDescription linhas = DividirDescricao(cp1252FromUtf8(descricao));
    const int16_t topoDescricao = LerInteiro(posY_produto_);
    DefinirTexto(registro, linhas.linha1);
    DefinirFonte(registro, combo_fonte_produto_);
    registro.CorLetra = CorDaLista(combo_cor_letra_produto_);
    registro.CorFundo = CorDaLista(combo_cor_fundo_produto_);
    registro.PosX = PosXDescricao(linhas.linha1.size());
    registro.PosY = linhas.linha2.empty() ? Somar(topoDescricao, 25) : topoDescricao;
    registro.Tamanho = LerInteiro(tamanho_produto_);
    textos.enviar(registro);
    anotacao.text1 = TextoEnviado(registro);

    if (!linhas.linha2.empty()) {
        DefinirTexto(registro, linhas.linha2);
        registro.PosX = PosXDescricao(linhas.linha2.size());
        registro.PosY = Somar(LerInteiro(posY_produto_), 50);
        textos.enviar(registro);
        anotacao.text2 = TextoEnviado(registro);
    }

    const std::string precoAnsi = cp1252FromUtf8(preco);
    DefinirTexto(registro, precoAnsi);
    DefinirFonte(registro, combo_fonte_preco_);
    registro.PosX = PosXPreco(precoAnsi.size());
    registro.PosY = LerInteiro(posY_preco_);
    registro.Tamanho = kTamanhoPreco;
    registro.CorLetra = CorDaLista(combo_cor_letra_preco_);
    registro.CorFundo = CorDaLista(combo_cor_fundo_preco_);
    textos.enviar(registro);
    anotacao.price = TextoEnviado(registro);
}

}  // namespace taliv
