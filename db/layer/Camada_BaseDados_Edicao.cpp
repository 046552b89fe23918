// The record editing builder: column/value pairs written in the open engine's form, joined into
// one INSERT or UPDATE and run as a command.
#include <string_view>

#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/text.h"

namespace taliv {

namespace {

constexpr std::string_view kCrLf = sql_text::kCrLf;

// Kinds of EDITAR_CampoValor values.
enum ValueKind : int32_t {
    kTexto = 0,
    kInteiro = 1,
    kDecimal = 2,
    kData = 3,
    kDataHora = 4,
    kBooleano = 5,
    kOutro = 6,
};

// "a, b, c" from one field of every pending item.
template <typename Campo>
std::string juntar(const std::vector<Camada_BaseDados_Estrutura>& itens, Campo campo,
                   std::string_view separador) {
    std::string lista;
    for (const auto& item : itens) {
        if (!Trim(lista).empty())
            lista += separador;
        lista += item.*campo;
    }
    return lista;
}

}  // namespace

void Camada_BaseDados::EDITAR_Limpar() {
    EditarCampoValor.clear();
}

void Camada_BaseDados::EDITAR_CampoValor(const std::string& vCampo, const Variant& vValor,
                                         int32_t vTipo) {
    std::string valor;
    if (vValor.isNull()) {
        valor = "NULL";
    } else {
        const std::string textoValor = Trim(vValor.textOrEmpty());
        switch (vTipo) {
            case kTexto:
                valor = Con_Texto(textoValor);
                break;
            case kInteiro:
            case kOutro:
                valor = textoValor;
                break;
            case kDecimal: {
                std::string decimal = textoValor;
                // An expression or a negative number stays as written; a plain number is read
                // as money with the regional separators first.
                if (decimal.find_first_of("/*-+") == std::string::npos) {
                    const Variant numero = vValor.asString() ? Variant(textoValor) : vValor;
                    decimal = Trim(Variant(numero.toMoney()).toText());
                }
                valor = Con_Valor(Variant(decimal), false);
                break;
            }
            case kData:
                valor = Con_DataHora(Variant(textoValor), false, true, true, false);
                break;
            case kDataHora:
                valor = Con_DataHora(Variant(textoValor), true, true, true, false);
                break;
            case kBooleano:
                valor = Con_Boolean(vValor.toBool());
                break;
            default:
                break;
        }
    }
    Camada_BaseDados_Estrutura item;
    item.AddCampoValor(vCampo, valor);
    EditarCampoValor.push_back(std::move(item));
}

void Camada_BaseDados::EDITAR_Executar_INSERT(const std::string& vTabela,
                                              bool vRotinaQueChamaTemTratamentoErro,
                                              bool vCopiandoRegistro,
                                              bool bInsert_Key_Unidade_Negocio) {
    const std::string colunas =
        juntar(EditarCampoValor, &Camada_BaseDados_Estrutura::comCampo, ", ");
    const std::string valores =
        juntar(EditarCampoValor, &Camada_BaseDados_Estrutura::comValor, ", ");
    std::string sql = "INSERT INTO " + vTabela + " (" + colunas + ") VALUES (" + valores + ")";
    if (TipoBancoDados == 1 && (bInsert_Key_Unidade_Negocio || UCase(vTabela) == "TABELA_OPER")) {
        sql = "SET IDENTITY_INSERT " + vTabela + " ON" + std::string(kCrLf) + sql +
              std::string(kCrLf) + "SET IDENTITY_INSERT " + vTabela + " OFF";
    }
    COMANDO_Executar(sql, vRotinaQueChamaTemTratamentoErro, false, true, 270);
    EDITAR_Limpar();
    if (vCopiandoRegistro)
        return;
    pRenumerarContador(vTabela);
}

std::string Camada_BaseDados::Func_Get_SQL_EDITAR_Executar_UPDATE(const std::string& vTabela,
                                                                  const std::string& vWhere, bool,
                                                                  bool, int16_t) {
    std::string atribuicoes;
    for (const auto& item : EditarCampoValor) {
        if (!Trim(atribuicoes).empty())
            atribuicoes += ", ";
        atribuicoes += item.comCampo + " = " + item.comValor;
    }
    std::string sql = "UPDATE " + vTabela + " SET " + atribuicoes;
    if (!Trim(vWhere).empty())
        sql += " WHERE " + vWhere;
    return sql;
}

void Camada_BaseDados::EDITAR_Executar_UPDATE(const std::string& vTabela, const std::string& vWhere,
                                              bool vRotinaQueChamaTemTratamentoErro,
                                              bool vRodarComoAccess, int16_t vTimeOut) {
    const std::string tabela = UCase(vTabela);
    if (Trim(vWhere).empty() && tabela != "TABELA_NF" && tabela != "TABELA_CONFIG") {
        host_.messageBox("Erro catastrófico: UPDATE SEM TABELA!" + std::string(kCrLf) +
                             "O comando não foi executado!",
                         MsgIcon::Critical, MsgButtons::OK, "ATENÇÃO!");
        return;
    }
    COMANDO_Executar(Func_Get_SQL_EDITAR_Executar_UPDATE(vTabela, vWhere),
                     vRotinaQueChamaTemTratamentoErro, vRodarComoAccess, true, vTimeOut);
    EDITAR_Limpar();
}

}  // namespace taliv
