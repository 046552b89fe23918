#include "lookup/ClassPermissoes.h"

#include <algorithm>
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/layer_reads.h"

namespace taliv::lookup {

using std::to_string;

void ClassPermissoes::CarregarFuncionario(int32_t Funcionario) {
    if (Funcionario == funcionarioCache_ && cache_)
        return;
    cache_.emplace();
    OwnedRecordset rs =
        consultar(base_,
                  "SELECT Codigo, Habilitado FROM Tabela_Habilita WHERE Funcionario = " +
                      to_string(Funcionario),
                  true);
    funcionarioCache_ = Funcionario;
    if (!rs)
        return;
    while (temLinha(rs)) {
        cache_->push_back({valor(rs, "Codigo").toInt64(), verdadeiro(valor(rs, "Habilitado"))});
        rs->MoveNext();
    }
    fechar(rs);
}

bool ClassPermissoes::Permissoes(int32_t Codigo, int32_t Funcionario, bool Escrita, bool DEFAULT) {
    if (Funcionario == -1)
        return true;
    CarregarFuncionario(Funcionario);

    auto linha = std::find_if(cache_->begin(), cache_->end(),
                              [&](const Row& l) { return l.Codigo == Codigo; });
    if (linha == cache_->end()) {
        cache_->push_back({Codigo, DEFAULT});
        executar(base_, "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (" +
                            to_string(Codigo) + "," + to_string(Funcionario) + "," +
                            base_.Con_Boolean(DEFAULT) + ")");
        return DEFAULT;
    }
    if (!Escrita)
        return linha->Habilitado;
    if (DEFAULT != linha->Habilitado) {
        const size_t posicao = static_cast<size_t>(linha - cache_->begin());
        executar(base_, "UPDATE TABELA_HABILITA SET HABILITADO = " + base_.Con_Boolean(DEFAULT) +
                            " WHERE CODIGO = " + to_string(Codigo) +
                            " AND FUNCIONARIO = " + to_string(Funcionario));
        (*cache_)[posicao].Habilitado = DEFAULT;
    }
    return DEFAULT;
}

int16_t ClassPermissoes::Ordenacao(int32_t Codigo, int32_t Funcionario, bool Escrita,
                                   int16_t DEFAULT) {
    if (Funcionario == -1)
        return DEFAULT;
    const std::string chave =
        " WHERE CODIGO = " + to_string(Codigo) + " AND FUNCIONARIO = " + to_string(Funcionario);
    OwnedRecordset rs = consultar(base_, "SELECT ORDEM FROM TABELA_HABILITA" + chave, true);
    if (!rs)
        return DEFAULT;

    int16_t resposta = DEFAULT;
    if (!temLinha(rs)) {
        if (Escrita) {
            executar(base_, "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, ORDEM) VALUES (" +
                                to_string(Codigo) + "," + to_string(Funcionario) + "," +
                                to_string(DEFAULT) + ")");
        }
    } else if (Escrita) {
        executar(base_, "UPDATE TABELA_HABILITA SET ORDEM = " + to_string(DEFAULT) + chave);
    } else {
        const Variant ordem = valor(rs, "ORDEM");
        if (!ordem.isNull())
            resposta = ordem.toInt16();
    }
    fechar(rs);
    return resposta;
}

}  // namespace taliv::lookup
