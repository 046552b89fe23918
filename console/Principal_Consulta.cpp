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

constexpr int16_t kPriceSize = 38;
constexpr int16_t kNotFoundSize = 26;

// Position of the list's text among its items, the empty item past the end included: a list
// with no choice gives the item count, whose colour code is 0.
int16_t positionInList(const QComboBox* list) {
    const QString text = list->currentText();
    for (int i = 0; i <= list->count(); ++i) {
        const QString item = i < list->count() ? list->itemText(i) : QString();
        if (item == text)
            return static_cast<int16_t>(i);
    }
    return static_cast<int16_t>(list->count() + 1);
}

int16_t colourOfList(const QComboBox* list) {
    return ConverteCor(positionInList(list));
}

int16_t readInt16(const QLineEdit* box) {
    return Variant(box->text().toStdString()).toInt16();
}

int16_t addChecked(int16_t a, int16_t b) {
    const int sum = a + b;
    if (sum < INT16_MIN || sum > INT16_MAX)
        throw RuntimeError(err::kOverflow);
    return static_cast<int16_t>(sum);
}

void setRecordText(RegistroTexto& record, const std::string& ansi) {
    fillField(record.Texto, sizeof record.Texto, ansi);
}

void setRecordFont(RegistroTexto& record, const QComboBox* list) {
    fillCp1252Field(record.Fonte, list->currentText().toStdString());
}

// The text bytes the terminal was sent, up to the first zero.
std::string sentText(const RegistroTexto& record) {
    const auto* bytes = reinterpret_cast<const char*>(record.Texto);
    return std::string(bytes, strnlen(bytes, sizeof record.Texto));
}

// The texts of one answer, sent as they come through tc_sendtext, or - with a library that can -
// together in one piece when the answer is done (or ends on an error), so the terminal gets the
// whole answer at once. Either way the terminal gets the same records in the same order.
class AnswerTexts {
  public:
    AnswerTexts(const LinkOperations& link, int32_t idTerminal)
        : link_(link), idTerminal_(idTerminal) {}
    ~AnswerTexts() {
        if (!pending_.empty())
            link_.tc_sendtexts(idTerminal_, pending_.data(), static_cast<int32_t>(pending_.size()));
    }
    AnswerTexts(const AnswerTexts&) = delete;
    AnswerTexts& operator=(const AnswerTexts&) = delete;

    void send(const RegistroTexto& record) {
        if (link_.tc_sendtexts == nullptr) {
            link_.tc_sendtext(idTerminal_, &record);
            return;
        }
        pending_.push_back(record);
    }

  private:
    const LinkOperations& link_;
    int32_t idTerminal_;
    std::vector<RegistroTexto> pending_;  // at most 3, far below SC504_TEXTS_PER_CALL
};

}  // namespace

void Principal::Consulta(const std::string& Codigo, int32_t idTerminal) {
    const auto start = std::chrono::steady_clock::now();
    journal::ScanRecord entry;
    try {
        AnswerCode(Codigo, idTerminal, entry);
    } catch (const RuntimeError& error) {
        entry.outcome = journal::Outcome::Error;
        entry.errorNumber = error.number();
        logAnswer(idTerminal,
                  "Ocorreu o erro " + std::to_string(error.number()) + " - " + error.description() +
                      " - Principal.Consulta",
                  LogPriority::Error);
    } catch (const std::bad_alloc&) {
        const RuntimeError error(err::kOutOfMemory);
        entry.outcome = journal::Outcome::Error;
        entry.errorNumber = error.number();
        logAnswer(idTerminal,
                  "Ocorreu o erro " + std::to_string(error.number()) + " - " + error.description() +
                      " - Principal.Consulta",
                  LogPriority::Error);
    }
    RecordScan(entry, Codigo, idTerminal, start);
}

void Principal::logAnswer(int32_t idTerminal, const std::string& text, LogPriority priority) {
    AddLogLine(values_.IpTerminalAtual + " " + text);
    if (!serviceMode_)
        return;
    const std::string address = terminalAddress(idTerminal);
    logEvent((address.empty() ? "terminal " + std::to_string(idTerminal) : address) + " " + text,
             priority);
}

void Principal::AnswerCode(const std::string& Codigo, int32_t idTerminal,
                           journal::ScanRecord& entry) {
    // One record serves the whole answer: a field a later text does not set keeps its value.
    RegistroTexto record{};
    const LinkOperations& link = Link();

    link.ClearDisplay(idTerminal, ConverteCor(kDefaultBackColourIndex));
    AnswerTexts texts(link, idTerminal);

    std::string description;
    std::string price;
    if (!productLookup_(withoutLineBreaks(Codigo), description, price)) {
        logAnswer(idTerminal, "Produto não encontrado: " + Codigo, LogPriority::Info);
        record.PosX = 65;
        record.PosY = 100;
        fillCp1252Field(record.Texto, "Produto não encontrado!");
        setRecordFont(record, combo_fonte_preco_);
        record.Tamanho = kNotFoundSize;
        record.CorLetra = ConverteCor(kDefaultTextColourIndex);
        record.CorFundo = ConverteCor(kDefaultBackColourIndex);
        texts.send(record);
        entry.outcome = journal::Outcome::NotFound;
        entry.text1 = sentText(record);
        return;
    }
    entry.outcome = journal::Outcome::Found;

    logAnswer(idTerminal, "Enviou o código de barras: " + Codigo, LogPriority::Info);

    const SplitDescription lines = splitDescription(cp1252FromUtf8(description));
    const int16_t descriptionTop = readInt16(posY_produto_);
    setRecordText(record, lines.line1);
    setRecordFont(record, combo_fonte_produto_);
    record.CorLetra = colourOfList(combo_cor_letra_produto_);
    record.CorFundo = colourOfList(combo_cor_fundo_produto_);
    record.PosX = descriptionPosX(lines.line1.size());
    record.PosY = lines.line2.empty() ? addChecked(descriptionTop, 25) : descriptionTop;
    record.Tamanho = readInt16(tamanho_produto_);
    texts.send(record);
    entry.text1 = sentText(record);

    if (!lines.line2.empty()) {
        setRecordText(record, lines.line2);
        record.PosX = descriptionPosX(lines.line2.size());
        record.PosY = addChecked(readInt16(posY_produto_), 50);
        texts.send(record);
        entry.text2 = sentText(record);
    }

    const std::string priceAnsi = cp1252FromUtf8(price);
    setRecordText(record, priceAnsi);
    setRecordFont(record, combo_fonte_preco_);
    record.PosX = pricePosX(priceAnsi.size());
    record.PosY = readInt16(posY_preco_);
    record.Tamanho = kPriceSize;
    record.CorLetra = colourOfList(combo_cor_letra_preco_);
    record.CorFundo = colourOfList(combo_cor_fundo_preco_);
    texts.send(record);
    entry.price = sentText(record);
}

}  // namespace taliv
