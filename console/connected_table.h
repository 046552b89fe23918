// Reading the connected-terminal table that GetTabConectados fills: the IPv4 address of each used
// slot, in slot order, and its dotted-decimal text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SC504.h"

namespace taliv {

using ConnectedTableBytes = std::array<uint8_t, SC504_TABLE_SIZE>;

// The address of every used slot, in slot order, as the 32-bit value the table holds (network
// byte order in memory: first octet in the lowest byte). Free slots (0) are skipped.
std::vector<uint32_t> connectedAddresses(const ConnectedTableBytes& table);

// Dotted-decimal text of an address as the table holds it ("192.168.0.21").
std::string addressText(uint32_t address);

}  // namespace taliv
