// Timer1: the roster of connected terminals and their keep-alive, once a second.
#include <QListWidget>

#include "console/Principal.h"
#include "console/connected_table.h"

namespace taliv {
namespace {

constexpr int16_t kLinhasAntesDoReinicio = 18;  // the 20th address line restarts the panel

int linhaSelecionada(const QListWidget* lista) {
    const auto selecionadas = lista->selectedItems();
    return selecionadas.isEmpty() ? -1 : lista->row(selecionadas.first());
}

void selecionar(QListWidget* lista, int linha) {
    if (linha < 0 || linha >= lista->count()) {
        lista->clearSelection();
        lista->setCurrentRow(-1);
        return;
    }
    lista->setCurrentRow(linha);
}

}  // namespace

void Principal::RefreshRoster() {
    // The operator's choice is kept by position.
    if (const int linha = linhaSelecionada(listTerminais_); linha >= 0) {
        valores_.TerminalSelecionado = static_cast<int16_t>(linha + 1);
    }
    listTerminais_->clear();

    ConnectedTableBytes tabela{};
    Link().GetTabConectados(tabela.data());
    valores_.TabelaConectados = tabela;

    std::vector<std::string> listados;
    for (const uint32_t endereco : EnderecosConectados(valores_.TabelaConectados)) {
        Link().tc_sendlive(endereco);
        valores_.IpTerminalAtual = TextoEndereco(endereco);
        listTerminais_->addItem(QString::fromStdString(valores_.IpTerminalAtual));
        selecionar(listTerminais_, 0);
        if (valores_.ContadorLog > kLinhasAntesDoReinicio) {
            DefinirTextoLog("Continua...");
            valores_.ContadorLog = 0;
        }
        AdicionarLinhaLog(valores_.IpTerminalAtual);
        ++valores_.ContadorLog;
        listados.push_back(valores_.IpTerminalAtual);
    }
    AnotarRoster(listados);

    // Restore the position; one the shorter list no longer has selects nothing.
    if (linhaSelecionada(listTerminais_) >= 0) {
        selecionar(listTerminais_, valores_.TerminalSelecionado - 1);
    }
}

}  // namespace taliv
