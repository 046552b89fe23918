// Whether a file is an Access database (Jet 3/4 .mdb or ACE .accdb): such a file names its
// format at byte 4. The engine refuses it like any file that is not its own (3343); the console
// and taliv-db tell the user how to convert it.
#pragma once

#include <string>

namespace taliv::dao {

bool isAccessFile(const std::string& path);

}  // namespace taliv::dao
