#include "tools/taliv_db/demo_database.h"

#include <filesystem>
#include <ostream>

#include "db/engine/engine.h"
#include "db/settings/installation_settings.h"

namespace taliv::tools {

namespace {

std::string produto(const std::string& valores) {
    return "INSERT INTO tabela_pro (codigo, Descricao, Descricao_reduzida, Unidade, Preco_venda, "
           "grade, Num_Grade, TAPETES, Serie, inicio_promocao, final_promocao, DiasPromocao, "
           "preco_promocao) VALUES (" +
           valores + ")";
}

std::string barras(const std::string& valores) {
    return "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) "
           "VALUES (" +
           valores + ")";
}

}  // namespace

const std::vector<std::string>& linhasDemo() {
    static const std::vector<std::string> linhas = {
        // Scale barcodes on (init stores the digit settings 2, 4 and 7).
        "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9009, 0, 1)",

        produto("'1001', 'ARROZ AGULHINHA TIPO 1 PACOTE 5KG', 'ARROZ TIPO 1 5KG', 'UN', 27.9, 0, "
                "NULL, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'1002', 'LEITE INTEGRAL UHT 1L', 'LEITE INTEGRAL 1L', 'UN', 4.99, 0, NULL, 0, 0, "
                "NULL, NULL, NULL, NULL"),
        produto("'2001', 'CAFE TORRADO E MOIDO 500G', 'CAFE TORRADO 500G', 'UN', 18.9, 0, NULL, 0, "
                "0, '2000-01-01', '2099-12-31', '0111110', 15.9"),
        produto("'3001', 'TOALHA DE BANHO GIGANTE 100% ALGODAO EGIPCIO', NULL, 'UN', 89.9, 0, "
                "NULL, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'123', 'CAMISA POLO MASCULINA', 'CAMISA POLO', 'UN', 49.9, 1, 1, 0, 0, NULL, "
                "NULL, NULL, NULL"),
        produto("'TAP', 'TAPETE SALA', NULL, 'M2', 89.9, 0, NULL, 1, 0, NULL, NULL, NULL, NULL"),
        produto("'SER', 'RELOGIO DIGITAL', NULL, 'UN', 120, 0, NULL, 0, 1, NULL, NULL, NULL, NULL"),
        produto("'0042', 'QUEIJO MINAS FRESCAL', 'QUEIJO MINAS KG', 'KG', 39.9, 0, NULL, 0, 0, "
                "NULL, NULL, NULL, NULL"),

        barras("'7891000053508', '1002', NULL, NULL, NULL, NULL"),
        barras("'17891000053505', '1002', NULL, NULL, 12, 30"),
        barras("'7890000123002', '123', '002', 'G', NULL, NULL"),

        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('002', 'PRETO')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('003', ' SC')",
        "INSERT INTO tabela_grade (codigo, Descricao, T01, T02, T03, T04, T05) "
        "VALUES (1, 'ADULTO', 'P', 'M', 'G', 'GG', 'U')",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'M', "
        "'001', 59.9)",

        "INSERT INTO TABELA_TABPRECO (CODTABPRE, DescTabPre) VALUES (1, 'Balcão')",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('1001', 1, 25.5)",
    };
    return linhas;
}

void inserirDadosDemo(dao::Database& db) {
    db.BeginTrans();
    for (const std::string& sql : linhasDemo())
        db.Execute(sql, dao::dbFailOnError);
    db.CommitTrans();
}

int comandoDemo(const std::vector<std::string>& argumentos, ToolContext& contexto) {
    std::string arquivo = "TALIV.MDB";
    for (size_t i = 0; i < argumentos.size(); ++i) {
        if (argumentos[i] == "--file" && i + 1 < argumentos.size()) {
            arquivo = argumentos[++i];
        } else {
            contexto.err << "taliv-db: uso: taliv-db demo [--file ARQUIVO]\n";
            return 2;
        }
    }
    // The file and its schema exactly as init makes them; init refuses an existing file.
    const int criado = runTool({"init", "--file", arquivo}, contexto);
    if (criado != 0)
        return criado;
    try {
        dao::Engine& motor = contexto.engine;
        const InstallationSettings ajustes = loadInstallationSettings(installationSettingsPath());
        auto db = motor.OpenDatabase(arquivo, true, false, ajustes.databaseConnect());
        inserirDadosDemo(*db);
        db->Close();
    } catch (...) {
        std::error_code ignorado;
        std::filesystem::remove(arquivo, ignorado);
        throw;
    }
    contexto.out << "Dados de demonstração gravados; os códigos a escanear estão em docs/demo.md\n";
    return 0;
}

}  // namespace taliv::tools
