// Camada_BaseDados: the suite's database access layer. One instance owns one connection to the
// suite's database file (TALIV.MDB) - which either holds the data (TipoBancoDados 0, "Access")
// or is a front end whose tables link to SQL Server (TipoBancoDados 1) - and offers opening,
// reads and commands, error reporting, SQL fragments in the dialect of the open engine, the
// record editing builder and the installation's configuration values.
//
// Threading: window thread only; an instance holds no lock.
// Ownership: recordsets returned by CONSULTA_Carregar belong to the caller.
// Errors: a failure is a RuntimeError exception. Every operation taking
// vRotinaQueChamaTemTratamentoErro lets it propagate when that is true; when false the layer
// catches it, reports it through the Host (message boxes) and returns without a result. The
// error being handled ("the current error") is carried explicitly: the catch block passes the
// caught exception to Erro_Carregar. Erro_Limpar therefore only resets ErroNumero/ErroDescricao.
// Secrets: no message box (and so no log line) shows a password or a connect string. They are
// held only where the members are defined to hold them: BancoDados_Senha (";pwd=..."),
// vBancoOriginal_Conexao (the link's connect string) and SQL_Password.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/engine/engine.h"
#include "db/layer/Camada_BaseDados_Estrutura.h"
#include "platform/host.h"
#include "platform/program_paths.h"
#include "platform/runtime_error.h"
#include "platform/variant.h"
#include "settings/installation_settings.h"

namespace taliv {

struct RenumberedCounter;

class Camada_BaseDados {
  public:
    // Tunes the engine (locks per file, buffer size) and starts with empty lists. The host shows
    // every box of the layer and ends the program; it and the engine must outlive the instance.
    // Of the program's paths the layer keeps the executable's name and the profile folder (the
    // local copy of a SQL Server front end lives under it).
    Camada_BaseDados(Host& host, dao::Engine& engine, const ProgramPaths& paths);
    // Closes the database, ignoring every failure.
    ~Camada_BaseDados();
    Camada_BaseDados(const Camada_BaseDados&) = delete;
    Camada_BaseDados& operator=(const Camada_BaseDados&) = delete;

    // ---- identity of the running program (copy folder, pass-through query names) ----
    // The executable's file name without extension; by default the program's.
    void setExecutableName(std::string name) { executableName_ = std::move(name); }
    const std::string& executableName() const { return executableName_; }
    // Former connect strings (";pwd=...") that pTrocarSenha tries, in order, when the current one
    // is refused; by default those of the installation settings' defaults.
    void setFormerConnects(std::vector<std::string> connects) {
        formerConnects_ = std::move(connects);
    }

    // ---- state ----
    std::unique_ptr<dao::Database> BancoDados;
    std::string BancoDados_Local;
    std::string BancoDados_Senha;
    int32_t RegistrosAfetados = 0;
    int32_t ErroNumero = 0;
    std::string ErroDescricao;
    int32_t TipoBancoDados = 0;
    std::string SQL_Servidor;
    std::string SQL_User;
    std::string SQL_Base;
    std::string SQL_Password;
    std::string cConsultaExecutar;
    std::string cConsultaPadrao;
    std::vector<Camada_BaseDados_Estrutura> EstruturaTabela;
    std::vector<Camada_BaseDados_Estrutura> EstruturaCampo;
    std::vector<Camada_BaseDados_Estrutura> EstruturaIndice;
    std::vector<Camada_BaseDados_Estrutura> EditarCampoValor;
    std::string CodigoFluxoTemp;
    std::string CodigoMovTemp;
    std::string CodigoMovBancariaTemp;
    std::string CodigoChequeTemp;
    std::string CodigoCreditoTemp;
    std::string CodigoSenhaTemp;
    std::string CodigoCupomTemp;
    int16_t MinhaUN = 0;
    std::string MinhaMaquina;
    std::string VersaoBase;
    std::string VersaoCompletaBase;
    bool EmTransacao = false;
    std::string vBancoOriginal_Conexao;

