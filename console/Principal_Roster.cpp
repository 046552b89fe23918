// Timer1: the roster of connected terminals and their keep-alive, once a second.
#include <QListWidget>
#include <iostream>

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

// The list shows `enderecos` in their order. Rows whose text is already right are left alone, so
// an unchanged roster costs no layout and keeps the list's scroll position.
void mostrarEnderecos(QListWidget* lista, const std::vector<std::string>& enderecos) {
    const int novas = static_cast<int>(enderecos.size());
    while (lista->count() > novas)
        delete lista->takeItem(lista->count() - 1);
    for (int linha = 0; linha < novas; ++linha) {
        const QString texto = QString::fromStdString(enderecos[static_cast<size_t>(linha)]);
        if (linha < lista->count()) {
            QListWidgetItem* item = lista->item(linha);
            if (item->text() != texto)
                item->setText(texto);
        } else {
            lista->addItem(texto);
        }
    }
}

// Standard output gets a roster's lines in one write, at the end of the tick.
class SaidaEmLote {
  public:
    explicit SaidaEmLote(bool& emLote) : emLote_(emLote) { emLote_ = true; }
    ~SaidaEmLote() {
        emLote_ = false;
        std::cout.flush();
    }
    SaidaEmLote(const SaidaEmLote&) = delete;
    SaidaEmLote& operator=(const SaidaEmLote&) = delete;

  private:
    bool& emLote_;
};

}  // namespace

void Principal::RefreshRoster() {
    // The operator's choice is kept by position.
    if (const int linha = linhaSelecionada(listTerminais_); linha >= 0) {
        valores_.TerminalSelecionado = static_cast<int16_t>(linha + 1);
    }
    const SaidaEmLote saida(saidaEmLote_);

    ConnectedTableBytes tabela{};
    Link().GetTabConectados(tabela.data());
    valores_.TabelaConectados = tabela;

    std::vector<std::string> listados;
    for (const uint32_t endereco : EnderecosConectados(valores_.TabelaConectados)) {
        Link().tc_sendlive(endereco);
        valores_.IpTerminalAtual = TextoEndereco(endereco);
        if (valores_.ContadorLog > kLinhasAntesDoReinicio) {
            DefinirTextoLog("Continua...");
            valores_.ContadorLog = 0;
        }
        AddLogLine(valores_.IpTerminalAtual);
        ++valores_.ContadorLog;
        listados.push_back(valores_.IpTerminalAtual);
    }
    mostrarEnderecos(listTerminais_, listados);
    // The operator's position is kept; one the shorter list no longer has selects nothing.
    selecionar(listTerminais_, valores_.TerminalSelecionado - 1);
    AnotarRoster(listados);
}

}  // namespace taliv
