/*
 * Reads passwords either from an interactive terminal with echo turned off, or as one plain line
 * when the stream is not std::cin or standard input is not a terminal. Prompts and messages go to
 * `errors`, never to standard output. readNewPassword asks twice and compares the two typings. Its
 * checked overload also runs a caller's fitness test, and passwordProblem is one such test.
 */
#include "tools/taliv_db/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace taliv::tools {
namespace {

// False only when getline fails, meaning end of input or a stream error. A trailing '\r' is
// dropped, so a CRLF-ended line yields the same password as an LF-ended one.
bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Turns terminal echo off for its lifetime.
class EchoOff {
  public:
    // When tcgetattr fails (standard input is not a terminal), active_ stays false and the
    // destructor restores nothing. TCSAFLUSH discards input that was typed but not yet read, both
    // before echo goes off and before it comes back.
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    // Runs on every exit path, including the early returns after a failed read, so echo is always
    // restored.
    ~EchoOff() {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }

  private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

std::optional<std::string> readNewPassword(std::istream& in, std::ostream& errors) {
    std::string first;
    // A string stream or a pipe is read as a single line, with no prompt and no second typing to
    // confirm it.
    if (&in != &std::cin || !isatty(STDIN_FILENO)) {
        if (!readLine(in, first)) {
            errors << "taliv-db: nenhuma senha na entrada padrão\n";
            return std::nullopt;
        }
        return first;
    }
    EchoOff quiet;
    std::string second;
    errors << "Nova senha: " << std::flush;
    // Echo is off here, so each "\n" written after a read stands in for the newline the terminal
    // did not show.
    bool ok = readLine(in, first);
    errors << "\nRepita a nova senha: " << std::flush;
    // The second read is skipped when the first one already failed.
    ok = ok && readLine(in, second);
    errors << "\n";
    if (!ok) {
        errors << "taliv-db: senha não lida\n";
        return std::nullopt;
    }
    if (first != second) {
        errors << "taliv-db: as senhas digitadas não conferem\n";
        return std::nullopt;
    }
    return first;
}

std::optional<std::string> readNewPassword(
    std::istream& in, std::ostream& errors,
    const std::function<std::string(const std::string&)>& problemOf) {
    std::optional<std::string> password = readNewPassword(in, errors);
    if (!password)
        return std::nullopt;
    // An empty string from `problemOf` means the password is fit. Any other text is the reason,
    // printed with the tool's prefix.
    if (std::string problem = problemOf(*password); !problem.empty()) {
        errors << "taliv-db: " << problem << "\n";
        return std::nullopt;
    }
    return password;
}

std::optional<std::string> readPassword(std::istream& in, std::ostream& errors,
                                        const std::string& prompt) {
    std::string password;
    if (&in != &std::cin || !isatty(STDIN_FILENO)) {
        if (!readLine(in, password)) {
            errors << "taliv-db: nenhuma senha na entrada padrão\n";
            return std::nullopt;
        }
        return password;
    }
    EchoOff quiet;
    errors << prompt << std::flush;
    const bool ok = readLine(in, password);
    errors << "\n";
    if (!ok) {
        errors << "taliv-db: senha não lida\n";
        return std::nullopt;
    }
    return password;
}

std::string passwordProblem(const std::string& password) {
    if (password.empty())
        return "a senha não pode ser vazia";
    size_t characters = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "ção" is 5
    // bytes but counts as 3 characters.
    for (unsigned char c : password) {
        if ((c & 0xc0) != 0x80)
            ++characters;
        // Only ASCII control bytes and DEL are refused. Bytes of 0x80 and above, which belong to
        // multibyte characters, pass.
        if (c < 0x20 || c == 0x7f)
            return "a senha não pode conter caracteres de controle";
        if (c == ';')
            return "a senha não pode conter ';'";
    }
    // The limit is on characters, not bytes: 20 two-byte accented letters (40 bytes) are accepted.
    if (characters > 20)
        return "a senha pode ter no máximo 20 caracteres";
    return {};
}

}  // namespace taliv::tools
