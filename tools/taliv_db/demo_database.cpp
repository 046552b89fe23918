#include "tools/taliv_db/demo_database.h"

#include <filesystem>
#include <ostream>

#include "db/engine/engine.h"
#include "platform/transaction.h"
#include "settings/installation_settings.h"

namespace taliv::tools {

namespace {

std::string productRow(const std::string& values) {
    return "INSERT INTO tabela_pro (codigo, Descricao, Descricao_reduzida, Unidade, Preco_venda, "
           "grade, Num_Grade, TAPETES, Serie, inicio_promocao, final_promocao, DiasPromocao, "
           "preco_promocao) VALUES (" +
           values + ")";
}

std::string barcodeRow(const std::string& values) {
    return "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) "
           "VALUES (" +
           values + ")";
}

}  // namespace

const std::vector<std::string>& demoStatements() {
    static const std::vector<std::string> statements = {
        // Scale barcodes on (init stores the digit settings 2, 4 and 7).
        "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9009, 0, 1)",

        productRow(
            "'1001', 'ARROZ AGULHINHA TIPO 1 PACOTE 5KG', 'ARROZ TIPO 1 5KG', 'UN', 27.9, 0, "
            "NULL, 0, 0, NULL, NULL, NULL, NULL"),
        productRow(
            "'1002', 'LEITE INTEGRAL UHT 1L', 'LEITE INTEGRAL 1L', 'UN', 4.99, 0, NULL, 0, 0, "
            "NULL, NULL, NULL, NULL"),
        productRow(
            "'2001', 'CAFE TORRADO E MOIDO 500G', 'CAFE TORRADO 500G', 'UN', 18.9, 0, NULL, 0, "
            "0, '2000-01-01', '2099-12-31', '0111110', 15.9"),
        productRow("'3001', 'TOALHA DE BANHO GIGANTE 100% ALGODAO EGIPCIO', NULL, 'UN', 89.9, 0, "
                   "NULL, 0, 0, NULL, NULL, NULL, NULL"),
        productRow("'123', 'CAMISA POLO MASCULINA', 'CAMISA POLO', 'UN', 49.9, 1, 1, 0, 0, NULL, "
                   "NULL, NULL, NULL"),
        productRow("'TAP', 'TAPETE SALA', NULL, 'M2', 89.9, 0, NULL, 1, 0, NULL, NULL, NULL, NULL"),
        productRow(
            "'SER', 'RELOGIO DIGITAL', NULL, 'UN', 120, 0, NULL, 0, 1, NULL, NULL, NULL, NULL"),
        productRow("'0042', 'QUEIJO MINAS FRESCAL', 'QUEIJO MINAS KG', 'KG', 39.9, 0, NULL, 0, 0, "
                   "NULL, NULL, NULL, NULL"),

        barcodeRow("'7891000053508', '1002', NULL, NULL, NULL, NULL"),
        barcodeRow("'17891000053505', '1002', NULL, NULL, 12, 30"),
        barcodeRow("'7890000123002', '123', '002', 'G', NULL, NULL"),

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
    return statements;
}

void insertDemoRows(dao::Database& db) {
    Transaction transaction(db);
    for (const std::string& sql : demoStatements())
        db.Execute(sql, dao::dbFailOnError);
    transaction.commit();
}

int runDemo(const std::vector<std::string>& args, ToolContext& context) {
    std::string file = "TALIV.MDB";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size()) {
            file = args[++i];
        } else {
            context.err << "taliv-db: uso: taliv-db demo [--file ARQUIVO]\n";
            return 2;
        }
    }
    // The file and its schema exactly as init makes them; init refuses an existing file.
    const int created = runTool({"init", "--file", file}, context);
    if (created != 0)
        return created;
    try {
        dao::Engine& engine = context.engine;
        const InstallationSettings settings = loadInstallationSettings(installationSettingsPath());
        auto db = engine.OpenDatabase(file, true, false, settings.databaseConnect());
        insertDemoRows(*db);
        db->Close();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
    context.out << "Dados de demonstração gravados; os códigos a escanear estão em docs/demo.md\n";
    return 0;
}

}  // namespace taliv::tools
