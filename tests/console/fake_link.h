// A fake link library at the console's boundary: a LinkOperations function table whose operations
// read and record the state of one FakeLink object (the current one). It stands in for the
// terminals where a test needs exact control of the table, the replies and the scanned codes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/connected_table.h"
#include "link/library_loader.h"

namespace taliv::tests {

struct TextoEnviado {
    int32_t id;
    RegistroTexto registro;
};

struct FakeLink {
    FakeLink();
    ~FakeLink();

    // The table GetTabConectados copies; slot n holds `a.b.c.d` after usar(n, "a.b.c.d").
    void usar(int slot, const std::string& endereco);
    void liberar(int slot);
    void responder(uint8_t codigo, int32_t id = 1) {
        respostas.push_back({id, codigo});
        atualizarDespertador();
    }
    void ler(const std::string& bytes, int32_t id = 1) {
        codigos.push_back({id, bytes});
        atualizarDespertador();
    }
    // From now on the table has tc_wakeupfd: an eventfd readable while a reply or a code waits.
    void ligarDespertador();
    // From now on the table has tc_sendtexts (texts in one piece).
    void ligarTextosEmLote() { textosEmLote = true; }
    void atualizarDespertador();

    std::shared_ptr<const LinkOperations> tabela() const;

    int32_t resultadoInicio = 1;
    ConnectedTableBytes conectados{};
    std::deque<std::pair<int32_t, uint8_t>> respostas;
    std::deque<std::pair<int32_t, std::string>> codigos;

    // What the console did, in order ("tc_TemResposta", "GetSerial", "ClearDisplay 3 271", ...).
    std::vector<std::string> chamadas;
    int32_t* enderecoJanela = nullptr;
    std::string pastaDeTrabalho;
    std::vector<uint32_t> keepAlives;
    std::vector<TextoEnviado> textos;
    std::function<void()> aoLimparDisplay;

    // What the terminal answered to the settings and media requests.
    int32_t volume = 0, brilho = 0, sensor = 0;
    int16_t audio = 0;
    std::string midias;    // bytes of the media list
    int despertador = -1;  // the eventfd of tc_wakeupfd; -1 without one
    bool despertadorErguido = false;
    bool textosEmLote = false;
};

}  // namespace taliv::tests
