/*
 * Keeps an employee's permission flags from Tabela_Habilita in a cache of (Codigo, Habilitado)
 * rows, loaded for one employee at a time, and writes defaults back to the table. Permissoes loads
 * through CarregarFuncionario, inserts a row with DEFAULT for a code it does not find, and in
 * write mode stores DEFAULT as the new value. Ordenacao reads or writes the ORDEM column directly,
 * without the cache. Funcionario -1 skips the table: Permissoes answers true and Ordenacao answers
 * DEFAULT.
 */
#include "lookup/ClassPermissoes.h"

#include <algorithm>
#include <string>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/layer_reads.h"

namespace taliv::lookup {

using std::to_string;

void ClassPermissoes::CarregarFuncionario(int32_t Funcionario) {
    // Reloads only when the employee changes or nothing is cached yet, and switching employees
    // discards the previous rows.
    if (Funcionario == cachedEmployee_ && cache_)
        return;
    // The cache is reset and the employee recorded even if the query fails. The empty list then
    // stands until another employee is asked for.
    cache_.emplace();
    OwnedRecordset rs =
        query(base_,
              "SELECT Codigo, Habilitado FROM Tabela_Habilita WHERE Funcionario = " +
                  to_string(Funcionario),
              true);
    cachedEmployee_ = Funcionario;
    if (!rs)
        return;
    while (hasRow(rs)) {
        cache_->push_back(
            {fieldValue(rs, "Codigo").toInt64(), isTrue(fieldValue(rs, "Habilitado"))});
        rs->MoveNext();
    }
    closeRecordset(rs);
}

bool ClassPermissoes::Permissoes(int32_t Codigo, int32_t Funcionario, bool Escrita, bool DEFAULT) {
    if (Funcionario == -1)
        return true;
    CarregarFuncionario(Funcionario);

    auto row = std::find_if(cache_->begin(), cache_->end(),
                            [&](const Row& l) { return l.Codigo == Codigo; });
    // For an unknown code, DEFAULT is cached, inserted and returned, in both read and write mode.
    if (row == cache_->end()) {
        cache_->push_back({Codigo, DEFAULT});
        execute(base_, "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (" +
                           to_string(Codigo) + "," + to_string(Funcionario) + "," +
                           base_.Con_Boolean(DEFAULT) + ")");
        return DEFAULT;
    }
    if (!Escrita)
        return row->Habilitado;
    // In write mode DEFAULT is the value to store. The table and the cache are updated only when
    // it differs, and DEFAULT is returned either way.
    if (DEFAULT != row->Habilitado) {
        const size_t position = static_cast<size_t>(row - cache_->begin());
        execute(base_, "UPDATE TABELA_HABILITA SET HABILITADO = " + base_.Con_Boolean(DEFAULT) +
                           " WHERE CODIGO = " + to_string(Codigo) +
                           " AND FUNCIONARIO = " + to_string(Funcionario));
        (*cache_)[position].Habilitado = DEFAULT;
    }
    return DEFAULT;
}

int16_t ClassPermissoes::Ordenacao(int32_t Codigo, int32_t Funcionario, bool Escrita,
                                   int16_t DEFAULT) {
    if (Funcionario == -1)
        return DEFAULT;
    const std::string where =
        " WHERE CODIGO = " + to_string(Codigo) + " AND FUNCIONARIO = " + to_string(Funcionario);
    OwnedRecordset rs = query(base_, "SELECT ORDEM FROM TABELA_HABILITA" + where, true);
    if (!rs)
        return DEFAULT;

    int16_t answer = DEFAULT;
    // With no row, write mode inserts DEFAULT. With a row, write mode overwrites ORDEM, while read
    // mode returns the stored ORDEM, or DEFAULT when it is NULL.
    if (!hasRow(rs)) {
        if (Escrita) {
            execute(base_, "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, ORDEM) VALUES (" +
                               to_string(Codigo) + "," + to_string(Funcionario) + "," +
                               to_string(DEFAULT) + ")");
        }
    } else if (Escrita) {
        execute(base_, "UPDATE TABELA_HABILITA SET ORDEM = " + to_string(DEFAULT) + where);
    } else {
        const Variant order = fieldValue(rs, "ORDEM");
        if (!order.isNull())
            answer = order.toInt16();
    }
    closeRecordset(rs);
    return answer;
}

}  // namespace taliv::lookup
