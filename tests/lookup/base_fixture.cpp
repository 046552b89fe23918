#include "base_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "db/engine/engine.h"
#include "tools/taliv_db/schema.h"

namespace taliv::lookup::tests {

namespace {

const char* const kSenha = "quintajo";

std::string grade(int codigo, const std::string& nome, const std::vector<std::string>& tamanhos) {
    std::string colunas = "codigo, Descricao",
                valores = std::to_string(codigo) + ", '" + nome + "'";
    for (size_t i = 0; i < tamanhos.size(); ++i) {
        colunas += std::string(", T") + (i < 9 ? "0" : "") + std::to_string(i + 1);
        valores += ", '" + tamanhos[i] + "'";
    }
    return "INSERT INTO tabela_grade (" + colunas + ") VALUES (" + valores + ")";
}

// tabela_pro columns: codigo, Descricao, Descricao_reduzida, Unidade, Preco_venda, grade,
// Num_Grade, TAPETES, Serie, inicio_promocao, final_promocao, DiasPromocao, preco_promocao.
std::string produto(const std::string& valores) {
    return "INSERT INTO tabela_pro (codigo, Descricao, Descricao_reduzida, Unidade, Preco_venda, "
           "grade, Num_Grade, TAPETES, Serie, inicio_promocao, final_promocao, DiasPromocao, "
           "preco_promocao) VALUES (" +
           valores + ")";
}

std::vector<std::string> linhasFixture() {
    return {
        // tabela_config: the row of taliv-db init (digits 2, 4 and 7).
        "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9009, 0, 1)",
        // Plain products.
        produto("'1001', 'ARROZ AGULHINHA TIPO 1 PACOTE 5KG', 'ARROZ 5KG', 'UN', 27.9, 0, NULL, 0, "
                "0, NULL, NULL, NULL, NULL"),
        produto(
            "'ABC', 'AMACIANTE ABC 2L', NULL, 'UN', 12.5, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
        produto(
            "'2002', 'LEITE INTEGRAL 1L', '', 'UN', 4.99, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'BRANCO', '  FEIJAO PRETO 1KG ', '   ', 'KG', 8.456, 0, NULL, 0, 0, NULL, NULL, "
                "NULL, NULL"),
        produto("'SEMUN', 'PREGO 10MM', NULL, NULL, 0.155, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'CARO', 'TELEVISOR 75 POLEGADAS', NULL, 'UN', 12345.675, 0, NULL, 0, 0, NULL, "
                "NULL, NULL, NULL"),
        produto("'SEMPRECO', 'AMOSTRA GRATIS', NULL, 'UN', NULL, 0, NULL, 0, 0, NULL, NULL, NULL, "
                "NULL"),
        // Colour-and-size products, their colours, size lists and prices.
        produto("'123', 'CAMISA POLO MASCULINA', 'CAMISA POLO', 'UN', 50, 1, 5, 0, 0, NULL, NULL, "
                "NULL, NULL"),
        produto("'45', 'BERMUDA 45', NULL, 'UN', 60, 1, 7, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'456', 'BERMUDA 456', NULL, 'UN', 65, 1, 5, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'G6', 'SAIA PLISSADA', NULL, 'UN', 40, 1, 5, 0, 0, '2026-12-01', '2026-12-31', "
                "NULL, NULL"),
        produto("'GC', 'CALCA SEM GRADE', NULL, 'UN', 70, 1, 99, 0, 0, NULL, NULL, NULL, NULL"),
        produto("'GS', 'LENCO ESTAMPADO', NULL, 'UN', 15, 1, NULL, 0, 1, NULL, NULL, NULL, NULL"),
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('002', ' SC')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('600', 'VERDE')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('009', NULL)",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('00''', 'ASPAS')",
        grade(5, "ADULTO", {"P", "m", "G", "U", "GG"}),
        grade(7, "NUMERADA", {"1P", "2G"}),
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'M', "
        "'001', 55)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'G', "
        "'001', 0)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'P', "
        "'001', NULL)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('G6', 'M', '001', "
        "45)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'GG''', "
        "'001', 99)",
        // Measure, serial and scale products.
        produto("'TAP', 'TAPETE SALA', NULL, 'M2', 80, 0, NULL, 1, 0, NULL, NULL, NULL, NULL"),
        produto(
            "'TPX', 'TAPETE SEM MEDIDA', NULL, 'M2', 70, 0, NULL, NULL, 0, NULL, NULL, NULL, NULL"),
        produto("'TPS', 'PASSADEIRA', NULL, 'M2', 75, 0, NULL, 1, 1, NULL, NULL, NULL, NULL"),
        produto("'SER', 'RELOGIO DIGITAL', NULL, 'UN', 120, 0, NULL, 0, 1, NULL, NULL, NULL, NULL"),
        produto("'0042', 'QUEIJO MINAS FRESCAL', 'QUEIJO MINAS KG', 'KG', 39.9, 0, NULL, 0, 0, "
                "NULL, NULL, NULL, NULL"),
        // Registered barcodes.
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7891000200200', '2002', NULL, NULL, 12, 30)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7891000200217', '2002', NULL, NULL, 1.5, 0)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000123001', '123', '001', 'M', 6, NULL)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "(' 7891000300300', '1001', NULL, NULL, NULL, NULL)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000123999', '123', '001', 'GG''', NULL, NULL)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000999999', 'NAOEXISTE', 'X', 'Y', 3, 3)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000000011', 'TAP', 'AZ', '200', NULL, NULL)",
        // Promotions (preco 10 unless promoted).
        produto("'P1', 'PROMO HOJE', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-14', '2026-12-14', "
                "NULL, 8"),
        produto("'P2', 'PROMO DIAS UTEIS', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', "
                "'2026-12-31', 'x11111x', 7"),
        produto("'P3', 'PROMO DOIS DIAS', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', "
                "'2026-12-31', '01', 7"),
        produto(
            "'P4', 'PROMO SEM INICIO', NULL, 'UN', 10, 0, NULL, 0, 0, NULL, '2026-12-31', NULL, 7"),
        produto("'P5', 'PROMO COM HORA', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-14 08:00:00', "
                "'2026-12-31', NULL, 7"),
        produto("'P6', 'PROMO SEM PRECO', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', "
                "'2026-12-31', NULL, NULL"),
        produto("'P7', 'PROMO ZERADA', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', '2026-12-31', "
                "NULL, 0"),
        // Counter price table.
        "INSERT INTO TABELA_TABPRECO (CODTABPRE, DescTabPre) VALUES (1, 'balcão')",
        "INSERT INTO TABELA_TABPRECO (CODTABPRE, DescTabPre) VALUES (2, 'ATACADO')",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('1001', 1, 25.5)",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('1001', 2, 20)",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('P1', 1, 0)",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('ABC', 1, NULL)",
        // Faulty rows.
        produto("'SEMDESC', NULL, ' ', 'UN', 1, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
    };
}

}  // namespace

