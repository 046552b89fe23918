/*
 * Reads a file's first 19 bytes and compares bytes 4 to 18 with the Access format names. A file
 * that is shorter or cannot be read gives false.
 */
#include "db/engine/access_file.h"

#include <fstream>

namespace taliv::dao {

bool isAccessFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[19] = {};
    if (!in.read(head, sizeof head))
        return false;
    const std::string format(head + 4, 15);
    return format == "Standard Jet DB" || format == "Standard ACE DB";
}

}  // namespace taliv::dao
