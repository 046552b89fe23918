// The loader of the link library: the relative path of the system, a missing file, a library
// that lacks an operation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "link/library_loader.h"
#include "platform/runtime_error.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using taliv::loadLinkOperations;
using taliv::RuntimeError;

namespace {

// A temporary data folder as the current folder, with Dlls/ inside.
class PastaDeDados : public taliv::tests::DataFolderTest {
  protected:
    PastaDeDados() : DataFolderTest("link-test") {}
    void instalar(const char* biblioteca) {
        fs::copy_file(biblioteca, folder_ / "Dlls" / "SC504.DLL");
    }
};

TEST_F(PastaDeDados, LoadsEveryOperationThroughTheSystemPathForm) {
    instalar(STUB_SC504_COMPLETO);
    auto link = loadLinkOperations("Dlls\\SC504.DLL");
    ASSERT_NE(link, nullptr);
    int32_t janela = 0;
    EXPECT_EQ(link->tc_startserver(&janela, 0, 0), 1);
    EXPECT_EQ(link->tc_pedevolume(1), 7);
    EXPECT_NE(link->tc_sendpresencesensorconf, nullptr);
}

TEST_F(PastaDeDados, MissingFileRaises48NamingThePath) {
    try {
        loadLinkOperations("Dlls\\SC504.DLL");
        FAIL() << "no error raised";
    } catch (const RuntimeError& erro) {
        EXPECT_EQ(erro.number(), 48);
        EXPECT_NE(erro.description().find("Dlls\\SC504.DLL"), std::string::npos)
            << erro.description();
    }
}

TEST_F(PastaDeDados, MissingOperationRaises453NamingIt) {
    instalar(STUB_SC504_INCOMPLETO);
    try {
        loadLinkOperations("Dlls\\SC504.DLL");
        FAIL() << "no error raised";
    } catch (const RuntimeError& erro) {
        EXPECT_EQ(erro.number(), 453);
        EXPECT_NE(erro.description().find("GetTabConectados"), std::string::npos)
            << erro.description();
    }
}

TEST_F(PastaDeDados, NotALibraryRaises48) {
    {
        std::ofstream lixo(folder_ / "Dlls" / "SC504.DLL");
        lixo << "not a shared object";
    }
    try {
        loadLinkOperations("Dlls\\SC504.DLL");
        FAIL() << "no error raised";
    } catch (const RuntimeError& erro) {
        EXPECT_EQ(erro.number(), 48);
    }
}

}  // namespace
