// The window's caption with the program's version.
#pragma once

#include <string>

namespace taliv {

// "Servidor Taliv TC506M - v" + major + "." + minor as "00" + "." + revision as "000".
std::string mainCaption(int major, int minor, int revision);

}  // namespace taliv
