#include "tools/taliv_db/schema.h"

namespace taliv::tools {

const std::vector<std::string>& schemaStatements() {
    static const std::vector<std::string> statements = [] {
        // Text columns take Jet's largest text, 255 characters, except where the lookup fixes
        // the length: colour codes (3) and the promotion's weekdays (7).
        std::vector<std::string> s = {
            // Products: read by codigo (Parts of the lookup: resolution, price, description).
            "CREATE TABLE tabela_pro ("
            " codigo TEXT(255) NOT NULL PRIMARY KEY,"
            " Descricao TEXT(255),"
            " Descricao_reduzida TEXT(255),"
            " Unidade TEXT(255),"
            " grade BOOLEAN,"
            " Num_Grade INTEGER,"
            " TAPETES BOOLEAN,"
            " Serie BOOLEAN,"
            " Preco_venda MONEY,"
            " inicio_promocao DATE,"
            " final_promocao DATE,"
            " DiasPromocao TEXT(7),"
            " preco_promocao MONEY)",
            // Registered barcodes: read by BARRAS.
            "CREATE TABLE tabela_codigo ("
            " BARRAS TEXT(255) NOT NULL PRIMARY KEY,"
            " Codigo TEXT(255) NOT NULL,"
            " Cor TEXT(3),"
            " Tamanho TEXT(255),"
            " QUANTIDADE DOUBLE,"
            " PRECO_VENDA MONEY)",
            "CREATE INDEX tabela_codigo_codigo ON tabela_codigo (Codigo)",
            // Colours: read by codigo.
            "CREATE TABLE tabela_cor ("
            " codigo TEXT(3) NOT NULL PRIMARY KEY,"
            " Nome TEXT(255))",
        };
        // Size lists: read by codigo; the 3rd to 22nd columns are the 20 size labels.
        std::string sizeLists =
            "CREATE TABLE tabela_grade ( codigo INTEGER NOT NULL PRIMARY KEY, Descricao TEXT(255)";
        for (int i = 1; i <= 20; ++i) {
            sizeLists +=
                std::string(", T") + (i < 10 ? "0" : "") + std::to_string(i) + " TEXT(255)";
        }
        s.push_back(sizeLists + ")");
        s.insert(
            s.end(),
            {
                // Prices of a size and colour: read by codigo, tamanho and cor.
                "CREATE TABLE tabela_prograde ("
                " codigo TEXT(255) NOT NULL,"
                " tamanho TEXT(255) NOT NULL,"
                " cor TEXT(3) NOT NULL,"
                " Preco_venda MONEY)",
                "CREATE UNIQUE INDEX tabela_prograde_chave ON tabela_prograde (codigo, tamanho, "
                "cor)",
                // Price tables and the prices of each product in them.
                "CREATE TABLE TABELA_TABPRECO ("
                " CODTABPRE INTEGER NOT NULL PRIMARY KEY,"
                " DescTabPre TEXT(255))",
                "CREATE TABLE TABELA_PRECOS ("
                " CODPRO TEXT(255) NOT NULL,"
                " CODTABPRE INTEGER NOT NULL,"
                " PRECO MONEY)",
                "CREATE UNIQUE INDEX tabela_precos_chave ON TABELA_PRECOS (CODPRO, CODTABPRE)",
                // Installation configuration and the scale-barcode settings (first row counts).
                "CREATE TABLE TABELA_CONFIG ("
                " DigitosInicio INTEGER,"
                " DigitosCodigo INTEGER,"
                " DigitosPreco INTEGER,"
                " MINHA_UN INTEGER,"
                " VERSAO TEXT(255))",
                // Feature switches per employee: read by FUNCIONARIO, written by CODIGO and
                // FUNCIONARIO.
                "CREATE TABLE TABELA_HABILITA ("
                " CODIGO INTEGER NOT NULL,"
                " FUNCIONARIO INTEGER NOT NULL,"
                " HABILITADO BOOLEAN,"
                " ORDEM SMALLINT)",
                "CREATE UNIQUE INDEX tabela_habilita_chave ON TABELA_HABILITA (CODIGO, "
                "FUNCIONARIO)",
                "CREATE INDEX tabela_habilita_funcionario ON TABELA_HABILITA (FUNCIONARIO)",
                // Employees: the window theme is read by Codigo.
                "CREATE TABLE Tabela_Fun ("
                " Codigo INTEGER NOT NULL PRIMARY KEY,"
                " Nome TEXT(255),"
                " TemaTaliv INTEGER)",
            });
        return s;
    }();
    return statements;
}

const std::string& configurationRowStatement() {
    static const std::string statement =
        "INSERT INTO TABELA_CONFIG (DigitosInicio, DigitosCodigo, DigitosPreco, MINHA_UN, VERSAO) "
        "VALUES (2, 4, 7, 1, '10.04.0002')";
    return statement;
}

}  // namespace taliv::tools
