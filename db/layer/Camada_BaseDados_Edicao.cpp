// The record editing builder: column/value pairs written in the open engine's form, joined into
// one INSERT or UPDATE and run as a command.
#include <string_view>

#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/text.h"

namespace taliv {

namespace {

// Shared with the other layer files so multi-statement commands use the same line break.
constexpr std::string_view kCrLf = sql_text::kCrLf;

// Kinds of EDITAR_CampoValor values.
enum ValueKind : int32_t {
    // The vTipo numbers EDITAR_CampoValor switches on; kOther is written as given, like kInteger,
    // and any number outside 0 to 6 leaves the value as empty text.
    kText = 0,
    kInteger = 1,
    kDecimal = 2,
    kDate = 3,
    kDateTime = 4,
    kBoolean = 5,
    kOther = 6,
};

// "a, b, c" from one field of every pending item.
template <typename Member>
std::string joinField(const std::vector<Camada_BaseDados_Estrutura>& items, Member field,
                      std::string_view separator) {
    std::string list;
    for (const auto& item : items) {
        // The separator goes in only once the list holds non-blank text, so fields "A" and "B"
        // give "A, B" with no leading separator.
        if (!Trim(list).empty())
            list += separator;
        list += item.*field;
    }
    return list;
}

}  // namespace

void Camada_BaseDados::EDITAR_Limpar() {
    // Called after each INSERT or UPDATE runs and from Erro_Carregar, so the pairs of a command
    // that ran do not carry into the next.
    EditarCampoValor.clear();
}

void Camada_BaseDados::EDITAR_CampoValor(const std::string& vCampo, const Variant& vValor,
                                         int32_t vTipo) {
    std::string value;
    // A null becomes the bare word NULL whatever the kind, so no kind's formatting ever sees it.
    if (vValor.isNull()) {
        value = "NULL";
    } else {
        const std::string valueText = Trim(vValor.textOrEmpty());
        switch (vTipo) {
            case kText:
                value = Con_Texto(valueText);
                break;
            case kInteger:
            case kOther:
                // Written with no quoting, so the caller's text must already be a valid SQL
                // literal or expression.
                value = valueText;
                break;
            case kDecimal: {
                std::string decimal = valueText;
                // An expression or a negative number stays as written; a plain number is read
                // as money with the regional separators first.
                if (decimal.find_first_of("/*-+") == std::string::npos) {
                    // A string is re-wrapped trimmed so toMoney reads it without spaces; other
                    // types go in unchanged. For example, "10-2" keeps its minus and is never read
                    // as money.
                    const Variant number = vValor.asString() ? Variant(valueText) : vValor;
                    decimal = Trim(Variant(number.toMoney()).toText());
                }
                value = Con_Valor(Variant(decimal), false);
                break;
            }
            case kDate:
                // Date and date-time differ only in Con_DataHora's first flag, which is false here
                // and true for kDateTime.
                value = Con_DataHora(Variant(valueText), false, true, true, false);
                break;
            case kDateTime:
                value = Con_DataHora(Variant(valueText), true, true, true, false);
                break;
            case kBoolean:
                value = Con_Boolean(vValor.toBool());
                break;
            default:
                break;
        }
    }
    // Each call appends a new pair, even for a column already pending, so repeating a column puts
    // it into the SQL twice.
    Camada_BaseDados_Estrutura item;
    item.AddCampoValor(vCampo, value);
    EditarCampoValor.push_back(std::move(item));
}

void Camada_BaseDados::EDITAR_Executar_INSERT(const std::string& vTabela,
                                              bool vRotinaQueChamaTemTratamentoErro,
                                              bool vCopiandoRegistro,
                                              bool bInsert_Key_Unidade_Negocio) {
    // Columns and values are joined in the same order, so pairs (A, 1) and (B, 'x') give INSERT
    // INTO T (A, B) VALUES (1, 'x').
    const std::string columns =
        joinField(EditarCampoValor, &Camada_BaseDados_Estrutura::comCampo, ", ");
    const std::string values =
        joinField(EditarCampoValor, &Camada_BaseDados_Estrutura::comValor, ", ");
    std::string sql = "INSERT INTO " + vTabela + " (" + columns + ") VALUES (" + values + ")";
    // On type 1 the insert runs in one batch between IDENTITY_INSERT ON and OFF, so an explicit
    // identity value is accepted. TABELA_OPER always gets this wrapping; other tables get it only
    // with bInsert_Key_Unidade_Negocio.
    if (TipoBancoDados == 1 && (bInsert_Key_Unidade_Negocio || UCase(vTabela) == "TABELA_OPER")) {
        sql = "SET IDENTITY_INSERT " + vTabela + " ON" + std::string(kCrLf) + sql +
              std::string(kCrLf) + "SET IDENTITY_INSERT " + vTabela + " OFF";
    }
    COMANDO_Executar(sql, vRotinaQueChamaTemTratamentoErro, false, true, 270);
    // Cleared before the renumbering, which builds its own UPDATE through the same builder.
    EDITAR_Limpar();
    // A copied row skips renumbering. renumberCounter acts only on the seven counter tables, and
    // only while a temporary code is pending.
    if (vCopiandoRegistro)
        return;
    renumberCounter(vTabela);
}

std::string Camada_BaseDados::Func_Get_SQL_EDITAR_Executar_UPDATE(const std::string& vTabela,
                                                                  const std::string& vWhere, bool,
                                                                  bool, int16_t) {
    // Builds "A = 1, B = 'x'" from the pending pairs without clearing them; an empty vWhere adds
    // no WHERE clause, so the text then updates every row.
    std::string assignments;
    for (const auto& item : EditarCampoValor) {
        if (!Trim(assignments).empty())
            assignments += ", ";
        assignments += item.comCampo + " = " + item.comValor;
    }
    std::string sql = "UPDATE " + vTabela + " SET " + assignments;
    if (!Trim(vWhere).empty())
        sql += " WHERE " + vWhere;
    return sql;
}

void Camada_BaseDados::EDITAR_Executar_UPDATE(const std::string& vTabela, const std::string& vWhere,
                                              bool vRotinaQueChamaTemTratamentoErro,
                                              bool vRodarComoAccess, int16_t vTimeOut) {
    const std::string table = UCase(vTabela);
    // A blank condition is refused except for TABELA_NF and TABELA_CONFIG, compared in upper case;
    // on refusal nothing runs and the pending pairs stay.
    if (Trim(vWhere).empty() && table != "TABELA_NF" && table != "TABELA_CONFIG") {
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
