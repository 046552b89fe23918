// Timer1: the roster of connected terminals and their keep-alive, once a second.
#include <QListWidget>
#include <iostream>

#include "console/Principal.h"
#include "console/connected_table.h"

namespace taliv {
namespace {

constexpr int16_t kLinesBeforeRestart = 18;  // the 20th address line restarts the panel

int selectedRow(const QListWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void selectRow(QListWidget* list, int row) {
    if (row < 0 || row >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(row);
}

// The list shows `addresses` in their order. Rows whose text is already right are left alone, so
// an unchanged roster costs no layout and keeps the list's scroll position.
void showAddresses(QListWidget* list, const std::vector<std::string>& addresses) {
    const int wanted = static_cast<int>(addresses.size());
    while (list->count() > wanted)
        delete list->takeItem(list->count() - 1);
    for (int row = 0; row < wanted; ++row) {
        const QString text = QString::fromStdString(addresses[static_cast<size_t>(row)]);
        if (row < list->count()) {
            QListWidgetItem* item = list->item(row);
            if (item->text() != text)
                item->setText(text);
        } else {
            list->addItem(text);
        }
    }
}

// Standard output gets a roster's lines in one write, at the end of the tick.
class BatchedOutput {
  public:
    explicit BatchedOutput(bool& batched) : batched_(batched) { batched_ = true; }
    ~BatchedOutput() {
        batched_ = false;
        std::cout.flush();
    }
    BatchedOutput(const BatchedOutput&) = delete;
    BatchedOutput& operator=(const BatchedOutput&) = delete;

  private:
    bool& batched_;
};

}  // namespace

void Principal::RefreshRoster() {
    // The operator's choice is kept by position.
    if (const int row = selectedRow(listTerminais_); row >= 0) {
        values_.TerminalSelecionado = static_cast<int16_t>(row + 1);
    }
    const BatchedOutput batch(batchedOutput_);

    ConnectedTableBytes table{};
    Link().GetTabConectados(table.data());
    values_.TabelaConectados = table;

    std::vector<std::string> listed;
    for (const uint32_t address : connectedAddresses(values_.TabelaConectados)) {
        Link().tc_sendlive(address);
        values_.IpTerminalAtual = addressText(address);
        if (values_.ContadorLog > kLinesBeforeRestart) {
            SetLogText("Continua...");
            values_.ContadorLog = 0;
        }
        AddLogLine(values_.IpTerminalAtual);
        ++values_.ContadorLog;
        listed.push_back(values_.IpTerminalAtual);
    }
    showAddresses(listTerminais_, listed);
    // The operator's position is kept; one the shorter list no longer has selects nothing.
    selectRow(listTerminais_, values_.TerminalSelecionado - 1);
    RecordRoster(listed);
}

}  // namespace taliv