    // ---- opening ----
    void BASE_Definir(std::string vLocal, const std::string& vSenha,
                      bool vRotinaQueChamaTemTratamentoErro, bool vCopiarSQLParaTemp,
                      bool vTenhoDadosBancoOriginal, bool vTrocarSenha,
                      bool vSQLServerNaoExcluirTemporario, bool vForcarUtilizacaoSQLServerLocal);
    bool Existe_Tabela(const std::string& vTabela);
    bool Existe_Campo(const std::string& vTabela, const std::string& vCampo);
    bool Outros_Arquivos_ExisteDiretorio(const std::string& vDiretorio);
    bool Outros_Arquivos_ExisteArquivo(const std::string& vPath);
    static std::string Outros_Arquivos_RetornaBanco(const std::string& vLocalBanco);

    // ---- queries and commands ----
    std::unique_ptr<dao::Recordset> CONSULTA_Carregar(const std::string& vSQL, bool vEdit,
                                                      bool vRotinaQueChamaTemTratamentoErro,
                                                      int16_t vTimeOut);
    void COMANDO_Executar(const std::string& vSQL, bool vRotinaQueChamaTemTratamentoErro,
                          bool vRodarComoAccess, bool vDefinirIdioma, int16_t vTimeOut);
    void CONSULTA_CriarConsultaPassagem(bool vExecutar);

    // ---- errors ----
    void Erro_Limpar();
    void Erro_Carregar(const RuntimeError& currentError);
    int16_t Erro_Tratar(bool vMostrarErro, const std::string& vRotinaErro,
                        const std::string& vDetalhe, bool vAtualizacao, bool vLinkDuplicado,
                        bool vMsgMovimentacao, const std::string& sSql = {});
    std::string Func_Get_Error_DAO();

    // ---- SQL dialect helpers: fragments spelled for the open engine ----
    std::string Con_Now() const;
    std::string Con_Idioma() const;
    std::string Con_IsDate(const std::string& vExpressao) const;
    std::string Con_Texto(const std::string& vExpressao) const;
    std::string Con_Money(const std::string& vExpressao) const;
    std::string Con_Inteiro(const std::string& vExpressao) const;
    std::string Con_Trim(const std::string& vExpressao) const;
    std::string Con_Str(const std::string& vExpressao) const;
    std::string Con_Ucase(const std::string& vExpressao) const;
    std::string Con_ASC(const std::string& vExpressao) const;
    std::string Con_Not(const std::string& vCampo) const;
    std::string Con_Val(const std::string& vExpressao) const;
    std::string Con_CaracterEspecial(const std::string& vExpressao) const;
    std::string Con_Mid(const std::string& vExpressao, const std::string& vStart,
                        const std::string& vLength) const;
    std::string Con_InStr(const std::string& vExpressao, const std::string& vProcurarPor,
                          int32_t vStart = 0) const;
    std::string Con_IsNull(const std::string& vExpressao, bool vNot = false) const;
    std::string Con_IsNumeric(const std::string& vExpressao, bool vNumerico = true) const;
    std::string Con_Boolean(bool vTrue) const;
    std::string Con_IIf(const std::string& vExpressao, const std::string& vParteVerdadeira,
                        const std::string& vParteFalsa, bool vNaoFinalizar = false) const;
    std::string Con_DateAdd(int32_t vTipoDiferenca, const std::string& vData1,
                            const std::string& vData2) const;
    std::string Con_DateDiff(int32_t vTipoDiferenca, const std::string& vData1,
                             const std::string& vData2) const;
    std::string Con_FormatZero(const std::string& vExpressao, int32_t vQtdZeros) const;
    std::string Con_FormatCasasDecimais(const std::string& vExpressao, int32_t vQtdCasas) const;
    std::string Con_Valor(const Variant& vValor, bool vDivisao = false) const;
    std::string Con_DataHora(const Variant& vExpressao, bool vComHora, bool vComFormatacao,
                             bool vComApostrofe, bool vSoHora = false) const;
    std::string Con_Data(const std::string& vExpressao, const std::string& vAlias = {}) const;
    std::string Con_FormatTextoEmValor(const std::string& vExpressao, bool vMonetario,
                                       int32_t vDivisor = 0) const;
    std::string Con_Format(const std::string& vExpressao, int32_t vTipoFormatacao) const;

