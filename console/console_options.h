// The console's command line: it starts with no argument; --help and --version answer and end.
#pragma once

#include <QStringList>
#include <optional>

namespace taliv {

// The exit status when the program must end at once (0 after --help or --version, 2 with the
// usage on standard error for anything it does not know); nothing when the console starts.
std::optional<int> answerCommandLine(const QStringList& arguments);

}  // namespace taliv
