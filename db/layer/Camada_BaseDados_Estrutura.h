// Camada_BaseDados_Estrutura: one pending item of the database layer - a column/value pair of the
// record editing builder, or a schema-maintenance request (never issued by this program).
#pragma once

#include <cstdint>
#include <string>

namespace taliv {

// The class plays two roles. AddCampoValor fills comCampo and comValor for the editing builder,
// while AddTabela, AddCampo and AddIndice fill the schema fields; each Add sets only its own
// fields and leaves the rest at their defaults or earlier values.
class Camada_BaseDados_Estrutura {
  public:
    int32_t TipoOperacao = 0;
    std::string Tabela;
    std::string Campo;
    std::string Indice;
    std::string TabelaDestino;
    std::string CampoDestino;
    std::string IndiceDestino;
    std::string ValorPadrao;
    bool CampoTexto = false;
    // Set back to false by each of the three schema Add methods.
    bool Criado = false;
    bool Unico = false;
    bool Primario = false;
    std::string CamposSeparadosPorVirgula;
    bool IgnorarErro = false;
    // Column name, written verbatim into the INSERT column list or the UPDATE assignment.
    std::string comCampo;
    std::string comValor;  // finished SQL value text

    // Overwrites both parts of the pair and leaves the schema fields untouched.
    void AddCampoValor(const std::string& newCampo, const std::string& newValor) {
        comCampo = newCampo;
        comValor = newValor;
    }
    // Sets the table-level request fields; Campo, Indice, ValorPadrao and the index flags keep
    // what they held.
    void AddTabela(int32_t newTipoOperacao, const std::string& newTabela,
                   const std::string& newCamposSeparadosPorVirgula,
                   const std::string& newTabelaDestino, bool newIgnorarErro) {
        TipoOperacao = newTipoOperacao;
        Tabela = newTabela;
        CamposSeparadosPorVirgula = newCamposSeparadosPorVirgula;
        TabelaDestino = newTabelaDestino;
        IgnorarErro = newIgnorarErro;
        Criado = false;
    }
    void AddCampo(int32_t newTipoOperacao, const std::string& newTabela,
                  const std::string& newCampo, const std::string& newCampoDestino,
                  const std::string& newValorPadrao, bool newCampoTexto, bool newIgnorarErro) {
        TipoOperacao = newTipoOperacao;
        Tabela = newTabela;
        Campo = newCampo;
        CampoDestino = newCampoDestino;
        ValorPadrao = newValorPadrao;
        CampoTexto = newCampoTexto;
        IgnorarErro = newIgnorarErro;
        Criado = false;
    }
    // Unico and Primario are stored as given; Campo, CampoDestino and ValorPadrao are left alone.
    void AddIndice(int32_t newTipoOperacao, const std::string& newTabela,
                   const std::string& newIndice, const std::string& newCamposSeparadosPorVirgula,
                   bool newUnico, bool newPrimario, const std::string& newIndiceDestino,
                   bool newIgnorarErro) {
        TipoOperacao = newTipoOperacao;
        Tabela = newTabela;
        Indice = newIndice;
        CamposSeparadosPorVirgula = newCamposSeparadosPorVirgula;
        Unico = newUnico;
        Primario = newPrimario;
        IndiceDestino = newIndiceDestino;
        IgnorarErro = newIgnorarErro;
        Criado = false;
    }
};

}  // namespace taliv