    // ---- record editing builder ----
    void EDITAR_Limpar();
    void EDITAR_CampoValor(const std::string& vCampo, const Variant& vValor, int32_t vTipo);
    void EDITAR_Executar_INSERT(const std::string& vTabela, bool vRotinaQueChamaTemTratamentoErro,
                                bool vCopiandoRegistro = false,
                                bool bInsert_Key_Unidade_Negocio = false);
    void EDITAR_Executar_UPDATE(const std::string& vTabela, const std::string& vWhere,
                                bool vRotinaQueChamaTemTratamentoErro,
                                bool vRodarComoAccess = false, int16_t vTimeOut = 270);
    std::string Func_Get_SQL_EDITAR_Executar_UPDATE(const std::string& vTabela,
                                                    const std::string& vWhere,
                                                    bool vRotinaQueChamaTemTratamentoErro = false,
                                                    bool vRodarComoAccess = false,
                                                    int16_t vTimeOut = 270);

    // ---- counter re-numbering (the seven counter tables) ----
    // Editar_Buscar_Codigo*: a new temporary code for the table's business-code column, kept in
    // the table's property and returned. After the insert, EDITAR_Executar_INSERT runs the
    // table's Editar_Trocar_Codigo*, which gives the row its final code and puts that code in
    // the property (unchanged when the row is not found in 10 attempts half a second apart).
    std::string Editar_Buscar_CodigoFluxo();
    std::string Editar_Buscar_CodigoMov();
    std::string Editar_Buscar_CodigoMovBancaria();
    std::string Editar_Buscar_CodigoCheque();
    std::string Editar_Buscar_CodigoCredito();
    std::string Editar_Buscar_CodigoSenha();
    std::string Editar_Buscar_CodigoCupom();
    void Editar_Trocar_CodigoFluxo();
    void Editar_Trocar_CodigoMov();
    void Editar_Trocar_CodigoMovBancaria();
    void Editar_Trocar_CodigoCheque();
    void Editar_Trocar_CodigoCredito();
    void Editar_Trocar_CodigoSenha();
    void Editar_Trocar_CodigoCupom();
    // The uniform numbers in [0, 1) of the temporary codes (their time comes from the host's
    // clock). By default a generator seeded once per instance.
    void setRandomSource(std::function<double()> source);

    // ---- installation configuration values ----
    void Outros_Buscar_Dados_CFG();
    std::string Outros_BuscarNumeroMaquinas();

    // The value of `key` ("SERVER=") in a connect string: the text between the key (first
    // occurrence, case-sensitive) and the next ";" or the end; empty when the key is absent.
    static std::string Func_Get_Valor_Conexao(const std::string& connect, const std::string& key);

  private:
    friend class LayerPrivateAccess;  // tests reach the private waits and tests

    // Picks the fragment for the open engine: Access for 0, SQL Server for 1, empty otherwise.
    std::string byEngine(std::string access, std::string sqlServer) const;

    void closeDatabase();
    void pTrocarSenha(const std::string& vLocal, const std::string& vSenha);
    void pExcluirArquivoLocal(const std::string& vArquivo);
    void copyFile(const std::string& source, const std::string& target);
    std::string copyFolder() const;
    // Reports a failure of the opening and ends the program.
    void reportOpeningFailure(const RuntimeError& error, int step, const std::string& vLocal);
    bool Existe_Consulta(const std::string& name);
    void pAguardarSegundos(double seconds);
    std::string configTableConnect();
    // The insert's counter re-numbering: the table's Editar_Trocar_Codigo*, if it is one of the
    // seven counter tables.
    void renumberCounter(const std::string& vTabela);
    std::string issueTemporaryCode(std::string Camada_BaseDados::*property);
    void giveFinalCode(const RenumberedCounter& counter);

    Host& host_;
    dao::Engine& engine_;
    std::string executableName_;
    std::string profileFolder_;
    std::vector<std::string> formerConnects_ = InstallationSettings{}.formerDatabaseConnects();
    std::function<double()> randomSource_;

    std::string vBancoOriginal_Local;
    std::string vBancoCopia_Conexao;
    std::string vBancoCopia_Local;
};

}  // namespace taliv
