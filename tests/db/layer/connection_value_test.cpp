// The value of a key in a link's connect string.
#include <gtest/gtest.h>

#include "db/layer/Camada_BaseDados.h"

namespace taliv {
namespace {

TEST(ConnectValueTest, KeysOfALinkConnectString) {
    const std::string connect =
        "ODBC;DRIVER={SQL Server};SERVER=LOJA01\\SQL;DATABASE=TALIV;uid=x;PWD=segredo";
    struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"SERVER=", "LOJA01\\SQL"},  // between the key and the next ";"
        {"DATABASE=", "TALIV"},
        {"PWD=", "segredo"},  // at the very end: taken whole
        {"UID=", ""},         // case-sensitive: "uid=" is not "UID="
        {"APP=", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Camada_BaseDados::Func_Get_Valor_Conexao(connect, c.key), c.value) << c.key;
    }
    EXPECT_EQ(Camada_BaseDados::Func_Get_Valor_Conexao("SERVER=;UID=a", "SERVER="), "");
    EXPECT_EQ(Camada_BaseDados::Func_Get_Valor_Conexao("", "SERVER="), "");
}

}  // namespace
}  // namespace taliv
