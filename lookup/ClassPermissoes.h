// ClassPermissoes: the numbered feature switches of each employee (TABELA_HABILITA), with the
// switch rows of one employee kept in memory so that repeated questions about that employee
// cost no query. Reads and writes go through the layer instance given at construction, which
// must outlive this object. No error is caught here: a failed read or command reaches the
// caller. Window thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace taliv {
class Camada_BaseDados;
}

namespace taliv::lookup {

class ClassPermissoes {
  public:
    explicit ClassPermissoes(Camada_BaseDados& base) : base_(base) {}

    // Whether switch Codigo is on for employee Funcionario. Read mode answers the stored value;
    // a missing row is created with DEFAULT in either mode; write mode stores DEFAULT (a command
    // only when it changes). Employee -1 has every switch.
    bool Permissoes(int32_t Codigo, int32_t Funcionario, bool Escrita, bool DEFAULT);
    // The order number of switch Codigo for employee Funcionario; not cached.
    int16_t Ordenacao(int32_t Codigo, int32_t Funcionario, bool Escrita, int16_t DEFAULT);

    // The employee whose rows the cache holds (-999 until the first load).
    int32_t cachedEmployee() const { return cachedEmployee_; }

  private:
    struct Row {
        int64_t Codigo;
        bool Habilitado;
    };

    void CarregarFuncionario(int32_t Funcionario);

    Camada_BaseDados& base_;
    std::optional<std::vector<Row>> cache_;  // absent until the first load
    int32_t cachedEmployee_ = -999;
};

}  // namespace taliv::lookup
