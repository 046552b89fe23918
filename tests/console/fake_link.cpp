#include "fake_link.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace taliv::tests {
namespace {

FakeLink* atual = nullptr;

int32_t startserver(int32_t* janela, int16_t, int16_t) {
    atual->chamadas.push_back("tc_startserver");
    atual->enderecoJanela = janela;
    return atual->resultadoInicio;
}
int32_t setWorkDir(const char* pasta) {
    atual->chamadas.push_back("tc_setWorkDir");
    atual->pastaDeTrabalho = pasta;
    return 1;
}
int32_t finishserver() {
    atual->chamadas.push_back("tc_finishserver");
    return 1;
}
int32_t getTabConectados(uint8_t* tabela) {
    atual->chamadas.push_back("GetTabConectados");
    std::memcpy(tabela, atual->conectados.data(), atual->conectados.size());
    return 1;
}
int32_t sendlive(uint32_t endereco) {
    atual->keepAlives.push_back(endereco);
    return 1;
}
int32_t temResposta(int32_t* id, uint8_t* codigo, int32_t*, int32_t*) {
    atual->chamadas.push_back("tc_TemResposta");
    if (atual->respostas.empty())
        return 0;
    *id = atual->respostas.front().first;
    *codigo = atual->respostas.front().second;
    atual->respostas.pop_front();
    atual->atualizarDespertador();
    return 1;
}
int32_t getSerial(int32_t* id, int32_t*, uint8_t* buffer, int32_t*) {
    atual->chamadas.push_back("GetSerial");
    if (atual->codigos.empty())
        return 0;
    const auto& [terminal, bytes] = atual->codigos.front();
    *id = terminal;
    std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), SC504_SERIAL_SIZE));
    atual->codigos.pop_front();
    atual->atualizarDespertador();
    return 1;
}
int32_t clearDisplay(int32_t id, int32_t cor) {
    atual->chamadas.push_back("ClearDisplay " + std::to_string(id) + " " + std::to_string(cor));
    if (atual->aoLimparDisplay)
        atual->aoLimparDisplay();
    return 1;
}
int32_t sendtext(int32_t id, const RegistroTexto* registro) {
    atual->chamadas.push_back("tc_sendtext " + std::to_string(id));
    atual->textos.push_back({id, *registro});
    return 1;
}

int32_t sendtexts(int32_t id, const RegistroTexto* registros, int32_t quantos) {
    atual->chamadas.push_back("tc_sendtexts " + std::to_string(id) + " " + std::to_string(quantos));
    for (int32_t i = 0; i < quantos; ++i)
        atual->textos.push_back({id, registros[i]});
    return 1;
}

int32_t getvolume(int32_t id) {
    atual->chamadas.push_back("tc_getvolume " + std::to_string(id));
    return atual->volume;
}
int32_t getbrightness(int32_t id) {
    atual->chamadas.push_back("tc_getbrightness " + std::to_string(id));
    return atual->brilho;
}
int32_t getsensorstatus(int32_t id) {
    atual->chamadas.push_back("tc_getsensorstatus " + std::to_string(id));
    return atual->sensor;
}
int16_t getaudiostatus(int32_t id) {
    atual->chamadas.push_back("tc_getaudiostatus " + std::to_string(id));
    return atual->audio;
}
int32_t getallmedias(int32_t id, uint8_t* lista, int32_t) {
    atual->chamadas.push_back("tc_getallmedias " + std::to_string(id));
    std::memcpy(lista, atual->midias.data(), std::min<size_t>(atual->midias.size(), 8000));
    return 1;
}

}  // namespace

FakeLink::FakeLink() {
    if (atual != nullptr)
        throw std::logic_error("one FakeLink at a time");
    atual = this;
}

namespace {
int32_t wakeupfd() {
    return atual->despertador;
}
}  // namespace

FakeLink::~FakeLink() {
    if (despertador >= 0)
        close(despertador);
    atual = nullptr;
}

void FakeLink::ligarDespertador() {
    despertador = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    atualizarDespertador();
}

void FakeLink::atualizarDespertador() {
    const bool pendente = !respostas.empty() || !codigos.empty();
    if (despertador < 0 || pendente == despertadorErguido)
        return;
    uint64_t valor = 1;
    const ssize_t feito = pendente ? write(despertador, &valor, sizeof valor)
                                   : read(despertador, &valor, sizeof valor);
    if (feito == sizeof valor)
        despertadorErguido = pendente;
}

void FakeLink::usar(int slot, const std::string& endereco) {
    in_addr addr{};
    inet_pton(AF_INET, endereco.c_str(), &addr);
    std::memcpy(conectados.data() + SC504_TABLE_IP_OFFSET + 4 * slot, &addr.s_addr, 4);
}

void FakeLink::liberar(int slot) {
    std::memset(conectados.data() + SC504_TABLE_IP_OFFSET + 4 * slot, 0, 4);
}

std::shared_ptr<const LinkOperations> FakeLink::tabela() const {
    auto link = std::make_shared<LinkOperations>();
    link->tc_startserver = startserver;
    link->tc_setWorkDir = setWorkDir;
    link->tc_finishserver = finishserver;
    link->GetTabConectados = getTabConectados;
    link->tc_sendlive = sendlive;
    link->tc_TemResposta = temResposta;
    link->GetSerial = getSerial;
    link->ClearDisplay = clearDisplay;
    link->tc_sendtext = sendtext;
    link->tc_getvolume = getvolume;
    link->tc_getbrightness = getbrightness;
    link->tc_getsensorstatus = getsensorstatus;
    link->tc_getaudiostatus = getaudiostatus;
    link->tc_getallmedias = getallmedias;
    if (despertador >= 0)
        link->tc_wakeupfd = wakeupfd;
    if (textosEmLote)
        link->tc_sendtexts = sendtexts;
    return link;
}

}  // namespace taliv::tests