DateTime segunda14() {
    return DateTime::fromParts(2026, 12, 14, 10, 30, 0);
}

BaseFixture::BaseFixture() {
    arquivo = (pasta / "TALIV.MDB").string();
    dao::Engine::CreateDatabase(arquivo, kSenha);
    arranjo().BeginTrans();
    for (const auto& sql : tools::schemaStatements())
        executar(sql);
    executar(tools::configurationRowStatement());
    for (const auto& sql : linhasFixture())
        executar(sql);
    arranjo().CommitTrans();

    host.now = segunda14();
    base = std::make_unique<Camada_BaseDados>(host, motor, programa);
    base->BASE_Definir(arquivo, std::string(";pwd=") + kSenha, true, true, false, false, false,
                       false);
}

BaseFixture::~BaseFixture() {
    base.reset();
    arranjo_.reset();
}

dao::Database& BaseFixture::arranjo() {
    if (!arranjo_) {
        arranjo_ = motor.OpenDatabase(arquivo, false, false, std::string(";pwd=") + kSenha);
    }
    return *arranjo_;
}

void BaseFixture::executar(const std::string& sql) {
    arranjo().Execute(sql, dao::dbFailOnError);
}

std::string BaseFixture::consultarTexto(const std::string& sql) {
    auto rs = arranjo().OpenRecordset(sql, dao::dbOpenSnapshot);
    std::string texto = rs->Eof() ? std::string() : rs->Fields(0).Value().textOrEmpty();
    rs->Close();
    return texto;
}

std::unique_ptr<ValoresLookup> BaseFixture::valores(bool caixa, bool balcao) {
    InstalacaoLookup instalacao;
    instalacao.codigoBarrasCaixa = caixa;
    instalacao.precoBalcao = balcao;
    instalacao.localBanco = arquivo;
    instalacao.conexaoBanco = std::string(";pwd=") + kSenha;
    return std::make_unique<ValoresLookup>(
        host, *base, [this] { return std::make_unique<Camada_BaseDados>(host, motor, programa); },
        "R$ ", instalacao);
}

}  // namespace taliv::lookup::tests
