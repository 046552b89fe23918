// taliv-db import-mdb on a real Access (Jet 4) file, compared with what mdbtools' own programs
// read from it; and the files it refuses.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "db/engine/constants.h"
#include "tests/db/engine/engine_fixture.h"
#include "tests/support/child_process.h"

namespace taliv::dao::tests {
namespace {

namespace fs = std::filesystem;
using MdbRun = taliv::tests::ProgramRun;

// The sample scripts/bootstrap keeps outside the tree (the npm package mdb 0.1.0's test file).
fs::path jetSample() {
    // XDG_CACHE_HOME is used only when it is set and non-empty; otherwise the base is HOME's
    // .cache, and with HOME unset it is the relative path .cache. For example, HOME=/home/u and no
    // XDG_CACHE_HOME gives /home/u/.cache/taliv-test-data/fruit.mdb.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = cache && *cache ? fs::path(cache) : fs::path(home ? home : "") / ".cache";
    return base / "taliv-test-data" / "fruit.mdb";
}

// Splits on newlines and drops empty lines, so a trailing newline or a blank line in a tool's
// output never counts as a row or a table name.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Each test gets a fresh TempFolder, and every program is given it as its folder, so the bare
// names below (ORIGEM.MDB, NOVO.MDB, TALIV.MDB) all refer to files in it.
class ImportMdb : public ::testing::Test {
  protected:
    MdbRun talivDb(const std::vector<std::string>& args, const std::string& input = {}) {
        return taliv::tests::runProgram(taliv::tests::builtProgram("taliv-db"), args,
                                        {.folder = folder_.path()}, input);
    }
    MdbRun mdbTool(const std::string& tool, const std::vector<std::string>& args) {
        return taliv::tests::runProgram("/usr/bin/" + tool, args, {.folder = folder_.path()});
    }
    // The sample copied into the folder as ORIGEM.MDB; false when it is not there.
    bool haveSample() {
        if (!fs::exists(jetSample()) || !fs::exists("/usr/bin/mdb-export"))
            return false;
        // copy_file with default options fails when the target exists, so this is called at most
        // once per test, on a fresh folder.
        fs::copy_file(jetSample(), folder_.file("ORIGEM.MDB"));
        return true;
    }
    std::unique_ptr<Database> open(const std::string& file) {
        return engine_.OpenDatabase(folder_.file(file), false, false, ";pwd=quintajo");
    }

    TempFolder folder_;
    SystemClock clock_;
    Engine engine_{clock_, "R$ "};
};

// mdb-schema's type names, as the engine's field types (size: Text's characters).
std::pair<int32_t, int32_t> expectedType(const std::string& jetType) {
    // Single maps to dbDouble like Double, both OLE and Binary map to dbLongBinary, and
    // Replication ID maps to dbText.
    static const std::map<std::string, int32_t> kTypes = {
        {"Boolean", dbBoolean},     {"Byte", dbByte},         {"Integer", dbInteger},
        {"Long Integer", dbLong},   {"Currency", dbCurrency}, {"Single", dbDouble},
        {"Double", dbDouble},       {"DateTime", dbDate},     {"Memo/Hyperlink", dbMemo},
        {"Replication ID", dbText}, {"OLE", dbLongBinary},    {"Binary", dbLongBinary},
    };
    // A Text type carries its length: atoi reads the digits after "Text (" and stops at the
    // parenthesis, so "Text (50)" gives {dbText, 50}. Every other known type has size 0, and an
    // unknown name gives kind -1, which fails the type comparison and names the type in the
    // message.
    if (jetType.rfind("Text (", 0) == 0)
        return {dbText, std::atoi(jetType.c_str() + 6)};
    auto found = kTypes.find(jetType);
    return {found == kTypes.end() ? -1 : found->second, 0};
}

TEST_F(ImportMdb, ARealJet4FileComesOverAsMdbtoolsReadsIt) {
    if (!haveSample()) {
        GTEST_SKIP() << jetSample().string()
                     << " or mdb-export is missing: run scripts/bootstrap (needs npm and "
                        "mdbtools)";
    }
    // The import writes to NOVO.MDB, leaving ORIGEM.MDB as the reference that the mdbtools
    // programs read.
    MdbRun import = talivDb({"import-mdb", "ORIGEM.MDB", "--file", "NOVO.MDB"});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.err, "");  // libmdb complains when an index is read from the wrong place
    EXPECT_NE(import.out.find("Tabelas de sistema ignoradas: MSysObjects"), std::string::npos)
        << import.out;
    EXPECT_NE(import.out.find("Consultas ignoradas: "), std::string::npos) << import.out;

