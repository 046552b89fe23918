// Table definitions (links included) and stored queries, kept in the file across opens.
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

using DefinitionsTest = EngineTest;

// The same connect string is used for the link and for the pass-through query. It is compared
// character for character after the reopen.
const char* const kServerConnect =
    "ODBC;DRIVER=SQL Server;SERVER=LOJA01;UID=taliv;PWD=segredo;DATABASE=TALIV";

// Lookups ignore case but give back the names as they were declared. A column declared INTEGER
// reports dbLong.
TEST_F(DefinitionsTest, LocalTablesShowTheirFieldsAndNoConnect) {
    auto db = open();
    db->Execute("CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))");
    TableDef def = db->TableDefs("tabela_config");
    EXPECT_EQ(def.Name(), "TABELA_CONFIG");
    EXPECT_EQ(def.Connect(), "");
    EXPECT_EQ(def.FieldCount(), 2);
    EXPECT_EQ(def.Fields("versao").Name(), "VERSAO");
    EXPECT_EQ(def.Fields("VERSAO").Type(), dbText);
    EXPECT_EQ(def.Fields("minha_un").Type(), dbLong);
    EXPECT_EQ(errorNumberOf([&] { def.Fields("DIGITOS"); }), jet::kItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs("tabela_nada"); }), jet::kItemNotFound);
    // The engine's own tables are not table definitions of the file.
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs("MSysQueries"); }), jet::kItemNotFound);
    // Only the one user table is listed.
    EXPECT_EQ(db->TableDefNames(), (std::vector<std::string>{"TABELA_CONFIG"}));
}

// The inner scope closes the file, so everything checked after it is read back from the file.
TEST_F(DefinitionsTest, LinksAndStoredQueriesPersistInTheFile) {
    {
        auto db = open();
        db->CreateTableLink("TABELA_CONFIG", kServerConnect, "dbo.TABELA_CONFIG",
                            {"MINHA_UN", "VERSAO"});
        QueryDef query =
            db->CreateQueryDef("ConsultaPadraoservidor", "SELECT VERSAO FROM TABELA_CONFIG");
        // Properties set on the handle after the query is created must also be stored, because
        // they are read back after the reopen.
        query.Connect(kServerConnect);
        query.ReturnsRecords(true);
        query.ODBCTimeout(270);
        db->CreateQueryDef("Local", "SELECT 1 AS um");
    }
    auto db = open();
    TableDef link = db->TableDefs("Tabela_Config");
    EXPECT_EQ(link.Connect(), kServerConnect);
    EXPECT_EQ(link.SourceTableName(), "dbo.TABELA_CONFIG");
    EXPECT_EQ(link.Fields("versao").Name(), "VERSAO");
    EXPECT_EQ(db->TableDefNames(), (std::vector<std::string>{"TABELA_CONFIG"}));

    // The name given to the lookup differs in case from the stored name, and the name returned
    // keeps its stored case.
    QueryDef query = db->QueryDefs("CONSULTAPADRAOSERVIDOR");
    EXPECT_EQ(query.Name(), "ConsultaPadraoservidor");
    EXPECT_EQ(query.SQL(), "SELECT VERSAO FROM TABELA_CONFIG");
    EXPECT_EQ(query.Connect(), kServerConnect);
    EXPECT_EQ(query.ODBCTimeout(), 270);
    EXPECT_TRUE(query.ReturnsRecords());
    // A query that has a connect string reports itself as pass-through.
    EXPECT_TRUE(query.IsPassThrough());

    QueryDef local = db->QueryDefs("local");
    // A query with no timeout set reports 60.
    EXPECT_EQ(local.ODBCTimeout(), 60);
    EXPECT_FALSE(local.IsPassThrough());
    auto rs = local.OpenRecordset();
    EXPECT_EQ(rs->Fields("um").Value().toInt32(), 1);
    // OpenRecordset accepts a stored query's name in place of SQL.
    EXPECT_EQ(db->OpenRecordset("Local")->Fields(0).Value().toInt32(), 1);
    EXPECT_EQ(db->QueryDefNames(), (std::vector<std::string>{"ConsultaPadraoservidor", "Local"}));
}

// Tables, links and queries share a single set of names, compared without regard to case.
TEST_F(DefinitionsTest, NamesAreUniqueAcrossTablesLinksAndQueries) {
    auto db = open();
    db->Execute("CREATE TABLE tabela_pro (codigo TEXT)");
    db->CreateQueryDef("Consulta", "SELECT 1");
    EXPECT_EQ(errorNumberOf([&] { db->CreateQueryDef("CONSULTA", "SELECT 2"); }),
              jet::kObjectAlreadyExists);
    EXPECT_EQ(errorNumberOf([&] { db->CreateQueryDef("TABELA_PRO", "SELECT 2"); }),
              jet::kObjectAlreadyExists);
    EXPECT_EQ(errorNumberOf([&] { db->CreateTableLink("consulta", kServerConnect, "x", {}); }),
              jet::kObjectAlreadyExists);
    EXPECT_EQ(errorNumberOf([&] { db->QueryDefs("Outra"); }), jet::kItemNotFound);
    // Deleting a query also matches its name without regard to case.
    db->DeleteQueryDef("consulta");
    EXPECT_EQ(errorNumberOf([&] { db->QueryDefs("Consulta"); }), jet::kItemNotFound);
}

// Two handles on one query see each other's changes. Once the query is deleted, both reading and
// setting its SQL through a handle raise kItemNotFound.
TEST_F(DefinitionsTest, AQueryHandleFailsCleanlyOnceItsQueryIsGone) {
    auto db = open();
    QueryDef query = db->CreateQueryDef("Consulta", "SELECT 1");
    QueryDef same = db->QueryDefs("consulta");
    query.SQL("SELECT 2 AS dois");
    EXPECT_EQ(same.SQL(), "SELECT 2 AS dois");  // handles of one query agree
    db->DeleteQueryDef("Consulta");
    EXPECT_EQ(errorNumberOf([&] { same.SQL(); }), jet::kItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { same.SQL("SELECT 3"); }), jet::kItemNotFound);
}

TEST_F(DefinitionsTest, NewPasswordNeedsAnExclusiveOpenAndTheCurrentPassword) {
    {
        auto shared = open();
        // A shared open refuses the change even when the current password is correct.
        EXPECT_EQ(errorNumberOf([&] { shared->NewPassword("quintajo", "nova"); }),
                  jet::kNeedsExclusiveAccess);
    }
    {
        auto db = open(true);
        EXPECT_EQ(errorNumberOf([&] { db->NewPassword("errada", "nova"); }),
                  jet::kNotValidPassword);
        db->NewPassword("quintajo", "nova");
    }
    // The fixture's open still sends the old password, so it is now refused, while the new
    // password opens the file.
    EXPECT_EQ(errorNumberOf([&] { open(); }), jet::kNotValidPassword);
    EXPECT_NO_THROW(engine_.OpenDatabase(path_, false, false, ";pwd=nova"));
}

}  // namespace
}  // namespace taliv::dao::tests
