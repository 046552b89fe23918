// Test doubles at the boundary of the admin commands: a link library function table that records
// every call into one sequence (with the console's timer calls in between) and answers from a
// table of results, and a console over a RecordingHost. One FakeLink is live at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "admin/console_access.h"
#include "platform/recording_host.h"

namespace taliv::tests {

struct Chamada {
    Chamada(std::string n, int32_t i = 0, std::vector<std::string> t = {},
            std::vector<int32_t> v = {})
        : nome(std::move(n)), id(i), textos(std::move(t)), valores(std::move(v)) {}

    std::string nome;
    int32_t id;
    std::vector<std::string> textos;  // text arguments, as the library got them (ANSI bytes)
    std::vector<int32_t> valores;     // number arguments after the id
};

class FakeLink {
  public:
    FakeLink();
    ~FakeLink();
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    const LinkOperations& tabela() const { return tabela_; }
    // Names of the recorded calls, in order.
    std::vector<std::string> Nomes() const;
    // Result of an operation: the table below, or the library's success value.
    int32_t Resultado(const std::string& nome) const;
    void Registrar(Chamada chamada) { chamadas.push_back(std::move(chamada)); }

    std::vector<Chamada> chamadas;
    std::map<std::string, int32_t> resultados;
    // What the terminal answers to get calls.
    int32_t volume = 0, brilho = 0, sensor = 0;
    int16_t audio = 0;
    // Bytes copied into the media list buffer (at most 8000).
    std::vector<uint8_t> listaMidias;
    bool bufferMidiasZerado = false;        // the 8001 bytes were zero when handed over
    std::vector<uint8_t> playlistRecebida;  // the 8001 bytes given to tc_savemedias

    static FakeLink* atual;

  private:
    LinkOperations tabela_;
};

class FakeConsole : public ConsoleAccess {
  public:
    explicit FakeConsole(FakeLink& link) : link_(link) {}

    int16_t TerminalSelecionado() const override { return terminal; }
    void PararTimer1() override {
        link_.Registrar({"PararTimer1"});
        timer1Ativo = false;
        if (aoPararTimer1)
            aoPararTimer1();
    }
    void IniciarTimer1() override {
        link_.Registrar({"IniciarTimer1"});
        timer1Ativo = true;
    }
    void AdicionarLinhaLog(const std::string& line) override { log.push_back(line); }
    const LinkOperations& Link() override { return link_.tabela(); }
    Host& host() override { return hostGravador; }
    std::string PastaDoExecutavel() const override { return pasta; }

    int16_t terminal = 2;
    bool timer1Ativo = true;
    std::vector<std::string> log;
    std::string pasta = "/opt/taliv/bin";
    std::function<void()> aoPararTimer1;
    RecordingHost hostGravador;

  private:
    FakeLink& link_;
};

}  // namespace taliv::tests
