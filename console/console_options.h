// The console's command line: it starts with no argument, or with --servico under its systemd
// unit; --help and --version answer and end.
#pragma once

#include <QStringList>
#include <optional>

namespace taliv {

struct ConsoleOptions {
    // --servico: standard output carries the service log's events, each with its priority,
    // instead of the log panel's mirror (Principal::setServiceMode).
    bool service = false;
};

// The exit status when the program must end at once (0 after --help or --version, 2 with the
// usage on standard error for anything it does not know); nothing when the console starts, with
// `options` as given.
std::optional<int> answerCommandLine(const QStringList& arguments, ConsoleOptions& options);

}  // namespace taliv
