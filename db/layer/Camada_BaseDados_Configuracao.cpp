// The installation's values kept in TABELA_CONFIG: business unit and database version.
#include "db/layer/Camada_BaseDados.h"

namespace taliv {

// MinhaUN 1 and empty versions stay when either column is missing or the table has no rows.
// VersaoBase is the first two characters less a trailing dot: "9.1.0" gives "9." and then "9",
// while "10.2" gives "10".
void Camada_BaseDados::Outros_Buscar_Dados_CFG() {
    MinhaUN = 1;
    VersaoBase.clear();
    VersaoCompletaBase.clear();
    if (!(Existe_Campo("TABELA_CONFIG", "MINHA_UN") && Existe_Campo("TABELA_CONFIG", "VERSAO"))) {
        return;
    }
    // On SQL Server, CONSULTA_Carregar turns the bare table name into SELECT * FROM TABELA_CONFIG;
    // only the first row is read.
    std::unique_ptr<dao::Recordset> config = CONSULTA_Carregar("TABELA_CONFIG", false, true, 10);
    if (!config)
        return;
    if (!config->Eof()) {
        const Variant unit = config->Fields("MINHA_UN").Value();
        MinhaUN = unit.isNull() ? int16_t{1} : unit.toInt16();
        const Variant version = config->Fields("Versao").Value();
        if (!version.isNull()) {
            VersaoCompletaBase = version.textOrEmpty();
            VersaoBase = VersaoCompletaBase.substr(0, 2);
            if (!VersaoBase.empty() && VersaoBase.back() == '.')
                VersaoBase.resize(1);
        }
    }
    config->Close();
}

std::string Camada_BaseDados::Outros_BuscarNumeroMaquinas() {
    return "99";
}

}  // namespace taliv
