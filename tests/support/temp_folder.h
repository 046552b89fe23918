// A fixture for tests that run in a data folder: a fresh temporary folder with Dlls/ inside,
// made the current folder for the test and removed afterwards. Nothing writes into the tree.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace taliv::teste {

class PastaDeDadosTemporaria : public ::testing::Test {
  protected:
    explicit PastaDeDadosTemporaria(std::string prefixo) : prefixo_(std::move(prefixo)) {}

    void SetUp() override {
        anterior_ = std::filesystem::current_path();
        pasta_ = std::filesystem::temp_directory_path() /
                 (prefixo_ + "_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(pasta_);
        std::filesystem::create_directories(pasta_ / "Dlls");
        std::filesystem::current_path(pasta_);
    }
    void TearDown() override {
        std::filesystem::current_path(anterior_);
        std::filesystem::remove_all(pasta_);
    }

    std::filesystem::path pasta_;

  private:
    std::string prefixo_;
    std::filesystem::path anterior_;
};

}  // namespace taliv::teste
