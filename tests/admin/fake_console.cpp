#include "fake_console.h"

#include <algorithm>
#include <cstring>

namespace taliv::tests {

FakeLink* FakeLink::atual = nullptr;

namespace {

FakeLink& F() {
    return *FakeLink::atual;
}

int32_t Pedido(const char* nome, int32_t id) {
    F().Registrar({nome, id});
    return F().Resultado(nome);
}

int32_t Ajuste(const char* nome, int32_t id, int32_t valor) {
    F().Registrar({nome, id, {}, {valor}});
    return F().Resultado(nome);
}

int32_t Texto(const char* nome, int32_t id, const char* texto) {
    F().Registrar({nome, id, {texto}});
    return F().Resultado(nome);
}

}  // namespace

FakeLink::FakeLink() {
    atual = this;
    auto& t = tabela_;
    t.tc_pedeaudiostatus = [](int32_t id) { return Pedido("tc_pedeaudiostatus", id); };
    t.tc_pedevolume = [](int32_t id) { return Pedido("tc_pedevolume", id); };
    t.tc_pedebrightness = [](int32_t id) { return Pedido("tc_pedebrightness", id); };
    t.tc_pedesensorstatus = [](int32_t id) { return Pedido("tc_pedesensorstatus", id); };
    t.tc_getvolume = [](int32_t id) {
        F().Registrar({"tc_getvolume", id});
        return F().volume;
    };
    t.tc_getbrightness = [](int32_t id) {
        F().Registrar({"tc_getbrightness", id});
        return F().brilho;
    };
    t.tc_getsensorstatus = [](int32_t id) {
        F().Registrar({"tc_getsensorstatus", id});
        return F().sensor;
    };
    t.tc_getaudiostatus = [](int32_t id) {
        F().Registrar({"tc_getaudiostatus", id});
        return F().audio;
    };
    t.tc_setaudio = [](int32_t id, int32_t v) { return Ajuste("tc_setaudio", id, v); };
    t.tc_setvolume = [](int32_t id, int32_t v) { return Ajuste("tc_setvolume", id, v); };
    t.tc_setsensor = [](int32_t id, int32_t v) { return Ajuste("tc_setsensor", id, v); };
    t.tc_setbrightness = [](int32_t id, int32_t v) { return Ajuste("tc_setbrightness", id, v); };
    t.tc_pedeallmedias = [](int32_t id) { return Pedido("tc_pedeallmedias", id); };
    t.tc_getallmedias = [](int32_t id, uint8_t* lista, int32_t maximo) {
        F().Registrar({"tc_getallmedias", id, {}, {maximo}});
        F().bufferMidiasZerado = std::all_of(lista, lista + 8001, [](uint8_t b) { return b == 0; });
        const std::size_t n = std::min<std::size_t>(F().listaMidias.size(), 8000);
        std::copy_n(F().listaMidias.begin(), n, lista);
        return F().Resultado("tc_getallmedias");
    };
    t.tc_sendfileStatus = [](int32_t id, const char* local, const char* terminal, int32_t r) {
        F().Registrar({"tc_sendfileStatus", id, {local, terminal}, {r}});
        return F().Resultado("tc_sendfileStatus");
    };
    t.tc_ShowLocalMedia = [](int32_t id, const char* c) {
        return Texto("tc_ShowLocalMedia", id, c);
    };
    t.tc_DeleteLocalMedia = [](int32_t id, const char* c) {
        return Texto("tc_DeleteLocalMedia", id, c);
    };
    t.tc_CleanInternalMem = [](int32_t id) { return Pedido("tc_CleanInternalMem", id); };
    t.tc_savemedias = [](const uint8_t* linhas, int32_t n, const char* arquivo) {
        F().Registrar({"tc_savemedias", 0, {arquivo}, {n}});
        F().playlistRecebida.assign(linhas, linhas + 8001);
        return F().Resultado("tc_savemedias");
    };
    t.tc_sendmediaconf = [](int32_t id, const char* c) { return Texto("tc_sendmediaconf", id, c); };
    t.tc_sendpresencesensorconf = [](int32_t id, const char* c) {
        return Texto("tc_sendpresencesensorconf", id, c);
    };
}

FakeLink::~FakeLink() {
    atual = nullptr;
}

std::vector<std::string> FakeLink::Nomes() const {
    std::vector<std::string> nomes;
    for (const auto& c : chamadas)
        nomes.push_back(c.nome);
    return nomes;
}

int32_t FakeLink::Resultado(const std::string& nome) const {
    if (auto it = resultados.find(nome); it != resultados.end())
        return it->second;
    if (nome.starts_with("tc_pede") && nome != "tc_pedeallmedias")
        return SC504_REQUEST_SENT;
    if (nome.starts_with("tc_set"))
        return SC504_SETTING_ACCEPTED;
    return 1;
}

}  // namespace taliv::tests
