#include "console/connected_table.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "console/mod_Funcoes.h"

namespace taliv {

std::vector<uint32_t> EnderecosConectados(const ConnectedTableBytes& tabela) {
    std::vector<uint32_t> enderecos;
    for (size_t slot = 0; slot < SC504_MAX_TERMINALS; ++slot) {
        uint32_t endereco = 0;
        std::memcpy(&endereco, tabela.data() + SC504_TABLE_IP_OFFSET + 4 * slot, sizeof endereco);
        if (endereco != 0)
            enderecos.push_back(endereco);
    }
    return enderecos;
}

std::string TextoEndereco(uint32_t endereco) {
    in_addr addr{};
    addr.s_addr = endereco;  // same bytes as the table: already in network order
    return CopiarTextoAnsi(inet_ntoa(addr));
}

}  // namespace taliv
