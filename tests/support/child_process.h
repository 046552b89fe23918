// Runs a built program as a child process in a folder, with a given standard input, and collects
// its exit status and both outputs. For tests of command-line tools.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace taliv::teste {

struct ExecucaoPrograma {
    int status = -1;  // exit code; -1 when it did not exit normally
    std::string out;
    std::string err;
};

inline std::string lerArquivoInteiro(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The outputs pass through files in `pasta` (".stdin", ".stdout", ".stderr").
inline ExecucaoPrograma executarPrograma(const std::string& programa,
                                         const std::vector<std::string>& argumentos,
                                         const std::filesystem::path& pasta,
                                         const std::string& entrada = {}) {
    std::ofstream(pasta / ".stdin", std::ios::binary) << entrada;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(pasta.c_str()) != 0)
            _exit(100);
        dup2(::open(".stdin", O_RDONLY), 0);
        dup2(::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        std::vector<std::string> todos = {programa};
        todos.insert(todos.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        for (auto& a : todos)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(101);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lerArquivoInteiro(pasta / ".stdout"),
            lerArquivoInteiro(pasta / ".stderr")};
}

}  // namespace taliv::teste
