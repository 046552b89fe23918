// A temporary folder per test with a fresh database file, and small helpers around it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "db/engine/engine.h"
#include "platform/recording_host.h"
#include "platform/runtime_error.h"
#include "tests/support/temp_folder.h"

namespace taliv::dao::tests {

using taliv::tests::TempFolder;
using taliv::tests::writeFile;

// The number of the RuntimeError the call raises; 0 when it raises none.
inline int32_t errorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

inline std::string errorTextOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& error) {
        return error.description();
    }
    return {};
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = folder_.file("TALIV.MDB");
        Engine::CreateDatabase(path_, "quintajo");
    }
    std::unique_ptr<Database> open(bool exclusive = false) {
        return engine_.OpenDatabase(path_, exclusive, false, ";pwd=quintajo");
    }
    std::string lockPath() const { return folder_.file("TALIV.LDB"); }

    TempFolder folder_;
    std::string path_;
    RecordingHost clock_;  // its fake clock: NOW() and DATE() give clock_.now
    Engine engine_{clock_, "R$ "};
};

// Another program's connection to the file: it never waits for a lock.
struct OtherProgram {
    explicit OtherProgram(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherProgram() { sqlite3_close(db); }
    int exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // TRUNCATE empties the log only when no reader holds any part of it.
    bool checkpointEmptiesTheLog() {
        int log = -1, done = -1;
        return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done) ==
                   SQLITE_OK &&
               log == 0;
    }
    sqlite3* db = nullptr;
};

}  // namespace taliv::dao::tests