    // With -1, mdb-tables prints one name per line, so names with spaces or slashes, such as
    // Muffin/Bread, arrive whole; the brackets in the SELECT below keep them whole there too.
    const std::vector<std::string> tables =
        linesOf(mdbTool("mdb-tables", {"-1", "ORIGEM.MDB"}).out);
    ASSERT_FALSE(tables.empty());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "Muffin/Bread"), tables.end());
    auto db = open("NOVO.MDB");
    for (const std::string& table : tables) {
        // Values: every row, as mdb-export prints them (unquoted, tab-separated).
        std::vector<std::string> expected =
            linesOf(mdbTool("mdb-export", {"-Q", "-d", "\t", "ORIGEM.MDB", table}).out);
        std::vector<std::string> actual =
            linesOf(talivDb({"sql", "--file", "NOVO.MDB", "SELECT * FROM [" + table + "]"}).out);
        ASSERT_FALSE(expected.empty()) << table;
        ASSERT_EQ(actual.size(), expected.size()) << table;
        // The header line is compared in place. The data lines are sorted on both sides, so the
        // comparison does not depend on the order in which each tool reads the rows.
        EXPECT_EQ(actual.front(), expected.front()) << table << ": the header";
        std::sort(expected.begin() + 1, expected.end());
        std::sort(actual.begin() + 1, actual.end());
        EXPECT_EQ(actual, expected) << table;

        // Types: as mdb-schema declares them ("\t[Vit A]\t\t\tLong Integer, ").
        TableDef def = db->TableDefs(table);
        int columns = 0;
        for (const std::string& line :
             linesOf(mdbTool("mdb-schema", {"-T", table, "ORIGEM.MDB"}).out)) {
            // Only tab-indented lines with a bracketed name are columns; the rest of the schema
            // output is skipped. Traced on "\t[Vit A]\t\t\tLong Integer, ": the column is Vit A,
            // the text after the tabs past ']' is "Long Integer, ", and trimming every trailing
            // comma and space leaves "Long Integer".
            const size_t open = line.find('[');
            const size_t close = line.find(']');
            if (line.empty() || line[0] != '\t' || open == std::string::npos ||
                close == std::string::npos)
                continue;
            std::string type = line.substr(line.find_first_not_of('\t', close + 1));
            type = type.substr(0, type.find_last_not_of(", ") + 1);
            const std::string column = line.substr(open + 1, close - open - 1);
            const auto [kind, size] = expectedType(type);
            EXPECT_EQ(def.Fields(column).Type(), kind) << table << "." << column << " " << type;
            EXPECT_EQ(def.Fields(column).Size(), size) << table << "." << column;
            ++columns;
        }
        // Each counted column was looked up in the imported table, so equal counts also mean that
        // the import holds no field mdb-schema does not declare.
        EXPECT_EQ(columns, def.FieldCount()) << table;
    }
}

TEST_F(ImportMdb, TheTargetIsMadeAsInitMakesIt) {
    if (!haveSample())
        GTEST_SKIP() << jetSample().string() << " or mdb-export is missing: run scripts/bootstrap";
    ASSERT_EQ(talivDb({"init"}).status, 0);
    // Without --file, the target is TALIV.MDB, which init has just made. The refusal leaves it as
    // it was, with its tabela_pro table still there.
    MdbRun refused = talivDb({"import-mdb", "ORIGEM.MDB"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("já existe; use --force"), std::string::npos) << refused.err;
    EXPECT_NO_THROW(open("TALIV.MDB")->TableDefs("tabela_pro"));

    MdbRun forced = talivDb({"import-mdb", "ORIGEM.MDB", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    auto db = open("TALIV.MDB");
    EXPECT_NO_THROW(db->TableDefs("Fruit Salad"));
    // After --force, the old tables are gone rather than merged: looking up tabela_pro fails with
    // the engine's error number.
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs("tabela_pro"); }), 3265);
    db.reset();

    // Naming the source as the target is refused even with --force, and the source keeps the
    // sample's size.
    MdbRun sameFile = talivDb({"import-mdb", "ORIGEM.MDB", "--file", "ORIGEM.MDB", "--force"});
    EXPECT_EQ(sameFile.status, 1);
    EXPECT_NE(sameFile.err.find("o mesmo arquivo"), std::string::npos) << sameFile.err;
    EXPECT_EQ(fs::file_size(folder_.file("ORIGEM.MDB")), fs::file_size(jetSample()));
}

// A database made by taliv-db init is refused with the same message as a CSV file, and no refusal
// leaves a NOVO.MDB behind.
TEST_F(ImportMdb, AFileThatIsNotAccessIsRefusedAndNothingIsMade) {
    ASSERT_EQ(talivDb({"init", "--file", "NOSSO.MDB"}).status, 0);
    writeFile(folder_.file("precos.csv"), "codigo,Descricao\n1,ARROZ\n");
    writeFile(folder_.file("CURTO.MDB"), "Standard Jet DB");  // the words, not at byte 4
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"NOSSO.MDB", "não é um arquivo do Access"},
        {"precos.csv", "não é um arquivo do Access"},
        {"CURTO.MDB", "não é um arquivo do Access"},
        {"FALTA.MDB", "não foi possível ler o arquivo 'FALTA.MDB'"},
    };
    for (const auto& c : cases) {
        MdbRun refused = talivDb({"import-mdb", c.file, "--file", "NOVO.MDB"});
        EXPECT_EQ(refused.status, 1) << c.file;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << c.file << ": " << refused.err;
        EXPECT_FALSE(fs::exists(folder_.file("NOVO.MDB"))) << c.file;
    }
    // A missing source argument exits with 2, which sets it apart from the refusals' 1.
    EXPECT_EQ(talivDb({"import-mdb"}).status, 2);
}

}  // namespace
}  // namespace taliv::dao::tests
