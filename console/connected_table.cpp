/*
 * Turns the table that GetTabConectados fills into the nonzero 32-bit address of each slot, in
 * slot order, and formats one address as dotted-decimal text through inet_ntoa.
 */
#include "console/connected_table.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "console/mod_Funcoes.h"

namespace taliv {

std::vector<uint32_t> connectedAddresses(const ConnectedTableBytes& table) {
    std::vector<uint32_t> addresses;
    for (size_t slot = 0; slot < SC504_MAX_TERMINALS; ++slot) {
        uint32_t address = 0;
        // Slot k's address starts 4*k bytes past SC504_TABLE_IP_OFFSET; memcpy reads it whatever
        // the alignment.
        std::memcpy(&address, table.data() + SC504_TABLE_IP_OFFSET + 4 * slot, sizeof address);
        if (address != 0)
            addresses.push_back(address);
    }
    return addresses;
}

std::string addressText(uint32_t address) {
    in_addr addr{};
    addr.s_addr = address;  // same bytes as the table: already in network order
    return CopiarTextoAnsi(inet_ntoa(addr));
}

}  // namespace taliv
